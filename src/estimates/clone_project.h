#pragma once

// "Find and clone an estimate": finds an estimate through its customer or by a date range and copies
// it with its live items to a customer picked in the same window. The window does not block the
// main window; its upper grids show and move the main window's own customer and estimate views.
#include "estimates/estimates_context.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QToolButton;

namespace costrel::widgets {
class DBGrid;
class DBNavigator;
} // namespace costrel::widgets

namespace costrel::estimates {

class EstimateItemIndex;

// Two arrows that move a date one day later (up) or earlier (down).
class DayStepper : public QWidget {
    Q_OBJECT
public:
    DayStepper(QDateEdit* date, QWidget* parent);
    void step(int days);
    QToolButton* Up = nullptr;
    QToolButton* Down = nullptr;

private:
    QDateEdit* date_;
};

class TCloneProject : public QDialog {
    Q_OBJECT
public:
    TCloneProject(EstimatesContext& context, EstimateItemIndex& items, QWidget* parent = nullptr);

    // The main window's routines the customer mode puts back.
    std::function<void()> ApplyCustomerFilters, RefreshBidView;
    std::function<void(bool force)> FilterOtherItemsToBid;

    // Shows the window (FormShow each time).
    void ShowCloneProject();
    void UpDownStartClick(bool up);
    void UpDownEndClick(bool up);
    void SearchByDateClick();
    void ProjectsGridCellClick();
    void DupProjectClick();
    bool isOpen() const { return open_; }
    // The window is open with "Search estimates by date" ticked: the customer moves do not filter
    // the estimates then.
    bool searchesByDate() const;

    QLabel* RzLabel2 = nullptr;
    widgets::DBGrid* CustomerGrid3 = nullptr;
    widgets::DBGrid* ProjectsGrid = nullptr;
    widgets::DBNavigator* ProjectsNavigator = nullptr;
    widgets::DBGrid* CustomerGrid = nullptr;
    QPushButton* DupProject = nullptr;
    QDateEdit* StartDate = nullptr;
    QDateEdit* EndDate = nullptr;
    DayStepper* UpDownStart = nullptr;
    DayStepper* UpDownEnd = nullptr;
    QCheckBox* SearchByDate = nullptr;

    static const QString ByCustomerText;
    static const QString ByDateText;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void FormClose();
    // Rows of projects.dbf without an id: left-overs of an insertion that never got one.
    void purgeRowsWithoutId();
    bool ready() const;

    EstimatesContext& ctx_;
    EstimateItemIndex& items_;
    bool open_ = false;
    bool cloneMade_ = false;
    RecordId targetCid_ = 0;
    RecordId newPid_ = 0;
    RecordId rememberedCid_ = 0;
};

} // namespace costrel::estimates
