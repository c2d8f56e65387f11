/*
 * Builds the Estimate tab's estimate list, print buttons, quick totals and item buttons, and the
 * estimator panel on the My Company sheet, all at fixed positions. attach binds the grids, the
 * navigator and the hidden edits to the data module's sources, then points the item view at its
 * components. Hidden data-aware edits report changes to fields of the current estimate or
 * estimator. Their handlers keep the last PID and text seen, so only a new text on the same record
 * counts as an edit. Adding an estimate or an estimator makes an id checked against the whole
 * file, appends the row, refreshes and locates it. The quick totals refresh the item view and sum
 * the current estimate's rows through the item index.
 */
#include "estimates/estimate_page.h"

#include "data/change_tracking.h"
#include "data/database_open.h"
#include "data/estimate_data.h"
#include "data/update_stamp.h"
#include "estimates/estimate_rules.h"
#include "estimates/grid_hints.h"
#include "platform/os/clock.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/fitted_title.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/radio_group.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>

namespace costrel::estimates {

namespace {

using data::RecordKind;
using dataset::TableComponent;

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                        const QRect& bounds)
{
    // The caption is given before the geometry, so the size hint below is that of the caption.
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    // The width is at least the caption's size hint, so a long caption widens the button beyond
    // the given bounds; position and height are kept as given.
    button->setGeometry(bounds.x(), bounds.y(), std::max(bounds.width(), button->sizeHint().width()),
                        bounds.height());
    return button;
}

widgets::DBGrid* makeGrid(QWidget* parent, const char* name, std::vector<widgets::GridColumn> columns,
                          const std::vector<int>& widths, const QRect& bounds)
{
    auto* grid = new widgets::DBGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setColumns(std::move(columns));
    // Column c gets widths[c]; any column beyond the list keeps its default width.
    for (size_t c = 0; c < widths.size(); ++c)
        grid->setColumnWidth(static_cast<int>(c), widths[c]);
    grid->setGeometry(bounds);
    return grid;
}

// A data-aware edit that is never shown: its change event tells that a field of the current record
// changed.
widgets::DBEdit* hiddenEdit(QWidget* parent, const char* name, const char* field)
{
    auto* edit = new widgets::DBEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDataField(QString::fromLatin1(field));
    // Hidden at once; attach gives it its data source later, and until then it reports nothing.
    edit->hide();
    return edit;
}

// Calls a handler when the watched widget loses the focus.
class OnFocusOut : public QObject {
public:
    OnFocusOut(QObject* parent, std::function<void()> handler) : QObject(parent), handler_(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter only listens: returning false lets the widget handle the focus-out as usual.
        if (event->type() == QEvent::FocusOut)
            handler_();
        return false;
    }

private:
    std::function<void()> handler_;
};

// Shows and hides a caption with the widget it names.
class FollowVisibility : public QObject {
public:
    FollowVisibility(QObject* parent, QWidget* caption) : QObject(parent), caption_(caption) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Visibility is taken relative to the caption's parent, so the caption follows the box's
        // own show and hide, not the whole window's.
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            caption_->setVisible(static_cast<QWidget*>(watched)->isVisibleTo(caption_->parentWidget()));
        return false;
    }

private:
    QWidget* caption_;
};

// Keeps the item buttons at the right end of the item panel, under the grid, as it is resized.
class KeepRight : public QObject {
public:
    KeepRight(QWidget* panel, std::vector<QWidget*> widgets)
        : QObject(panel), panel_(panel), widgets_(std::move(widgets))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            // Lays the widgets out from right to left in the order given, 8 pixels in from the
            // right and bottom edges and 6 pixels apart. For example, with an 800-wide panel and a
            // 100-wide first widget, that widget goes to x=692 and the next one's right edge is at
            // 686.
            int right = panel_->width() - 8;
            for (QWidget* w : widgets_) {
                right -= w->width();
                w->move(right, panel_->height() - w->height() - 8);
                right -= 6;
            }
        }
        return false;
    }

private:
    QWidget* panel_;
    std::vector<QWidget*> widgets_;
};

} // namespace

