/*
 * Builds and drives the non-modal clone window, whose upper grids share the main window's customer
 * and estimate views while the lower grid uses a second customer view for picking the target.
 * ShowCloneProject binds the data sources and, when the window is not yet visible, runs FormShow,
 * which purges estimate rows without an id and filters the target customers to live ones. Ticking
 * the date box filters the estimate view by a date range, and clicking an estimate then filters
 * bids and customers to its CID. Unticking puts the customer mode back through the main window's
 * callbacks. DupProjectClick copies the selected estimate through CloneEstimate and closes, and
 * FormClose then moves the main views to the copy.
 */
#include "estimates/clone_project.h"

#include "data/estimate_data.h"
#include "data/update_stamp.h"
#include "estimates/edit_colour.h"
#include "estimates/estimate_clone.h"
#include "estimates/estimate_item_index.h"
#include "platform/dataset/filter_text.h"
#include "platform/dbf/table.h"
#include "platform/os/clock.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/fixed_dialog.h"
#include "platform/widgets/message_box.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

namespace costrel::estimates {

namespace {

using dataset::TableComponent;
using widgets::NavigateButton;

// Creates a grid with absolute geometry, widening every column except DATE to fit long values.
widgets::DBGrid* makeGrid(QWidget* parent, const char* name, std::vector<widgets::GridColumn> columns,
                          const QRect& bounds)
{
    auto* grid = new widgets::DBGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setColumns(std::move(columns));
    grid->setGeometry(bounds);
    // Names and descriptions show whole; the list scrolls sideways for the long ones.
    const auto& shown = grid->gridModel().columns();
    // For ProjectsGrid this gives DESC and cCustomer the width of 120 'W' characters each, while
    // DATE keeps the width its column was given, so the grid scrolls sideways.
    for (int c = 0; c < static_cast<int>(shown.size()); ++c)
        if (shown[static_cast<size_t>(c)].field != u"DATE")
            grid->setValueFit(c, grid->cellWidthFor(QString(120, QLatin1Char('W'))));
    return grid;
}

// Shared by both arrows and the stepper itself, so the hint appears wherever the mouse rests on
// it.
const QString StepHint = QStringLiteral("Change date one day forward or backward.");

} // namespace

const QString TCloneProject::ByCustomerText =
    QStringLiteral("To clone an estimate, select a customer, then an estimate to clone from.  Next select a "
                   "customer below to assign the cloned estimate to and click the Clone button.");
const QString TCloneProject::ByDateText =
    QStringLiteral("To clone an estimate, select date range and an estimate to clone from.  Next select a "
                   "customer below to assign the cloned estimate to and click the Clone button.");

// The two 17x12 arrows are stacked with no margins or spacing, so they fill the fixed 17x24 widget
// exactly; auto-repeat makes a held arrow keep stepping.
DayStepper::DayStepper(QDateEdit* date, QWidget* parent) : QWidget(parent), date_(date)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Up = new QToolButton(this);
    Up->setArrowType(Qt::UpArrow);
    Down = new QToolButton(this);
    Down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {Up, Down}) {
        b->setFixedSize(17, 12);
        b->setAutoRepeat(true);
        b->setToolTip(StepHint);
        layout->addWidget(b);
    }
    setToolTip(StepHint);
    setFixedSize(17, 24);
}

void DayStepper::step(int days)
{
    // addDays crosses month and year ends, so stepping up from 31 December gives 1 January of the
    // next year.
    date_->setDate(date_->date().addDays(days));
}

