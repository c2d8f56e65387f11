/*
 * Builds the Customers tab's widgets on a sheet and drives them: the constructor only lays out and
 * connects, attach binds the edits, check boxes and navigator to the customer view, and every
 * handler does nothing until ready() sees both State and Data. Moving to another customer runs
 * ApplyCustomerFilters, which stores the customer's CID in State->FilteredCustomerId before
 * filtering the bid and estimate views; the record source installed by attach reads that id to
 * take the CID-tag path. customerFilterText_ holds the customer list's filter text.
 * RestrictCustomerClick, the find and Undo set it, and ApplyCustomerFilter applies it. Counts are
 * taken over CompanyTable2, the unfiltered view, and shown in status slots 0 and 1.
 */
#include "estimates/customers_page.h"

#include "data/change_tracking.h"
#include "data/estimate_data.h"
#include "data/update_stamp.h"
#include "estimates/customer_rules.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/db_check_box.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/painting_reads_aside.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

namespace costrel::estimates {

namespace {

using data::RecordKind;
using dataset::TableComponent;

// Layout of one bound edit: its caption, object name, data field, and a width that becomes the
// edit's maximum length.
struct EditDesign {
    const char* label;
    const char* name;
    const char* field;
    int width;
};

// The main address, then the alternate one, in the order of the tab.
const EditDesign MainAddress[] = {
    {"Contact name", "DBEdit2", "CONTACT1", 80},
    {"Phone", "DBEdit5", "PHONE1", 20},
    {"Fax", "DBEdit12", "FAX", 20},
    {"EMail", "DBEdit13", "EMAIL1", 50},
    {"Address 1", "DBEdit4", "ADDR1", 40},
    {"Address 2", "DBEdit7", "ADDR2", 40},
    {"City", "DBEdit8", "CITY", 40},
    {"State / Province", "DBEdit9", "STATE", 15},
    {"Postal / Zip code", "DBEdit10", "POSTAL", 20},
    {"Country", "DBEdit3", "COUNTRY", 20},
};
// Kept in the same order as MainAddress, so the nth alternate field takes the same grid cell, five
// rows lower, as the nth main field.
const EditDesign AlternateAddress[] = {
    {"Contact name", "DBEdit6", "CONTACT2", 80},
    {"Phone", "DBEdit14", "PHONE2", 20},
    {"Fax", "DBEdit36", "FAX2", 20},
    {"EMail", "DBEdit34", "EMAIL2", 50},
    {"Address 1", "DBEdit35", "ADDR3", 40},
    {"Address 2", "DBEdit37", "ADDR4", 40},
    {"City", "DBEdit38", "CITY2", 40},
    {"State / Province", "DBEdit39", "STATE2", 15},
    {"Postal / Zip code", "DBEdit40", "POSTAL2", 20},
    {"Country", "DBEdit41", "COUNTRY2", 20},
};

// A new customer's name box selects the whole placeholder name when it takes the focus, by a click
// as by Tab, as a cell does, and on a click while it has the focus already (after "+"): what is typed
// then replaces it. A drag still selects what it covers.
class PlaceholderNameSelector : public QObject {
public:
    using QObject::QObject;

protected:
    // Mouse releases count only when nothing is selected, so a drag that selected part of the name
    // keeps its selection. The event is never consumed (false), so the box still handles the focus
    // and the click itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QLineEdit*>(watched);
        const bool entered = event->type() == QEvent::FocusIn ||
                             (event->type() == QEvent::MouseButtonRelease && box && !box->hasSelectedText());
        if (box && entered && box->text() == NewCustomerName)
            // After the click that gave the focus has placed the cursor.
            QTimer::singleShot(0, box, [box] {
                // Focus or text can change before the queued call runs, so both are checked again.
                if (box->hasFocus() && box->text() == NewCustomerName)
                    box->selectAll();
            });
        return false;
    }
};

// The button is owned by its parent; the hint becomes the tooltip.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    return button;
}