// ctx_ is moved in before the build steps run, since buildItemButtons reads ctx_.ItemsPanel.
EstimatePage::EstimatePage(QWidget* estimateSheet, QWidget* myCompanySheet, EstimatesContext context)
    : QObject(estimateSheet), ctx_(std::move(context))
{
    buildSelectPanel(estimateSheet);
    buildItemButtons(estimateSheet);
    buildEstimators(myCompanySheet);
}

void EstimatePage::buildSelectPanel(QWidget* sheet)
{
    ProjectPanel = new QGroupBox(QStringLiteral("Select estimate"), sheet);
    ProjectPanel->setObjectName(QStringLiteral("ProjectPanel"));
    ProjectPanel->setGeometry(8, 310, 726, 150);
    CompanyGrid = makeGrid(ProjectPanel, "CompanyGrid",
                           {{QStringLiteral("NAME"), QStringLiteral("Customer")}}, {120}, {8, 20, 140, 90});
    CompanyGrid->setToolTip(QStringLiteral("Select customer to get related estimates"));
    ProjectGrid = makeGrid(ProjectPanel, "ProjectGrid",
                           {{QStringLiteral("DESC"), QStringLiteral("Estimate description")},
                            {QStringLiteral("ESTNAME"), QStringLiteral("Estimator")},
                            {QStringLiteral("SDATE"), QStringLiteral("Date")}},
                           {150, 70, 70}, {154, 20, 330, 90});
    // The description is typed in place and the estimator picked from its list; the date is the
    // program's own. A double click opens the editor as well.
    ProjectGrid->setEditable(true);
    // Index 2 is the SDATE column in the list above, the one the program fills itself.
    constexpr int DateColumn = 2;
    ProjectGrid->gridModel().setColumnReadOnly(DateColumn, true);
    ProjectGrid->setEditTriggers(ProjectGrid->editTriggers() | QAbstractItemView::DoubleClicked);
    // The filter is parented to the grid, so it is deleted with the grid.
    ProjectGrid->installEventFilter(new OnFocusOut(ProjectGrid, [this] { ProjectGridExit(); }));
    CloneAProject = makeButton(ProjectPanel, "CloneAProject", QStringLiteral("Find estimate"),
                               QStringLiteral("Find and clone an estimate"), {490, 20, 110, 25});
    AddProject = makeButton(ProjectPanel, "AddProject", QStringLiteral("New estimate"),
                            QStringLiteral("Create new estimate for this company"), {490, 48, 110, 25});
    RemoveProject = makeButton(ProjectPanel, "RemoveProject", QStringLiteral("Remove estimate"),
                               QStringLiteral("Remove estimate"), {490, 76, 110, 25});
    ProjectSortBy = new widgets::RadioGroup(QStringLiteral("Sort estimates by"), ProjectPanel);
    ProjectSortBy->setObjectName(QStringLiteral("ProjectSortBy"));
    ProjectSortBy->setItems(
        {QStringLiteral("Description"), QStringLiteral("Estimator"), QStringLiteral("Date")});
    ProjectSortBy->arrangeInColumns(1); // tight rows: the three fit the short list panel
    ProjectSortBy->setItemIndex(0);
    ProjectSortBy->setGeometry(606, 16, 112, 88);
    ProjEstimatorIndicator = hiddenEdit(ProjectPanel, "ProjEstimatorIndicator", "ESTNAME");
    ProjectDescIndicator = hiddenEdit(ProjectPanel, "ProjectDescIndicator", "DESC");

    // Each handler is wrapped by widgets::guarded before it is connected.
    connect(CloneAProject, &QPushButton::clicked, this, widgets::guarded([this] { CloneAProjectClick(); }));
    connect(AddProject, &QPushButton::clicked, this, widgets::guarded([this] { AddProjectClick(); }));
    connect(RemoveProject, &QPushButton::clicked, this, widgets::guarded([this] { RemoveProjectClick(); }));
    ProjectSortBy->setOnClick([this] { ProjectSortByClick(); });
    connect(ProjEstimatorIndicator, &QLineEdit::textChanged, this,
            widgets::guarded([this] { ProjEstimatorIndicatorChange(); }));
    connect(ProjectDescIndicator, &QLineEdit::textChanged, this,
            widgets::guarded([this] { ProjectDescIndicatorChange(); }));
    connect(ProjectGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            widgets::guarded([this] { ProjectGridTitleClick(); }));
    connect(ProjectGrid, &QAbstractItemView::clicked, this,
            widgets::guarded([this](const QModelIndex& index) { ProjectGridCellClick(index.column()); }));
    connect(CompanyGrid, &QAbstractItemView::doubleClicked, this,
            widgets::guarded([this] { EstimatesContext::call(ctx_.ShowCustomersTab); }));
}