TCloneProject::TCloneProject(EstimatesContext& context, EstimateItemIndex& items, QWidget* parent)
    : QDialog(parent), ctx_(context), items_(items)
{
    setObjectName(QStringLiteral("CloneProject"));
    setWindowTitle(QStringLiteral("Find and clone an estimate"));
    // Staying on top while not modal keeps the window visible while the user goes on working in
    // the main window, whose views its grids share.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(640, 470);
    widgets::CentreOnScreenAtFirstShow(*this);

    auto* source = new QGroupBox(QStringLiteral("Customers and estimates to clone from"), this);
    source->setGeometry(8, 4, 624, 252);
    RzLabel2 = new QLabel(ByCustomerText, source);
    RzLabel2->setObjectName(QStringLiteral("RzLabel2"));
    RzLabel2->setWordWrap(true);
    RzLabel2->setGeometry(10, 18, 604, 34);
    CustomerGrid3 = makeGrid(source, "CustomerGrid3",
                             {{QStringLiteral("NAME"), QStringLiteral("Customer"), 24}}, {10, 56, 190, 186});
    CustomerGrid3->setToolTip(QStringLiteral("Select a customer to show related estimates and bids"));
    widgets::GridColumn date{QStringLiteral("DATE"), QStringLiteral("Date"), 10};
    date.readOnly = true;
    ProjectsGrid = makeGrid(source, "ProjectsGrid",
                            {{QStringLiteral("DESC"), QStringLiteral("Estimate description"), 24},
                             {QStringLiteral("cCustomer"), QStringLiteral("Customer"), 16},
                             date},
                            {206, 56, 408, 156});
    ProjectsNavigator = new widgets::DBNavigator(source);
    ProjectsNavigator->setObjectName(QStringLiteral("ProjectsNavigator"));
    ProjectsNavigator->setVisibleButtons(
        {NavigateButton::First, NavigateButton::Prior, NavigateButton::Next, NavigateButton::Last});
    ProjectsNavigator->move(206, 216);
    ProjectsNavigator->resize(ProjectsNavigator->sizeHint());

    auto* target = new QGroupBox(QStringLiteral("Customer to clone estimate to"), this);
    target->setGeometry(8, 262, 300, 200);
    CustomerGrid = makeGrid(target, "CustomerGrid",
                            {{QStringLiteral("NAME"), QStringLiteral("Customer"), 24}}, {10, 20, 280, 170});

    auto* range = new QGroupBox(QStringLiteral("Pick date range to search in"), this);
    range->setGeometry(316, 262, 316, 130);
    auto* startLabel = new QLabel(QStringLiteral("Start"), range);
    startLabel->setGeometry(12, 26, 40, 22);
    auto* endLabel = new QLabel(QStringLiteral("End"), range);
    endLabel->setGeometry(12, 60, 40, 22);
    const QDate today = os::currentDateTime().date();
    auto makeDate = [range](const char* name, const QDate& value, int top) {
        auto* edit = new QDateEdit(value, range);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        edit->setGeometry(56, top, 130, 24);
        return edit;
    };
    // The range is inclusive at both ends in the date filter, so the default covers today and
    // tomorrow.
    StartDate = makeDate("StartDate", today, 24);
    EndDate = makeDate("EndDate", today.addDays(1), 58);
    UpDownStart = new DayStepper(StartDate, range);
    UpDownStart->setObjectName(QStringLiteral("UpDownStart"));
    UpDownStart->move(188, 24);
    UpDownEnd = new DayStepper(EndDate, range);
    UpDownEnd->setObjectName(QStringLiteral("UpDownEnd"));
    UpDownEnd->move(188, 58);
    SearchByDate = new QCheckBox(QStringLiteral("Search estimates by date"), range);
    SearchByDate->setObjectName(QStringLiteral("SearchByDate"));
    SearchByDate->setGeometry(12, 94, 290, 24);

    DupProject = new QPushButton(QStringLiteral("Clone"), this);
    DupProject->setObjectName(QStringLiteral("DupProject"));
    DupProject->setToolTip(QStringLiteral("Duplicate selected estimate"));
    DupProject->setAutoDefault(false);
    // The button's right edge is 316 + 316 = 632, the right edge of the date group above it.
    DupProject->setGeometry(316 + 316 - 100, 430, 100, 28);

    connect(UpDownStart->Up, &QToolButton::clicked, this,
            widgets::guarded([this] { UpDownStartClick(true); }));
    connect(UpDownStart->Down, &QToolButton::clicked, this,
            widgets::guarded([this] { UpDownStartClick(false); }));
    connect(UpDownEnd->Up, &QToolButton::clicked, this, widgets::guarded([this] { UpDownEndClick(true); }));
    connect(UpDownEnd->Down, &QToolButton::clicked, this,
            widgets::guarded([this] { UpDownEndClick(false); }));
    connect(SearchByDate, &QCheckBox::toggled, this, widgets::guarded([this] { SearchByDateClick(); }));
    // Only a click on a row runs the customer filter; moving the current row with the navigator
    // does not.
    connect(ProjectsGrid, &QAbstractItemView::clicked, this,
            widgets::guarded([this] { ProjectsGridCellClick(); }));
    connect(DupProject, &QPushButton::clicked, this, widgets::guarded([this] { DupProjectClick(); }));
}

