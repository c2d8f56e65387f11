#pragma once

// The assembly line window: asks for the quantity (hours for labor) and, for parts priced by
// length, the length of one assembly line. Modal for a new line, whose numbers the caller writes;
// modeless for an existing line, which it writes itself on Ok.

#include "catalog/assembly_operations.h"
#include "platform/widgets/shown_texts.h"

#include <QDialog>

#include <optional>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace costrel::data {
class TEstimateData;
}

namespace costrel::catalog {

// What the window shows about the line: the codes and the part's cost-basis slot (TYPE).
struct LineCaptions {
    QString assemblyCode;
    QString itemCode;
    int costBasis = 2;
};

class TSetAssyDetail : public QDialog {
    Q_OBJECT
public:
    TSetAssyDetail(data::MainState& state, data::TEstimateData& data, QWidget* mainWindow,
                   QWidget* parent = nullptr);

    // A new line: shows the window modally with cleared edits; the numbers when the user confirmed a
    // readable quantity other than 0, otherwise nothing. An edit window that is open is closed first,
    // so the window is never shown twice.
    std::optional<LineValues> SetLineDetail(bool labor, const LineCaptions& captions);
    // An existing line: shows the window without blocking, or only changes its contents when it is
    // already open.
    void EditLineDetail(const LineEditRequest& line, const LineCaptions& captions);

    void OkClick();
    void CancelClick();

    bool Positioned = false;
    bool WindowOpen = false;
    bool EditMode = false;
    bool LaborLine = false;
    int PartCostBasis = 2;
    data::RecordId LineAssemblyId = 0;
    data::RecordId LineItemId = 0;
    double QtyValue = 0, MetersValue = 0, FeetValue = 0, InchesValue = 0;

    QPlainTextEdit* Memo = nullptr;
    QGroupBox* QtyPanel = nullptr;
    QLineEdit* Qty = nullptr;
    QGroupBox* LengthPanel = nullptr;
    QLineEdit* FeetMeters = nullptr;
    QLineEdit* Inches = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void place();
    void prepare(bool labor, const LineCaptions& captions, bool edit);
    void focusQuantity();
    bool readValues();
    void writeLine();

    data::MainState& state_;
    data::TEstimateData& data_;
    QWidget* mainWindow_;
    bool confirmed_ = false;
    // The line's numbers as the edit window showed them (rounded to two or three places).
    widgets::ShownTexts shown_;
};

// Whether a cost-basis slot measures length in feet and inches (0, 1) or in meters (3, 4).
bool ImperialLength(int costBasis);
bool MetricLength(int costBasis);

} // namespace costrel::catalog