void EstimatePage::buildItemButtons(QWidget* sheet)
{
    PrintEstimate = makeButton(sheet, "PrintEstimate", QStringLiteral("Print estimate"),
                               QStringLiteral("Print or preview estimate report"), {620, 320, 100, 25});
    PrintWorkOrder = makeButton(sheet, "PrintWorkOrder", QStringLiteral("Print W.O."),
                                QStringLiteral("Print or preview work order"), {620, 346, 100, 25});
    connect(PrintEstimate, &QPushButton::clicked, this, widgets::guarded([this] { PrintEstimateClick(); }));
    connect(PrintWorkOrder, &QPushButton::clicked, this, widgets::guarded([this] { PrintWorkOrderClick(); }));

    // The quick totals, the delete button and the navigator go into the item panel when the
    // context names one, otherwise onto the sheet.
    QWidget* panel = ctx_.ItemsPanel ? ctx_.ItemsPanel : sheet;
    QuickTotalPanel = new QGroupBox(QStringLiteral("Quick totals"), panel);
    QuickTotalPanel->setObjectName(QStringLiteral("QuickTotalPanel"));
    QuickTotalPanel->setGeometry(0, 0, 262, 52);
    auto* totals = new QHBoxLayout(QuickTotalPanel);
    totals->setContentsMargins(6, 2, 6, 4);
    TotalAmt = new QLineEdit(QuickTotalPanel);
    TotalAmt->setObjectName(QStringLiteral("TotalAmt"));
    TotalAmt->setReadOnly(true);
    TotalAmt->setToolTip(QStringLiteral("Selected estimate total"));
    // A total of twelve places shows whole (the window gives it more as it grows).
    TotalAmt->setFixedWidth(std::max(84, widgets::LineEditWidthFor(*TotalAmt, WidestQuickTotal)));
    // The weight box has a fixed width, unlike the amount box, which widenQuickTotal may grow.
    TotalWeight = new QLineEdit(QuickTotalPanel);
    TotalWeight->setObjectName(QStringLiteral("TotalWeight"));
    TotalWeight->setReadOnly(true);
    TotalWeight->setToolTip(QStringLiteral("Total weight of selected estimate"));
    TotalWeight->setFixedWidth(64);
    QuickTotal = new QPushButton(QStringLiteral("Sum"), QuickTotalPanel);
    QuickTotal->setObjectName(QStringLiteral("QuickTotal"));
    QuickTotal->setToolTip(QStringLiteral("Sum up estimate cost and weight"));
    totals->addWidget(new QLabel(QStringLiteral("Amt"), QuickTotalPanel));
    totals->addWidget(TotalAmt);
    auto* weightCaption = new QLabel(QStringLiteral("Wgt"), QuickTotalPanel);
    // The caption goes with the weight box, which the setup hides while weights are not in use.
    TotalWeight->installEventFilter(new FollowVisibility(TotalWeight, weightCaption));
    totals->addWidget(weightCaption);
    totals->addWidget(TotalWeight);
    totals->addWidget(QuickTotal);
    connect(QuickTotal, &QPushButton::clicked, this, widgets::guarded([this] { QuickTotalClick(); }));
    // 262 is the panel's width for an 84-wide amount box; the panel grows by whatever the box got
    // beyond that. For example, a 100-wide box gives a 278-wide panel.
    QuickTotalPanel->resize(262 + TotalAmt->width() - 84, 52);

    EstimateItemDelete = makeButton(panel, "EstimateItemDelete", QStringLiteral("Delete"),
                                    QStringLiteral("Delete estimate item"), {0, 0, 60, 25});
    // As wide as "Duplicate" above it, which keeps to its right edge, so that neither reaches into the
    // quick totals beside them.
    EstimateItemDelete->resize(std::max(70, QPushButton(QStringLiteral("Duplicate")).sizeHint().width()), 25);
    EstimateNavigator = new widgets::DBNavigator(panel);
    EstimateNavigator->setObjectName(QStringLiteral("EstimateNavigator"));
    using widgets::NavigateButton;
    EstimateNavigator->setVisibleButtons(
        {NavigateButton::First, NavigateButton::Prior, NavigateButton::Next, NavigateButton::Last});
    // Tool tips are set only on the buttons the navigator actually returns.
    const std::pair<NavigateButton, const char*> hints[] = {{NavigateButton::First, "First estimate item"},
                                                            {NavigateButton::Prior, "Prior estimate item"},
                                                            {NavigateButton::Next, "Next estimate item"},
                                                            {NavigateButton::Last, "Last estimate item"}};
    for (const auto& [which, hint] : hints)
        if (QToolButton* b = EstimateNavigator->button(which))
            b->setToolTip(QString::fromLatin1(hint));
    EstimateNavigator->resize(EstimateNavigator->sizeHint());
    // Every navigator button leads to the same handler, whichever was pressed.
    EstimateNavigator->setOnClick([this](NavigateButton) { EstimateNavigatorClick(); });
    connect(EstimateItemDelete, &QPushButton::clicked, this,
            widgets::guarded([this] { EstimateItemDeleteClick(); }));
    // The list's order decides the layout: the navigator keeps to the right edge, the delete
    // button goes left of it, then the quick totals.
    panel->installEventFilter(new KeepRight(panel, {EstimateNavigator, EstimateItemDelete, QuickTotalPanel}));
}