// The edit is only named and given its field here; it has no data source until attach.
widgets::DBEdit* makeEdit(QWidget* parent, const EditDesign& design)
{
    auto* edit = new widgets::DBEdit(parent);
    edit->setObjectName(QString::fromLatin1(design.name));
    edit->setDataField(QString::fromLatin1(design.field));
    edit->setMaxLength(design.width);
    return edit;
}

// Lays out two edits per row, each after its label. For example i=0 goes to row firstRow, columns
// 0 and 1; i=1 to the same row, columns 2 and 3; i=9 to row firstRow+4, columns 2 and 3. Ten
// designs therefore fill five rows.
void addEdits(QGridLayout* grid, QWidget* parent, const EditDesign* designs, int count, int firstRow)
{
    for (int i = 0; i < count; ++i) {
        auto* edit = makeEdit(parent, designs[i]);
        auto* label = new QLabel(QString::fromLatin1(designs[i].label), parent);
        label->setBuddy(edit);
        grid->addWidget(label, firstRow + i / 2, (i % 2) * 2);
        grid->addWidget(edit, firstRow + i / 2, (i % 2) * 2 + 1);
    }
}

// The Enter key in the find box runs the find.
class EnterRunsFind : public QObject {
public:
    // Owned by its parent, so the filter goes with the box it is installed on.
    EnterRunsFind(QObject* parent, std::function<void()> find) : QObject(parent), find_(std::move(find)) {}

protected:
    // Return and keypad Enter both run the find and are consumed, so the line edit never sees
    // them. Every other event passes through.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                find_();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> find_;
};

} // namespace

// Static so that the member initialiser of customerFilterText_ can use it, so the list starts on
// every live customer.
QString CustomersPage::AllCustomers()
{
    return AllCustomersFilter;
}

// Parented to the sheet, so the page is destroyed with it.
CustomersPage::CustomersPage(QWidget* sheet, EstimatesContext context)
    : QObject(sheet), sheet_(sheet), ctx_(std::move(context))
{
    build(sheet);
}

// connectHandlers comes last because it looks up the DBEdits and uses the buttons that the panels
// create.
void CustomersPage::build(QWidget* sheet)
{
    buildNavigatePanel(sheet);
    buildAddressPanel(sheet);
    buildStatusPanel(sheet);
    buildLocatePanel(sheet);
    connectHandlers(sheet);
}

// The navigator shows five buttons. Before each action it hears which button it is, so Insert can
// be flagged; after the action, CustomerNavigatorClick runs.
void CustomersPage::buildNavigatePanel(QWidget* sheet)
{
    auto* navigate = new QGroupBox(QStringLiteral("Navigate thourgh customers"), sheet);
    navigate->setObjectName(QStringLiteral("CustomerNavigatePanel"));
    navigate->setGeometry(8, 8, 400, 56);
    auto* navigateRow = new QHBoxLayout(navigate);
    CustomerNavigator = new widgets::DBNavigator(navigate);
    CustomerNavigator->setObjectName(QStringLiteral("CustomerNavigator"));
    using widgets::NavigateButton;
    CustomerNavigator->setVisibleButtons({NavigateButton::First, NavigateButton::Prior, NavigateButton::Next,
                                          NavigateButton::Last, NavigateButton::Insert});
    const std::pair<NavigateButton, const char*> hints[] = {{NavigateButton::First, "First customer"},
                                                            {NavigateButton::Prior, "Prior customer"},
                                                            {NavigateButton::Next, "Next customer"},
                                                            {NavigateButton::Last, "Last customer"},
                                                            {NavigateButton::Insert, "Add a customer"}};
    for (const auto& [which, hint] : hints)
        if (QToolButton* b = CustomerNavigator->button(which))
            b->setToolTip(QString::fromLatin1(hint));
    CustomerNavigator->setBeforeAction([this](NavigateButton b) { return CustomerNavigatorBeforeAction(b); });
    CustomerNavigator->setOnClick([this](NavigateButton b) { CustomerNavigatorClick(b); });
    CustomerDelete = makeButton(navigate, "CustomerDelete", QStringLiteral("Remove"),
                                QStringLiteral("Remove a  customer"));
    navigateRow->addWidget(CustomerNavigator);
    navigateRow->addWidget(CustomerDelete);
    navigateRow->addStretch();
}