// Every handler checks this first, so none of them does anything while the state or data is
// missing or the database is closed.
bool TCloneProject::ready() const
{
    return ctx_.State && ctx_.Data && ctx_.State->DatabaseOpen;
}

bool TCloneProject::searchesByDate() const
{
    // Returns false once the window is closed, even if the box were still ticked.
    return open_ && SearchByDate->isChecked();
}

// The sources are bound on each call. FormShow runs only when the window is hidden, so raising an
// already open window keeps its filters and clone state.
void TCloneProject::ShowCloneProject()
{
    if (!ready())
        return;
    data::TEstimateData& d = *ctx_.Data;
    CustomerGrid3->setDataSource(&d.CompanySource);
    ProjectsGrid->setDataSource(&d.ProjectsSource);
    ProjectsNavigator->setDataSource(&d.ProjectsSource);
    CustomerGrid->setDataSource(&d.CompanySource2);
    if (!isVisible())
        FormShow();
    show();
    raise();
}

void TCloneProject::FormShow()
{
    // Like the main window's customer and estimate lists.
    PaintEditColour(ctx_.EditColor, {CustomerGrid3, ProjectsGrid, CustomerGrid});
    // Marks the window open before any filtering, so handlers that check open_ accept the work
    // that follows.
    open_ = true;
    purgeRowsWithoutId();
    data::TEstimateData& d = *ctx_.Data;
    if (d.CompanyTable2.isOpen()) {
        // BusyGuard is set to true for this block and returned to its prior value when the block
        // ends, even if a call throws.
        const QScopedValueRollback busy(ctx_.State->BusyGuard, true);
        d.CompanyTable2.setFilter(QStringLiteral("NOT DELETEDX"));
        d.CompanyTable2.setFiltered(true);
        d.CompanyTable2.refresh();
        // The target list starts on the customer currently selected in the main window, when there
        // is one.
        if (d.CompanyTable.hasRecord())
            d.CompanyTable2.locate(QStringLiteral("CID"), d.CompanyTable.integer(QStringLiteral("CID")));
    }
    // Cleared so that a clone from an earlier opening does not move the main views when this
    // opening closes.
    cloneMade_ = false;
}

void TCloneProject::purgeRowsWithoutId()
{
    TableComponent& projects = ctx_.Data->ProjectsTable2;
    if (!projects.isOpen())
        return;
    // Refreshing first makes the walk see the file as it is now; the deletions then happen in one
    // call after the walk, so records do not change while it runs.
    projects.refresh();
    dbf::Table& file = projects.engineTable();
    std::vector<int> strays;
    file.forEachRecord(1, file.recordCount(), [&] {
        // Rows already carrying the deletion mark are skipped; only live rows whose PID is 0 are
        // collected by physical record number.
        if (!file.isDeleted() && file.integer("PID") == 0)
            strays.push_back(file.recno());
    });
    if (strays.empty())
        return;
    projects.deleteRecords(strays);
    projects.refresh();
}

void TCloneProject::UpDownStartClick(bool up)
{
    UpDownStart->step(up ? 1 : -1);
}

void TCloneProject::UpDownEndClick(bool up)
{
    UpDownEnd->step(up ? 1 : -1);
}