void EstimatePage::widenQuickTotal(int extra)
{
    // A negative extra counts as none, so the box never gets narrower than its base width.
    const int width =
        std::max(84, widgets::LineEditWidthFor(*TotalAmt, WidestQuickTotal)) + std::max(0, extra);
    // An unchanged width returns early, so repeated calls do not resize or re-lay anything.
    if (TotalAmt->width() == width)
        return;
    TotalAmt->setFixedWidth(width);
    QuickTotalPanel->resize(262 + width - 84, 52);
    // The buttons and the totals keep to the right end of their panel.
    if (QWidget* panel = QuickTotalPanel->parentWidget()) {
        // The panel itself keeps its size, so no real resize event would come; this one, with
        // equal old and new sizes, makes KeepRight move the widgets for the panel's new width.
        QResizeEvent resized(panel->size(), panel->size());
        QCoreApplication::sendEvent(panel, &resized);
    }
}

void EstimatePage::buildEstimators(QWidget* sheet)
{
    // Without a My Company sheet, the estimator widgets stay null; attach checks EstimatorGrid
    // before binding them.
    if (!sheet)
        return;
    EstimatorPanel = new QGroupBox(QStringLiteral("Estimators"), sheet);
    EstimatorPanel->setObjectName(QStringLiteral("EstimatorPanel"));
    EstimatorPanel->setGeometry(8, 190, 320, 220);
    EstimatorGrid = makeGrid(EstimatorPanel, "DBGrid3", {{QStringLiteral("NAME"), QStringLiteral("NAME")}},
                             {170}, {8, 20, 200, 156});
    // A new estimator's name is typed into the grid.
    EstimatorGrid->setEditable(true);
    AddEstimator =
        makeButton(EstimatorPanel, "AddEstimator", QStringLiteral("Add name"), {}, {216, 20, 90, 25});
    RemoveEstimator =
        makeButton(EstimatorPanel, "RemoveEstimator", QStringLiteral("Remove name"), {}, {216, 48, 90, 25});
    EstimatorIndicator = hiddenEdit(EstimatorPanel, "EstimatorIndicator", "NAME");
    connect(AddEstimator, &QPushButton::clicked, this, widgets::guarded([this] { AddEstimatorClick(); }));
    connect(RemoveEstimator, &QPushButton::clicked, this,
            widgets::guarded([this] { RemoveEstimatorClick(); }));
    connect(EstimatorIndicator, &QLineEdit::textChanged, this,
            widgets::guarded([this] { EstimatorIndicatorChange(); }));
}