// The name edit fills row 0 across three columns and the main address fills rows 1 to 5. Row 6
// holds the bold heading in columns 0 to 1 and the Copy button in column 3; the alternate address
// fills rows 7 to 11.
void CustomersPage::buildAddressPanel(QWidget* sheet)
{
    auto* address = new QGroupBox(QStringLiteral("Address"), sheet);
    address->setObjectName(QStringLiteral("CustomerAddress"));
    address->setGeometry(8, 70, 820, 340);
    auto* grid = new QGridLayout(address);
    auto* nameLabel = new QLabel(QStringLiteral("Customer name"), address);
    auto* name = makeEdit(address, {"Customer name", "DBEdit1", "NAME", 80});
    // The selector is parented to the name edit, so it lives exactly as long as the edit.
    name->installEventFilter(new PlaceholderNameSelector(name));
    nameLabel->setBuddy(name);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(name, 0, 1, 1, 3);
    addEdits(grid, address, MainAddress, 10, 1);
    auto* alternate = new QLabel(QStringLiteral("Alternate address"), address);
    QFont bold = alternate->font();
    bold.setBold(true);
    alternate->setFont(bold);
    grid->addWidget(alternate, 6, 0, 1, 2);
    addEdits(grid, address, AlternateAddress, 10, 7);
    Copy = makeButton(address, "Copy", QStringLiteral("Copy to Alternate"),
                      QStringLiteral("Copy address info to alternate fields"));
    grid->addWidget(Copy, 6, 3);
}

// Three bound check boxes sit in column 0, rows 0 to 2, with the mark-all buttons and the restrict
// box beside them in column 1.
void CustomersPage::buildStatusPanel(QWidget* sheet)
{
    auto* status = new QGroupBox(sheet);
    status->setObjectName(QStringLiteral("CustomerStatusPanel"));
    status->setGeometry(8, 416, 520, 110);
    auto* statusGrid = new QGridLayout(status);
    const std::tuple<const char*, const char*, const char*> boxes[] = {
        {"DBCheckBox1", "S1", "Customer is inactive"},
        {"DBCheckBox2", "S3", "Customer is known to QuickBooks"},
        {"UseAlt", "USEALT", "Use alternate address"}};
    int row = 0;
    for (const auto& [objectName, field, caption] : boxes) {
        auto* box = new widgets::DBCheckBox(QString::fromLatin1(caption), status);
        box->setObjectName(QString::fromLatin1(objectName));
        box->setDataField(QString::fromLatin1(field));
        statusGrid->addWidget(box, row++, 0);
        // clicked, not toggled: a record loaded into the box changes its state by code, which must
        // not count as the user's change.
        connect(box, &QCheckBox::clicked, this, widgets::guarded([this] { noteTyped(); }));
    }
    MarkAllActive = makeButton(status, "MarkAllActive", QStringLiteral("Mark all active"),
                               QStringLiteral("Set all customers to be active"));
    MarkAllInactive = makeButton(status, "MarkAllInactive", QStringLiteral("Mark all inactive"),
                                 QStringLiteral("Set all customers inactive"));
    // Not bound to a field; its toggled signal is connected in connectHandlers.
    RestrictCustomer = new QCheckBox(QStringLiteral("Restrict to active customers"), status);
    RestrictCustomer->setObjectName(QStringLiteral("RestrictCustomer"));
    statusGrid->addWidget(MarkAllActive, 0, 1);
    statusGrid->addWidget(MarkAllInactive, 1, 1);
    statusGrid->addWidget(RestrictCustomer, 2, 1);
}

void CustomersPage::buildLocatePanel(QWidget* sheet)
{
    auto* locate = new QGroupBox(QStringLiteral("Locate customer name"), sheet);
    locate->setObjectName(QStringLiteral("LocateCustomerPanel"));
    locate->setGeometry(536, 416, 292, 60);
    auto* locateRow = new QHBoxLayout(locate);
    CustName = new QLineEdit(locate);
    CustName->setObjectName(QStringLiteral("CustName"));
    CustName->setToolTip(QStringLiteral("Enter full or partial customer name"));
    LocateCustName =
        makeButton(locate, "LocateCustName", QStringLiteral("Find"), QStringLiteral("Search for customers"));
    ClearCust =
        makeButton(locate, "ClearCust", QStringLiteral("Undo"), QStringLiteral("Display all customers"));
    locateRow->addWidget(CustName, 1);
    locateRow->addWidget(LocateCustName);
    locateRow->addWidget(ClearCust);
    // The filter is parented to CustName and calls back into this page.
    CustName->installEventFilter(new EnterRunsFind(CustName, [this] { LocateCustNameClick(); }));
}

