#pragma once

#include "reports/estimate_columns.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace costrel::data {
class TEstimateData;
struct MainState;
} // namespace costrel::data

namespace costrel::reports {

class EstimateCopy;
class TPageFormat;
class TWorkOrderReport;

// "Preview and print work orders": the choices for the current estimate's work order, and its runs:
// the whole estimate, one section, or one work order per section with a page eject between them.
class TPrintPreviewWO : public QDialog {
    Q_OBJECT
public:
    TPrintPreviewWO(data::MainState& state, data::TEstimateData& data, EstimateCopy& copy,
                    TWorkOrderReport& report, TPageFormat& pageFormat, QWidget* parent = nullptr);

    void setColumns(std::function<EstimateGridColumns()> columns) { columns_ = std::move(columns); }
    void setSortChoice(std::function<int()> choice) { sortChoice_ = std::move(choice); }

    // Opens the dialog modally with the grid's names of the section and location fields (empty: the
    // field is not in use).
    void ShowDialog(const QString& sectionName, const QString& locationName);
    // The loading steps of ShowDialog without showing; tests drive the dialog from here.
    void prepare(const QString& sectionName, const QString& locationName);

    // Fills cest.DBF with the items of one run; false when the named sort failed.
    bool FillWorkOrderItems(const QString& sectionName);
    void DropPageEjectWhenRestricted();

    // The runs of "Preview" or "Print"; the number of work orders shown or printed. RunStopped tells
    // whether the last one stopped at a message that leaves the user something to do in the dialog (a
    // section to select, a page too narrow, a printer that did not print).
    int RunWorkOrders(bool print);
    bool RunStopped = false;
    void PreviewWorkOrderClick();
    void PrintWorkOrderClick();
    void WorkOrderPageFormatClick();
    void FormDestroy();

    bool DialogShown = false;
    QString CurrentSectionName;

    QLineEdit *Title1 = nullptr, *Subtitle1 = nullptr, *Subtitle2 = nullptr;
    QGroupBox *SectionPanel = nullptr, *LocationPanel = nullptr, *OptionsBox = nullptr;
    QListWidget *SectionList = nullptr, *LocationList = nullptr;
    QCheckBox *RestrictSection = nullptr, *ShowSectionNote = nullptr, *ShowLocationNote = nullptr,
              *ShowMaterialsTotal = nullptr, *ShowLaborTotal = nullptr, *PageEject = nullptr,
              *ShowCustomerAddress = nullptr, *ShowPricePerMaterials = nullptr, *ShowPricePerLabor = nullptr;
    QPushButton *PreviewWorkOrder = nullptr, *PrintWorkOrder = nullptr, *WorkOrderPageFormat = nullptr,
                *WorkOrderHelp = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void fillLists();
    void setNoteFilters(bool on);

    data::MainState& state_;
    data::TEstimateData& data_;
    EstimateCopy& copy_;
    TWorkOrderReport& report_;
    TPageFormat& pageFormat_;
    std::function<EstimateGridColumns()> columns_ = [] { return EstimateGridColumns{}; };
    std::function<int()> sortChoice_ = [] { return 0; };
    bool placed_ = false; // opened once: later openings come back where the user left it
};

} // namespace costrel::reports