void EstimatePage::attach(data::TEstimateData* data, data::ChangeTracking* changes)
{
    // The data module and the change tracker are stored even when null, so a later call with null
    // detaches the context.
    ctx_.Data = data;
    ctx_.Changes = changes;
    if (!ctx_.Data)
        return;
    data::TEstimateData& d = *ctx_.Data;
    CompanyGrid->setDataSource(&d.CompanySource);
    ProjectGrid->setDataSource(&d.ProjectsSource);
    ProjEstimatorIndicator->setDataSource(&d.ProjectsSource);
    ProjectDescIndicator->setDataSource(&d.ProjectsSource);
    EstimateNavigator->setDataSource(&d.EstimateSource);
    if (EstimatorGrid) {
        EstimatorGrid->setDataSource(&d.EstimatorSource);
        EstimatorIndicator->setDataSource(&d.EstimatorSource);
        // A name typed while the estimator row is being edited only sets estimatorNamePending_.
        // The first state change after editing ends refills the pick list once and clears the
        // flag.
        connect(&d.EstimatorSource, &dataset::DataSource::stateChanged, this, widgets::guarded([this] {
            if (estimatorNamePending_ && !ctx_.Data->EstimatorTable.isEditing()) {
                estimatorNamePending_ = false;
                EstimatesContext::call(ctx_.FillEstimatorPickList);
            }
        }));
    }
    // Runs last, after the sources are bound, so the item view and index attach to the same data
    // module.
    items_.attach();
}

void EstimatePage::AddProjectClick()
{
    if (!ready())
        return;
    data::MainState& state = *ctx_.State;
    data::TEstimateData& d = *ctx_.Data;
    // The list is widened to all the customer's estimates before the new one is added.
    EstimatesContext::call(ctx_.ShowAllEstimatesOfCustomer);
    if (!d.ProjectsTable.isOpen()) {
        // The estimates table is the reason, not the customer: the user is told why.
        widgets::showError(QStringLiteral("No estimate can be added.\n") +
                               data::TableNotOpenReason(state, d, d.ProjectsTable),
                           QStringLiteral("Costrel Works"));
        return;
    }
    // A status message, not a dialog, tells that there is no customer to add an estimate for.
    if (!d.CompanyTable.hasRecord()) {
        ctx_.status(0, QString());
        ctx_.status(1, QStringLiteral("No company defined"));
        return;
    }
    NewEstimate e;
    e.today = os::currentDateTime().date();
    e.cid = d.CompanyTable.integer(QStringLiteral("CID"));
    e.customerName = d.CompanyTable.text(QStringLiteral("NAME"));
    // The running number is one past the count the estimates component reports.
    e.runningNumber = d.ProjectsTable.recordCount() + 1;
    // The PID is checked against ProjectsTable3 while it is open, otherwise against the estimates
    // list's own component.
    TableComponent& ids = d.ProjectsTable3.isOpen() ? d.ProjectsTable3 : d.ProjectsTable;
    e.pid = state.Ids.NewUniqueId(ids.engineTable().recordCount(), [&ids](RecordId candidate) {
        return ids.keyExistsInFile(QStringLiteral("PID"), candidate);
    });
    // Without a current estimator, the new estimate gets an empty estimator name.
    e.estimator = d.EstimatorTable.hasRecord() ? d.EstimatorTable.text(QStringLiteral("NAME")) : QString();
    e.organisation = state.OrganizationId;
    e.stamp = data::CurrentUpdateStamp(state.NoDaylightSaving);
    e.dated = data::CurrentUpdateStamp(state.NoDaylightSaving);
    {
        const QScopedValueRollback busy(state.BusyGuard, true);
        // NewRowExpected is set inside the busy guard and before the append, so the handlers that
        // see the new row find both already set.
        state.NewRowExpected[RecordKind::Estimates] = true;
        AppendEstimate(d.ProjectsTable, e);
    }
    // The list is refreshed so that the appended estimate can be found; the item view is refreshed
    // only when it is open.
    d.ProjectsTable.refresh();
    if (d.EstimateTable.isOpen())
        d.EstimateTable.refresh();
    d.ProjectsTable.first();
    d.ProjectsTable.last();
    // Makes the new estimate current by its PID.
    d.ProjectsTable.locate(QStringLiteral("PID"), e.pid);
}