// Each handler is wrapped in widgets::guarded before it is connected.
void CustomersPage::connectHandlers(QWidget* sheet)
{
    for (auto* edit : sheet->findChildren<widgets::DBEdit*>())
        // Only what the user types is a change of this installation; a record loaded into the edits
        // is not.
        connect(edit, &QLineEdit::textEdited, this, widgets::guarded([this] { noteTyped(); }));
    connect(CustomerDelete, &QPushButton::clicked, this, widgets::guarded([this] { CustomerDeleteClick(); }));
    connect(Copy, &QPushButton::clicked, this, widgets::guarded([this] { CopyClick(); }));
    connect(MarkAllActive, &QPushButton::clicked, this, widgets::guarded([this] { MarkAllActiveClick(); }));
    connect(MarkAllInactive, &QPushButton::clicked, this,
            widgets::guarded([this] { MarkAllInactiveClick(); }));
    // Ticking from code runs the handler as a click does (start-up, mark all, find, undo).
    connect(RestrictCustomer, &QCheckBox::toggled, this,
            widgets::guarded([this] { RestrictCustomerClick(); }));
    connect(LocateCustName, &QPushButton::clicked, this, widgets::guarded([this] { LocateCustNameClick(); }));
    connect(ClearCust, &QPushButton::clicked, this, widgets::guarded([this] { ClearCustClick(); }));
}

// Stores both pointers before the null test, so passing null data makes ready() false for every
// later handler.
void CustomersPage::attach(data::TEstimateData* data, data::ChangeTracking* changes)
{
    ctx_.Data = data;
    ctx_.Changes = changes;
    if (!ctx_.Data)
        return;
    // Every DBEdit and DBCheckBox under the sheet is bound to CompanySource, along with the
    // navigator.
    dataset::DataSource* source = &ctx_.Data->CompanySource;
    for (auto* edit : sheet_->findChildren<widgets::DBEdit*>())
        edit->setDataSource(source);
    for (auto* box : sheet_->findChildren<widgets::DBCheckBox*>())
        box->setDataSource(source);
    CustomerNavigator->setDataSource(source);
    // A customer's estimates and bids are built from the customer's records alone, found through the
    // CID tag, instead of a pass over every estimate and bid; any other filter reads every record.
    for (TableComponent* view : {&ctx_.Data->ProjectsTable, &ctx_.Data->BidTable})
        view->setRecordSource([this, view] {
            // With no State, cid is 0 and every filter reads all live records.
            const RecordId cid = ctx_.State ? ctx_.State->FilteredCustomerId : 0;
            const QString& filter = view->filter();
            // Only an exact match counts. For cid 7, the estimate view filtered on "(NOT DELETEDX)
            // AND (CID = 7)" takes the tag path; any other text, or a filter for another customer,
            // does not. Each view is tested against all three texts.
            const bool customers = cid != 0 && (filter == CustomerEstimateFilter(cid) ||
                                                filter == CustomerBidFilter(cid, false) ||
                                                filter == CustomerBidFilter(cid, true));
            std::optional<std::vector<int>> records;
            if (customers)
                records = CustomerRecords(*view, cid);
            // A file without a CID tag returns nullopt, which also falls back to the live records.
            return records ? std::move(*records) : view->engineTable().liveRecords();
        });
}

// RestrictCustomer is a QPointer, so it may already be gone. toggled, and with it
// RestrictCustomerClick, fires only when the box was ticked.
void CustomersPage::uncheckRestrict()
{
    if (RestrictCustomer)
        RestrictCustomer->setChecked(false);
}