// This also runs from the toggled signal when FormClose unticks the box, because open_ is still
// true at that moment; that is how closing restores the customer mode.
void TCloneProject::SearchByDateClick()
{
    if (!ready() || !open_ || !ctx_.State->StartupDone)
        return;
    data::MainState& state = *ctx_.State;
    data::TEstimateData& d = *ctx_.Data;
    if (SearchByDate->isChecked()) {
        RzLabel2->setText(ByDateText);
        CustomerGrid3->setToolTip(QString());
        ProjectsGrid->setToolTip(QStringLiteral("Select an estimate to show related customer"));
        // The main window's RestrictCustomer box, found by name, is unticked; if it is not found
        // nothing else changes.
        if (auto* restrict = parentWidget() ? parentWidget()->window()->findChild<QCheckBox*>(
                                                  QStringLiteral("RestrictCustomer"))
                                            : nullptr)
            restrict->setChecked(false);
        // The dates go in as the table layer's fixed literals, whatever the locale.
        const QString filter = QStringLiteral("(DATE >= ") + dataset::quoteFilterDate(StartDate->date()) +
                               QStringLiteral(") AND (DATE <= ") + dataset::quoteFilterDate(EndDate->date()) +
                               QStringLiteral(") AND (NOT DELETEDX)");
        // With start and end as shown in the edits, the estimate view holds only live estimates
        // dated from start to end, both days included.
        d.ProjectsTable.setFilter(filter);
        d.ProjectsTable.setFiltered(true);
        d.ProjectsTable.refresh();
        // The estimate list no longer follows a customer.
        state.FilteredCustomerId = 0;
        return;
    }
    RzLabel2->setText(ByCustomerText);
    CustomerGrid3->setToolTip(QStringLiteral("Select a customer to show related estimates and bids"));
    ProjectsGrid->setToolTip(QString());
    // The current customer is saved before the customer view is refiltered and the main window's
    // routines run, then located again at the end, so the selection survives when that customer is
    // still shown.
    rememberedCid_ = d.CompanyTable.hasRecord() ? d.CompanyTable.integer(QStringLiteral("CID")) : 0;
    // Bids lose their filter and customers go back to the live ones before the main window's own
    // customer filters are applied again.
    if (d.BidTable.isOpen()) {
        d.BidTable.setFiltered(false);
        d.BidTable.refresh();
    }
    if (d.CompanyTable.isOpen()) {
        d.CompanyTable.setFilter(QStringLiteral("NOT DELETEDX"));
        d.CompanyTable.setFiltered(true);
        d.CompanyTable.refresh();
    }
    state.FilteredCustomerId = 0;
    EstimatesContext::call(ApplyCustomerFilters);
    EstimatesContext::call(FilterOtherItemsToBid, false);
    if (rememberedCid_ != 0 && d.CompanyTable.isOpen())
        d.CompanyTable.locate(QStringLiteral("CID"), rememberedCid_);
    EstimatesContext::call(RefreshBidView);
}

void TCloneProject::ProjectsGridCellClick()
{
    // Only in date mode. A CID of 0, from no current estimate or a blank field, leaves the filters
    // as they are.
    if (!ready() || !open_ || !ctx_.State->StartupDone || !SearchByDate->isChecked())
        return;
    data::TEstimateData& d = *ctx_.Data;
    const RecordId cid = d.ProjectsTable.hasRecord() ? d.ProjectsTable.integer(QStringLiteral("CID")) : 0;
    if (cid == 0)
        return;
    // For an estimate of customer 42 this gives "CID = 42", applied to both bids and customers so
    // the main window shows that estimate's customer.
    const QString filter = QStringLiteral("CID = ") + QString::number(cid);
    for (TableComponent* view : {&d.BidTable, &d.CompanyTable})
        if (view->isOpen()) {
            view->setFilter(filter);
            view->setFiltered(true);
            view->refresh();
        }
}