void EstimatePage::ProjEstimatorIndicatorChange()
{
    if (!ready())
        return;
    data::MainState& state = *ctx_.State;
    TableComponent& estimates = ctx_.Data->ProjectsTable;
    // With no current estimate, the PID is 0, which never counts as a reassignment.
    const RecordId pid = estimates.hasRecord() ? estimates.integer(QStringLiteral("PID")) : 0;
    const QString name = ProjEstimatorIndicator->text();
    // The edit also changes when another estimate becomes current or the list is refiltered: only a
    // new name on the same estimate is a re-assignment.
    const bool reassigned = pid != 0 && pid == shownEstimate_ && name != shownEstimator_;
    // The PID and name are remembered before any early return, so the next change is always
    // compared with the latest one shown.
    shownEstimate_ = pid;
    shownEstimator_ = name;
    // A reassignment is recorded only on the Estimate page, with the database open and tracking
    // on, and never during busy work or while estimates are scrolling.
    if (!reassigned || state.BusyGuard || state.ScrollingFlags[RecordKind::Estimates] ||
        !state.DatabaseOpen || !state.TrackingOn || !ctx_.ActivePage ||
        ctx_.ActivePage() != data::MainPage::Estimate)
        return;
    ReassignEstimator(estimates, data::CurrentUpdateStamp(state.NoDaylightSaving),
                      os::currentDateTime().date());
}

void EstimatePage::ProjectDescIndicatorChange()
{
    if (!ready())
        return;
    // The selection caption is updated on every change, typed or not.
    EstimatesContext::call(ctx_.UpdateSelectionCaption);
    const RecordId pid =
        ctx_.Data->ProjectsTable.hasRecord() ? ctx_.Data->ProjectsTable.integer(QStringLiteral("PID")) : 0;
    // Another estimate coming into the edit is no change of it.
    const bool typed =
        pid != 0 && pid == describedEstimate_ && ProjectDescIndicator->text() != shownDescription_;
    describedEstimate_ = pid;
    shownDescription_ = ProjectDescIndicator->text();
    if (!typed)
        return;
    // The change tracker is told only of a typed description, never of another estimate becoming
    // current.
    if (ctx_.Changes)
        ctx_.Changes->NoteProjectChanged(pid);
    // The item panel and the status bar name the estimate by its new description too.
    if (auto* panel = qobject_cast<QGroupBox*>(ctx_.ItemsPanel))
        widgets::SetFittedTitle(*panel,
                                EstimateItemsTitle(ctx_.Data->ProjectsTable.text(QStringLiteral("DESC"))));
    EstimatesContext::call(ctx_.ShowEstimateCounts);
}

void EstimatePage::ProjectGridExit()
{
    EstimatesContext::call(ctx_.UpdateSelectionCaption);
}

void EstimatePage::ProjectGridTitleClick()
{
    ProjectGrid->setToolTip(ProjectTitleHint());
}

void EstimatePage::ProjectGridCellClick(int column)
{
    const auto& columns = ProjectGrid->gridModel().columns();
    // Clicks outside the known columns leave the tool tip as it was.
    if (column >= 0 && column < static_cast<int>(columns.size()))
        ProjectGrid->setToolTip(ProjectCellHint(columns[static_cast<size_t>(column)].field));
}

void EstimatePage::RemoveProjectClick()
{
    if (!ready())
        return;
    data::MainState& state = *ctx_.State;
    data::TEstimateData& d = *ctx_.Data;
    // The stamp is taken before the question is asked; the callback passed below gives fresh
    // stamps during the removal itself.
    const data::UpdateStamp stamp = data::CurrentUpdateStamp(state.NoDaylightSaving);
    if (!d.ProjectsTable.hasRecord())
        return;
    // Refreshed first so that the emptiness test below sees the file as it is now.
    if (d.EstimateTable.isOpen())
        d.EstimateTable.refresh();
    // An estimate without visible items goes without a question; its hidden rows and notes go with
    // it all the same.
    if (d.EstimateTable.isOpen() && !d.EstimateTable.isEmpty()) {
        const QString question = QStringLiteral("Permanently remove ") +
                                 d.ProjectsTable.text(QStringLiteral("DESC")).trimmed() +
                                 QStringLiteral(" estimate ?");
        widgets::MessageRequest request;
        request.text = question;
        request.caption = QStringLiteral("Costrel Works");
        request.icon = widgets::MessageIcon::Question;
        request.buttons = widgets::MessageButtons::OkCancel;
        request.defaultButton = widgets::MessageButton::Cancel;
        // Cancel is the default, and any answer but Ok leaves the estimate as it was.
        if (widgets::showMessage(request) != widgets::MessageButton::Ok)
            return;
    }
    // The item index and both work order tables are passed so that the estimate's rows there are
    // removed with it.
    EstimateParts parts{&items_.index(), &d.WorkOrder1Table, &d.WorkOrder2Table};
    RemoveEstimate(d.ProjectsTable, parts, stamp,
                   [&state] { return data::CurrentUpdateStamp(state.NoDaylightSaving); });
    if (d.EstimateTable.isOpen())
        d.EstimateTable.refresh();
    // After the removal, the item view and the quick totals show whichever estimate is current
    // now.
    ShowEstimateItems();
    QuickTotalClick();
}