// Every handler checks this first; both are supplied by attach or the context.
bool CustomersPage::ready() const
{
    return ctx_.State && ctx_.Data;
}

// The change is recorded against the current customer's CID, and only when change tracking is
// attached.
void CustomersPage::noteTyped()
{
    if (ready() && ctx_.Changes && ctx_.Data->CompanyTable.hasRecord())
        ctx_.Changes->NoteCustomerChanged(ctx_.Data->CompanyTable.integer(QStringLiteral("CID")));
}

// Points the bid and estimate views at the current customer.
void CustomersPage::ApplyCustomerFilters()
{
    if (!ready())
        return;
    data::MainState& state = *ctx_.State;
    data::TEstimateData& d = *ctx_.Data;
    // Returns early unless the database is open and the bid, customer and estimate views are all
    // open.
    if (!state.DatabaseOpen || !d.BidTable.isOpen() || !d.CompanyTable.isOpen() || !d.ProjectsTable.isOpen())
        return;
    // Returns when there is no current customer or when the views already follow it, so moving
    // within the same customer rebuilds nothing.
    const RecordId cid = d.CompanyTable.hasRecord() ? d.CompanyTable.integer(QStringLiteral("CID")) : 0;
    if (cid == 0 || cid == state.FilteredCustomerId)
        return;
    // Set before the filters so that the record source installed by attach, run during refresh,
    // already compares against this cid.
    state.FilteredCustomerId = cid;
    // Approved bids only when the callback exists and returns true.
    const bool approved = ctx_.ApprovedBidsOnly && ctx_.ApprovedBidsOnly();
    // BusyGuard is true for this scope and restored to its earlier value on return.
    const QScopedValueRollback busy(state.BusyGuard, true);
    const std::pair<TableComponent*, QString> views[] = {{&d.BidTable, CustomerBidFilter(cid, approved)},
                                                         {&d.ProjectsTable, CustomerEstimateFilter(cid)}};
    for (const auto& [view, text] : views) {
        // Setting the text while the filter is on rebuilds the view once; off and on would build the
        // whole unfiltered table in between.
        view->setFilter(text);
        view->setFiltered(true);
        view->refresh();
    }
}

// Applies customerFilterText_ to the customer list and keeps the same customer current when the
// list still shows it.
void CustomersPage::ApplyCustomerFilter()
{
    if (!ready() || !ctx_.Data->CompanyTable.isOpen())
        return;
    data::MainState& state = *ctx_.State;
    TableComponent& customers = ctx_.Data->CompanyTable;
    const RecordId current = customers.hasRecord() ? customers.integer(QStringLiteral("CID")) : 0;
    {
        // The guard covers only the filtering; the locate below runs after BusyGuard is restored.
        const QScopedValueRollback busy(state.BusyGuard, true);
        // The same filter again only needs a refresh, which keeps the current customer.
        if (customers.filtered() && customers.filter() == customerFilterText_) {
            customers.refresh();
        } else {
            customers.setFilter(customerFilterText_);
            customers.setFiltered(true);
            customers.refresh();
        }
    }
    // A new filter starts the list at its top; the customer the user was on stays current while the
    // list still shows it.
    if (current != 0 && customers.hasRecord() && customers.integer(QStringLiteral("CID")) != current)
        customers.locate(QStringLiteral("CID"), current);
}

// Does nothing unless counting is requested, tracking is on and the Customers page is the active
// one.
void CustomersPage::CountCustomers(bool counting)
{
    if (!ready() || !ctx_.State->TrackingOn || !counting)
        return;
    if (!ctx_.ActivePage || ctx_.ActivePage() != data::MainPage::Customers)
        return;
    CustomerCounts counts;
    // CompanyTable2 is used because its count must not follow the list's filter. When it is not
    // open, both counts stay 0 and the status still shows them.
    TableComponent& all = ctx_.Data->CompanyTable2;
    if (all.isOpen()) {
        const QScopedValueRollback busy(ctx_.State->BusyGuard, true);
        // However the tab is entered (a click on it, the focus coming to it), a large customer file is
        // counted on another thread while the window paints, never record by record on this one.
        const widgets::PaintingReadsAside readsAside;
        // Refreshed first, so records written since the last count are included.
        all.refresh();
        counts = CountCustomerRecords(all);
    }
    // Slot 0 gets the total and slot 1 the active count, overwriting any find message.
    ctx_.status(0, QString::number(counts.total) + QStringLiteral(" total customers"));
    ctx_.status(1, QString::number(counts.active) + QStringLiteral(" active customers"));
}