void TCloneProject::DupProjectClick()
{
    if (!ready())
        return;
    data::MainState& state = *ctx_.State;
    data::TEstimateData& d = *ctx_.Data;
    // Nothing happens without a selected estimate, a target customer and the item index's walker.
    if (!d.ProjectsTable.hasRecord() || !d.CompanyTable2.hasRecord() || !items_.walker())
        return;
    const QString description = d.ProjectsTable.text(QStringLiteral("DESC")).trimmed();
    const int sourceRecord = d.ProjectsTable.physicalRecord();
    const RecordId targetCid = d.CompanyTable2.integer(QStringLiteral("CID"));
    const QString targetName = d.CompanyTable2.text(QStringLiteral("NAME")).trimmed();
    // The physical record number identifies the source estimate for CloneEstimate; zero or less
    // means no such record.
    if (sourceRecord <= 0)
        return;
    // OK and Cancel, Cancel preselected.
    if (widgets::showMessage(QStringLiteral("Clone ") + description +
                                 QStringLiteral(" estimate and assign to ") + targetName +
                                 QStringLiteral(" ?"),
                             QStringLiteral("Clone estimate"), widgets::MessageIcon::Question,
                             widgets::MessageButtons::OkCancel) != widgets::MessageButton::Ok)
        return;

    widgets::BusyCursor hourglass;
    // New ids are checked with keyExistsInFile against the file behind ProjectsTable3 or
    // EstimateTable5 when open, otherwise ProjectsTable2 or the item walker. The record count of
    // that file is passed to NewUniqueId with the check.
    TableComponent& projectIds = d.ProjectsTable3.isOpen() ? d.ProjectsTable3 : d.ProjectsTable2;
    TableComponent& itemIds = d.EstimateTable5.isOpen() ? d.EstimateTable5 : *items_.walker();
    CloneRequest clone;
    clone.sourceRecord = sourceRecord;
    clone.targetCid = targetCid;
    clone.newPid = state.Ids.NewUniqueId(projectIds.engineTable().recordCount(), [&projectIds](RecordId id) {
        return projectIds.keyExistsInFile(QStringLiteral("PID"), id);
    });
    // Given as a function so CloneEstimate can draw an ESTID for each item it copies, each one
    // checked against the items file.
    clone.newItemId = [&] {
        return state.Ids.NewUniqueId(itemIds.engineTable().recordCount(), [&itemIds](RecordId id) {
            return itemIds.keyExistsInFile(QStringLiteral("ESTID"), id);
        });
    };
    clone.stamp = data::CurrentUpdateStamp(state.NoDaylightSaving);
    clone.organisation = state.OrganizationId;
    clone.today = os::currentDateTime().date();
    {
        const QScopedValueRollback busy(state.BusyGuard, true);
        // The copy works on the file behind ProjectsTable2. The four views are refreshed
        // afterwards so the lists show the new estimate and its items.
        CloneEstimate(d.ProjectsTable2.engineTable(), items_, clone);
        for (TableComponent* view :
             {&d.ProjectsTable2, &d.ProjectsTable, &d.EstimateTable3, &d.EstimateTable})
            if (view->isOpen())
                view->refresh();
    }
    // Saved for FormClose, which close() below reaches through closeEvent, to locate the target
    // customer and the new estimate.
    cloneMade_ = true;
    targetCid_ = clone.targetCid;
    newPid_ = clone.newPid;
    close();
    // After the main window has moved to the copy, whose own status would cover it.
    ctx_.status(0, QStringLiteral("Estimate ") + description + QStringLiteral(" cloned"));
}

void TCloneProject::FormClose()
{
    // A second close returns at once, so the filters and the location below run once for each
    // opening.
    if (!open_)
        return;
    data::TEstimateData& d = *ctx_.Data;
    if (d.CompanyTable2.isOpen()) {
        // The target customer view is unfiltered again, reversing the filter FormShow set.
        d.CompanyTable2.setFiltered(false);
        d.CompanyTable2.refresh();
    }
    // Back to the customer mode while the window still counts as open.
    SearchByDate->setChecked(false);
    open_ = false;
    if (cloneMade_) {
        cloneMade_ = false;
        // The new estimate is located only when the target customer was found and the estimate
        // view is open.
        if (d.CompanyTable.isOpen() && d.CompanyTable.locate(QStringLiteral("CID"), targetCid_) &&
            d.ProjectsTable.isOpen())
            d.ProjectsTable.locate(QStringLiteral("PID"), newPid_);
    }
}

void TCloneProject::reject()
{
    // Escape goes through close(), so closeEvent and FormClose run and do more than hide the
    // dialog.
    close();
}

void TCloneProject::closeEvent(QCloseEvent* event)
{
    // FormClose runs under runShowingFailure, and the event is accepted whatever happens there, so
    // the window always closes.
    widgets::runShowingFailure([this] { FormClose(); });
    event->accept();
}

} // namespace costrel::estimates