void EstimatePage::ProjectSortByClick()
{
    if (!ready() || !ctx_.State->StartupDone || !ctx_.Data->ProjectsTable.isOpen())
        return;
    // Item 0, 1 and 2 select these tags in order; any other index leaves the list's order
    // unchanged.
    static const char* const tags[] = {"DESC", "ESTNAME", "ADATE"};
    const int item = ProjectSortBy->itemIndex();
    // The order changes only after startup, and only while the estimates table is open.
    if (item >= 0 && item <= 2)
        ctx_.Data->ProjectsTable.setIndexName(QString::fromLatin1(tags[item]));
}

void EstimatePage::EstimateSortByClick()
{
    ShowEstimateItems();
}

void EstimatePage::CloneAProjectClick()
{
    EstimatesContext::call(ctx_.ShowCloneProject);
}

void EstimatePage::PrintEstimateClick()
{
    EstimatesContext::call(ctx_.ShowPrintEstimate);
}

void EstimatePage::PrintWorkOrderClick()
{
    // The titles of item grid columns 4 and 5 are passed on as the section and location headings;
    // without the callback both are empty.
    const QString section = ctx_.ItemColumnTitle ? ctx_.ItemColumnTitle(4) : QString();
    const QString location = ctx_.ItemColumnTitle ? ctx_.ItemColumnTitle(5) : QString();
    EstimatesContext::call(ctx_.ShowPrintWorkOrder, section, location);
}

void EstimatePage::EstimateItemDeleteClick()
{
    if (!ready())
        return;
    data::TEstimateData& d = *ctx_.Data;
    // The delete gets the item index so that it can update the index along with the file.
    DeleteEstimateItem(d.EstimateTable, items_.index(),
                       data::CurrentUpdateStamp(ctx_.State->NoDaylightSaving));
    // Everything that depends on the item rows is brought up to date after the delete.
    afterItemChange();
}

void EstimatePage::afterItemChange()
{
    data::TEstimateData& d = *ctx_.Data;
    if (d.EstimateTable.isOpen())
        d.EstimateTable.refresh();
    EstimatesContext::call(ctx_.AdjustLengthColumns);
    EstimatesContext::call(ctx_.FillSectionPickList);
    EstimatesContext::call(ctx_.FillLocationPickList);
    // The vendor pick lists are only marked stale here, not refilled.
    ctx_.State->VendorPickListsStale = true;
    EstimatesContext::call(ctx_.ShowEstimateCounts);
    // The quick totals are summed again, since the items have changed.
    QuickTotalClick();
}

void EstimatePage::EstimateNavigatorClick()
{
    // The item grid is repainted only when the navigator has reached the first item.
    if (ready() && ctx_.Data->EstimateTable.isOpen() && ctx_.Data->EstimateTable.bof())
        EstimatesContext::call(ctx_.RepaintItemGrid);
}