void CustomersPage::CustomersEnter()
{
    CountCustomers(true);
}

// Refreshes the list on leaving the tab, but only once start-up is done.
void CustomersPage::CustomersExit()
{
    if (ready() && ctx_.State->StartupDone && ctx_.Data->CompanyTable.isOpen())
        ctx_.Data->CompanyTable.refresh();
}

// Shared by both mark-all buttons; inactive says which way every customer is set.
void CustomersPage::markAll(bool inactive)
{
    if (!ready())
        return;
    widgets::BusyCursor hourglass;
    data::TEstimateData& d = *ctx_.Data;
    if (d.CompanyTable.isOpen())
        d.CompanyTable.refresh();
    // Unticking the restrict box can re-filter the list through its handler before the marks are
    // written.
    uncheckRestrict();
    data::MainState& state = *ctx_.State;
    {
        const QScopedValueRollback busy(state.BusyGuard, true);
        if (d.CompanyTable2.isOpen()) {
            d.CompanyTable2.refresh();
            // The lambda is called once per record, so each write gets a fresh stamp; state is
            // captured by reference.
            MarkAllCustomers(d.CompanyTable2, inactive,
                             [&state] { return data::CurrentUpdateStamp(state.NoDaylightSaving); });
            // CompanyTable2 is refreshed after the writes, and CompanyTable after it, so both
            // views show the new marks before the recount.
            d.CompanyTable2.refresh();
        }
        if (d.CompanyTable.isOpen())
            d.CompanyTable.refresh();
    }
    CountCustomers(true);
}

void CustomersPage::MarkAllActiveClick()
{
    markAll(false);
}

void CustomersPage::MarkAllInactiveClick()
{
    markAll(true);
}

// Ignored until start-up is done; each later toggle rebuilds the customer list.
void CustomersPage::RestrictCustomerClick()
{
    if (!ready() || !ctx_.State->StartupDone)
        return;
    // A missing box counts as unticked, giving the all-customers filter.
    customerFilterText_ = CustomerListFilter(RestrictCustomer && RestrictCustomer->isChecked());
    ApplyCustomerFilter();
}

// Always returns true, so the navigator's action always goes ahead. Insert only flags that a new
// customer row is coming.
bool CustomersPage::CustomerNavigatorBeforeAction(widgets::NavigateButton button)
{
    if (ready() && button == widgets::NavigateButton::Insert)
        ctx_.State->NewRowExpected[RecordKind::Customers] = true;
    return true;
}

// Any button other than Insert has moved the customer. The bid and estimate filters follow, and
// both customer views are refreshed.
void CustomersPage::CustomerNavigatorClick(widgets::NavigateButton button)
{
    if (!ready())
        return;
    data::MainState& state = *ctx_.State;
    data::TEstimateData& d = *ctx_.Data;
    if (button != widgets::NavigateButton::Insert) {
        ApplyCustomerFilters();
        for (TableComponent* table : {&d.CompanyTable, &d.CompanyTable2})
            if (table->isOpen())
                table->refresh();
        return;
    }
    // Continues only if Insert really put the view into insert state.
    if (d.CompanyTable.state() != TableComponent::State::Insert)
        return;
    // The unfiltered view is preferred for picking the id, with the list view as a fallback.
    TableComponent& ids = d.CompanyTable2.isOpen() ? d.CompanyTable2 : d.CompanyTable;
    // NewUniqueId is given the file's record count and a test of whether a candidate CID already
    // exists as a key in the file.
    const RecordId cid = state.Ids.NewUniqueId(ids.engineTable().recordCount(), [&ids](RecordId candidate) {
        return ids.keyExistsInFile(QStringLiteral("CID"), candidate);
    });
    FillNewCustomer(d.CompanyTable, cid, data::CurrentUpdateStamp(state.NoDaylightSaving),
                    state.OrganizationId);
    // The new customer reaches the file with the first value typed into it; Esc, or leaving it as it
    // is, leaves nothing behind.
    d.CompanyTable.keepAsStartingValues();
    // The counts change only once the new row is stored, so the recount waits for that.
    d.CompanyTable.whenNewRowStored([this] { CountCustomers(true); });
    // The customer's bids and estimates: none yet.
    ApplyCustomerFilters();
    // The new customer's name is typed at once: it replaces "New customer".
    if (auto* name = sheet_->findChild<widgets::DBEdit*>(QStringLiteral("DBEdit1"))) {
        // Focus first: selectAll then selects the whole placeholder name, so the first key typed
        // replaces it.
        name->setFocus(Qt::OtherFocusReason);
        name->selectAll();
    }
}

