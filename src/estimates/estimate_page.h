#pragma once

#include "estimates/estimate_items_view.h"
#include "estimates/estimates_context.h"

#include <QObject>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace costrel::widgets {
class DBEdit;
class DBGrid;
class DBNavigator;
class RadioGroup;
} // namespace costrel::widgets

namespace costrel::estimates {

// The "Select estimate" part of the "Estimate" tab and the buttons under the item grid: new,
// re-assigned, sorted and removed estimates, the item delete, the quick totals, and the estimators
// on the "My company" tab.
class EstimatePage : public QObject {
    Q_OBJECT
public:
    EstimatePage(QWidget* estimateSheet, QWidget* myCompanySheet, EstimatesContext context);

    // Binds the grids and edits to the data module and the item view to the index.
    void attach(data::TEstimateData* data, data::ChangeTracking* changes);

    // The widest total the quick totals' Amt box shows whole at the window's design size.
    static inline const QString WidestQuickTotal = QStringLiteral("$999,999,999,999.99");
    // Gives the Amt box `extra` pixels beyond that width (a wider window), the quick totals panel
    // widening with it.
    void widenQuickTotal(int extra);

    void AddProjectClick();
    void ProjEstimatorIndicatorChange();
    void ProjectDescIndicatorChange();
    void ProjectGridExit();
    void ProjectGridTitleClick();
    void ProjectGridCellClick(int column);
    void RemoveProjectClick();
    void ProjectSortByClick();
    void EstimateSortByClick();
    void CloneAProjectClick();
    void PrintEstimateClick();
    void PrintWorkOrderClick();
    void EstimateItemDeleteClick();
    void EstimateNavigatorClick();
    void AddEstimatorClick();
    void RemoveEstimatorClick();
    void ApplyEstimatorFilter();
    void EstimatorIndicatorChange();
    void ShowEstimateItems() { items_.ShowEstimateItems(); }
    void QuickTotalClick();

    EstimateItemsView& items() { return items_; }
    EstimatesContext& context() { return ctx_; }

    QGroupBox* ProjectPanel = nullptr;
    widgets::DBGrid* CompanyGrid = nullptr;
    widgets::DBGrid* ProjectGrid = nullptr;
    QPushButton* CloneAProject = nullptr;
    QPushButton* AddProject = nullptr;
    QPushButton* RemoveProject = nullptr;
    widgets::RadioGroup* ProjectSortBy = nullptr;
    QPushButton* PrintEstimate = nullptr;
    QPushButton* PrintWorkOrder = nullptr;
    QPushButton* EstimateItemDelete = nullptr;
    widgets::DBNavigator* EstimateNavigator = nullptr;
    QGroupBox* QuickTotalPanel = nullptr;
    QLineEdit* TotalAmt = nullptr;
    QLineEdit* TotalWeight = nullptr;
    QPushButton* QuickTotal = nullptr;
    widgets::DBEdit* ProjEstimatorIndicator = nullptr;
    widgets::DBEdit* ProjectDescIndicator = nullptr;
    QGroupBox* EstimatorPanel = nullptr;
    widgets::DBGrid* EstimatorGrid = nullptr;
    QPushButton* AddEstimator = nullptr;
    QPushButton* RemoveEstimator = nullptr;
    widgets::DBEdit* EstimatorIndicator = nullptr;

private:
    void buildSelectPanel(QWidget* sheet);
    void buildItemButtons(QWidget* sheet);
    void buildEstimators(QWidget* sheet);
    void afterItemChange();
    bool ready() const { return ctx_.State && ctx_.Data; }

    EstimatesContext ctx_;
    EstimateItemsView items_{ctx_};
    // The estimator last shown for the estimate last shown: only a new name on the same estimate
    // is a re-assignment.
    RecordId shownEstimate_ = 0;
    QString shownEstimator_;
    // The same for the description of the estimate and the name of the estimator: only a change of
    // the record already shown is an edit to note.
    RecordId describedEstimate_ = 0;
    QString shownDescription_;
    RecordId namedEstimator_ = 0;
    QString shownName_;
    // A name typed in the estimators grid reaches the file when its row is posted; the pick list is
    // rebuilt then.
    bool estimatorNamePending_ = false;
};

} // namespace costrel::estimates