void EstimatePage::AddEstimatorClick()
{
    if (!ready() || !ctx_.Data->EstimatorTable.isOpen())
        return;
    data::MainState& state = *ctx_.State;
    data::TEstimateData& d = *ctx_.Data;
    // Set before the append, so the handlers that see the new estimator row know to expect it.
    state.NewRowExpected[RecordKind::Estimators] = true;
    // The PID is checked against EstimatorTable2 while it is open, otherwise against the estimator
    // list itself.
    TableComponent& ids = d.EstimatorTable2.isOpen() ? d.EstimatorTable2 : d.EstimatorTable;
    const RecordId pid = state.Ids.NewUniqueId(ids.engineTable().recordCount(), [&ids](RecordId candidate) {
        return ids.keyExistsInFile(QStringLiteral("PID"), candidate);
    });
    AppendEstimator(d.EstimatorTable, pid, data::CurrentUpdateStamp(state.NoDaylightSaving),
                    state.OrganizationId);
    EstimatesContext::call(ctx_.FillEstimatorPickList);
    // Applied after the pick list is refilled and before the locate, so the new row is found in
    // the filtered list.
    ApplyEstimatorFilter();
    // What is typed next is the new estimator's name.
    d.EstimatorTable.locate(QStringLiteral("PID"), pid);
    if (EstimatorGrid)
        EstimatorGrid->focusFirstEditableCell();
}

void EstimatePage::RemoveEstimatorClick()
{
    if (!ready() || !ctx_.Data->EstimatorTable.hasRecord())
        return;
    TableComponent& estimators = ctx_.Data->EstimatorTable;
    // A removal only flags the row and stamps its update time; the filter reapplied below hides it
    // from the list.
    estimators.edit();
    estimators.setBoolean(QStringLiteral("DELETEDX"), true);
    estimators.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(ctx_.State->NoDaylightSaving));
    estimators.post();
    estimators.refresh();
    EstimatesContext::call(ctx_.FillEstimatorPickList);
    ApplyEstimatorFilter();
}

void EstimatePage::ApplyEstimatorFilter()
{
    if (!ready() || !ctx_.Data->EstimatorTable.isOpen())
        return;
    TableComponent& estimators = ctx_.Data->EstimatorTable;
    estimators.setFilter(QStringLiteral("NOT DELETEDX"));
    estimators.setFiltered(true);
    estimators.refresh();
}

void EstimatePage::EstimatorIndicatorChange()
{
    if (!ready())
        return;
    const RecordId pid =
        ctx_.Data->EstimatorTable.hasRecord() ? ctx_.Data->EstimatorTable.integer(QStringLiteral("PID")) : 0;
    // As in the estimate handlers: a new text counts as a typed change only when the same
    // estimator is still current.
    const bool typed = pid != 0 && pid == namedEstimator_ && EstimatorIndicator->text() != shownName_;
    namedEstimator_ = pid;
    shownName_ = EstimatorIndicator->text();
    if (typed && ctx_.Changes)
        ctx_.Changes->NoteEstimatorChanged(pid);
    // The pick list is refilled only while its gate is open and no busy work is running; a change
    // typed during either is still noted above.
    if (!ctx_.State->PickListGates.Estimator || ctx_.State->BusyGuard)
        return;
    // While the row is still being edited, the refill waits for the source's next state change
    // (see attach).
    if (ctx_.Data->EstimatorTable.isOpen() && ctx_.Data->EstimatorTable.isEditing())
        estimatorNamePending_ = true;
    else
        EstimatesContext::call(ctx_.FillEstimatorPickList);
}

namespace {

// A figure too long for its box shows its leading digits, never its cents alone, and its hint gives
// it whole; an empty box keeps the hint that says what it shows.
void showFigure(QLineEdit& box, const QString& figure, const QString& hint)
{
    box.setText(figure);
    // With the cursor at the start, a figure too long for the box shows its leading digits.
    box.setCursorPosition(0);
    box.setToolTip(figure.isEmpty() ? hint : figure);
}

} // namespace

void EstimatePage::QuickTotalClick()
{
    if (!ready() || !ctx_.State->DatabaseOpen)
        return;
    // The busy cursor shows for the whole of this handler.
    widgets::BusyCursor hourglass;
    // The item view is refreshed before the sum, the same as after an item change.
    if (ctx_.Data->EstimateTable.isOpen())
        ctx_.Data->EstimateTable.refresh();
    const EstimateItemsView::Totals totals = items_.QuickTotals();
    showFigure(*TotalAmt, totals.amount, QStringLiteral("Selected estimate total"));
    showFigure(*TotalWeight, totals.weight, QStringLiteral("Total weight of selected estimate"));
    // A refusal comes with "too large" already in the amount box, and is also shown in a dialog.
    if (!totals.refusal.isEmpty())
        widgets::showMessage(totals.refusal, QStringLiteral("Quick total"), widgets::MessageIcon::Error);
}

} // namespace costrel::estimates