void CustomersPage::CustomerDeleteClick()
{
    // A new customer nothing was typed into is no record yet: it goes when it is left.
    if (!ready() || !ctx_.Data->CompanyTable.hasRecord() || ctx_.Data->CompanyTable.holdsOnlyStartingValues())
        return;
    data::TEstimateData& d = *ctx_.Data;
    const RecordId cid = d.CompanyTable.integer(QStringLiteral("CID"));
    // Uses ProjectsTable2, an estimate view that is not the customer-filtered one, to test whether
    // the customer still has live estimates.
    if (HasLiveEstimates(d.ProjectsTable2, cid)) {
        widgets::showMessage(
            QStringLiteral("A customer cannot be removed until all related estimates are removed"),
            QStringLiteral("Note"), widgets::MessageIcon::Error);
        return;
    }
    // The customer is soft-deleted, the list refreshed and the counts taken again.
    SoftDeleteCurrent(d.CompanyTable, data::CurrentUpdateStamp(ctx_.State->NoDaylightSaving));
    d.CompanyTable.refresh();
    CountCustomers(true);
}

// Refreshes before the record test, so the copy works on the record as it is now stored.
void CustomersPage::CopyClick()
{
    if (!ready() || !ctx_.Data->CompanyTable.isOpen())
        return;
    TableComponent& customers = ctx_.Data->CompanyTable;
    customers.refresh();
    if (!customers.hasRecord())
        return;
    // The call posts the record itself; the refresh after it shows the copied fields.
    CopyAddressToAlternate(customers, data::CurrentUpdateStamp(ctx_.State->NoDaylightSaving));
    customers.refresh();
}

// Phrases shorter than two characters after trimming are ignored without touching the list or the
// status.
void CustomersPage::LocateCustNameClick()
{
    if (!ready())
        return;
    const QString phrase = CustName->text().trimmed();
    if (phrase.size() < 2)
        return;
    // The filter text in force before the find, kept so a find with no match leaves the list as it
    // was.
    const QString kept = customerFilterText_;
    uncheckRestrict();
    // Stays at count 0 when CompanyTable2 is not open, which reports no match.
    CustomerFind found;
    if (ctx_.Data->CompanyTable2.isOpen()) {
        ctx_.Data->CompanyTable2.refresh();
        found = FindCustomersByName(ctx_.Data->CompanyTable2, phrase);
    }
    // For example, a phrase matching three names switches to found.filter and shows "3 matching
    // customer names found"; no match restores kept.
    customerFilterText_ = found.count == 0 ? kept : found.filter;
    // The list is filtered first: its refresh shows the customer counts, which the find's answer
    // replaces.
    ApplyCustomerFilter();
    ctx_.status(0, found.count == 0
                       ? QStringLiteral("No matching customer names found")
                       : QString::number(found.count) + QStringLiteral(" matching customer names found"));
    // Clears the active-count slot so only the find's answer remains.
    ctx_.status(1, QString());
}

// Empties the find box, unticks the restrict box and shows every live customer, then replaces the
// find's message with the counts.
void CustomersPage::ClearCustClick()
{
    CustName->clear();
    uncheckRestrict();
    customerFilterText_ = AllCustomers();
    ApplyCustomerFilter();
    CountCustomers(true);
}

} // namespace costrel::estimates
