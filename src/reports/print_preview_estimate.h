#pragma once

#include <QDialog>
#include <functional>

class QPushButton;

namespace costrel::data {
class TEstimateData;
struct MainState;
} // namespace costrel::data

namespace costrel::reports {

class EstimateCopy;
class TEstimateReport;
class TPageFormat;

// "Preview and print estimate": previews or prints the estimate report of the current estimate and
// sets its page format.
class TPrintPreviewEstimate : public QDialog {
    Q_OBJECT
public:
    TPrintPreviewEstimate(data::MainState& state, data::TEstimateData& data, EstimateCopy& copy,
                          TEstimateReport& report, TPageFormat& pageFormat, QWidget* parent = nullptr);

    // The item of the main window's estimate sort choice.
    void setSortChoice(std::function<int()> choice) { sortChoice_ = std::move(choice); }

    int ShowDialog();

    // One run: fill and sort the copy, lay out, count the pages, lay out again and show or print.
    // False when nothing was shown or printed.
    bool RunReport(bool print);
    void PreviewEstimateClick();
    void PrintEstimateClick();
    void EstimatePageFormatClick();

    QPushButton* PreviewEstimate = nullptr;
    QPushButton* PrintEstimate = nullptr;
    QPushButton* EstimatePageFormat = nullptr;

private:
    int paperFormat();

    data::MainState& state_;
    data::TEstimateData& data_;
    EstimateCopy& copy_;
    TEstimateReport& report_;
    TPageFormat& pageFormat_;
    std::function<int()> sortChoice_ = [] { return 0; };
};

// Reads the page format code of a field of params.dbf; a blank field reads as 0.
int readPageFormat(data::TEstimateData& data, const QString& field);
// Stores a code back (always, also when it did not change).
void writePageFormat(data::TEstimateData& data, const QString& field, int code);

} // namespace costrel::reports
