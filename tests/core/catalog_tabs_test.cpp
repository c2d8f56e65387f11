// The catalog tabs inside the main window: keys, typed cells, hints, refusals and the hours dialog.
#include "catalog/catalog_page.h"
#include "catalog/hours_edit.h"
#include "core/keyboard_hook.h"
#include "core/main_screen.h"
#include "data/change_tracking.h"
#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "platform/dbf/table.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/grid_cell_delegate.h"
#include "platform/widgets/radio_group.h"
#include "support/message_recorder.h"
#include "support/shots_folder.h"
#include "support/temp_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace costrel::core {
namespace {

using data::RecordKind;
using dataset::TableComponent;

// Fixture that gives each test a fresh data database in its own temporary folder, attached to a
// main screen marked as open and past its startup, with every message box shown recorded in boxes
// instead of waiting for a click.
class CatalogTabs : public ::testing::Test {
protected:
    // The constructor body runs after every member is built, so the folder, data and screen
    // already exist here; the database files are created before the data is pointed at the folder
    // and before any table is opened on them.
    CatalogTabs()
    {
        // A fixed US English locale, so that the number and money texts the tests type ("55.5")
        // and expect ("$55.5000") read the same on any machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        data::createDataDatabase(folder.path());
        data.CostrelDatabase.setFolder(folder.path());
        screen.AttachData(&data);
        screen.State.DatabaseOpen = true;
        screen.State.StartupDone = true;
        screen.State.VendorFieldName = "Vendor";
        // Only the parts, labor and rates tables are opened, each through both of its handles;
        // tests that need the customer or estimate tables open them themselves.
        for (TableComponent* t : {&data.PartsTable, &data.PartsTable3, &data.LaborTable, &data.LaborTable3,
                                  &data.RatesTable, &data.RatesTable2})
            t->open();
    }

    // The screen's catalog page, dereferenced without a check.
    catalog::CatalogPage& page() { return *screen.Catalog; }

    // Appends count parts through the second handle: PARTID 1000+i, RN i, code "P-i", vendor
    // "Acme" for odd i and "Bolt & Co" for even i. For addParts(2) that is 1001 "P-1" Acme, then
    // 1002 "P-2" Bolt & Co.
    void addParts(int count)
    {
        for (int i = 1; i <= count; ++i) {
            data.PartsTable3.append();
            data.PartsTable3.setInteger("PARTID", 1000 + i);
            data.PartsTable3.setInteger("RN", i);
            data.PartsTable3.setText("CODE", QStringLiteral("P-%1").arg(i));
            data.PartsTable3.setText("VENDOR", i % 2 ? "Acme" : "Bolt & Co");
            data.PartsTable3.post();
        }
        // The grid's handle is refreshed to see the appended parts and put on the first, which the
        // tests take to be part 1001 on row 0.
        data.PartsTable.refresh();
        data.PartsTable.first();
    }

    // Parts whose descriptions run in another order than the file's ("Part 00000" to the last),
    // some megabytes of them.
    void writeLargePartsList(int count)
    {
        // Both handles are closed because the file is opened exclusively below, and reopened at
        // the end so the grid reads what was written.
        data.PartsTable.close();
        data.PartsTable3.close();
        {
            dbf::Table parts;
            parts.open(folder.path(), QStringLiteral("parts.DBF"), dbf::OpenMode::Exclusive);
            // The appends are batched and flushed once before the table goes out of scope.
            parts.beginBatch();
            for (int i = 1; i <= count; ++i) {
                parts.clearBuffer();
                parts.setInteger("PARTID", 1000 + i);
                parts.setInteger("RN", i);
                parts.setText("CODE", QStringLiteral("P-%1").arg(i));
                // 7919 shares no factor with 15000, so (i*7919) % count gives each number from 0
                // to 14999 once: i = 1 writes "Part 07919", and the last record, i = 15000, writes
                // "Part 00000", which a sort by description puts first.
                parts.setText("DESC",
                              QStringLiteral("Part %1").arg((i * 7919) % count, 5, 10, QLatin1Char('0')));
                parts.append();
            }
            parts.flush();
        }
        data.PartsTable.open();
        data.PartsTable3.open();
    }

    // Finds the "Description" radio button by its caption and clicks it with the mouse, so the
    // group reacts as it does to a user; the ASSERT ends only this helper, not the calling test.
    void clickSortByDescription()
    {
        QRadioButton* byDescription = nullptr;
        for (QRadioButton* item : screen.PartsSortBy->findChildren<QRadioButton*>())
            if (item->text() == QLatin1String("Description"))
                byDescription = item;
        ASSERT_NE(byDescription, nullptr);
        QTest::mouseClick(byDescription, Qt::LeftButton);
    }

    // Clicks the middle of the sheet's tab in the bar, then lets queued events run so the switch
    // has finished before the test checks.
    void clickTab(QWidget* sheet)
    {
        QTabBar* bar = screen.TabControl->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(screen.TabControl->indexOf(sheet)).center());
        QApplication::processEvents();
    }

    // The whole-file reads of a list's rows (the order of a tag, the live records), each noted with
    // whether the window's thread made it.
    class FileReads {
    public:
        FileReads()
        {
            dbf::setMaintenanceStepHook([this](std::string_view step) {
                // Only the two read steps are counted; every other maintenance step is ignored.
                if (step != "order read" && step != "live records read")
                    return;
                // The hook can be called from a reading thread as well as the window's thread, so
                // every access to the list goes through the lock.
                const std::lock_guard hold(lock_);
                onWindowThread_.push_back(QThread::currentThread() == qApp->thread());
            });
        }
        // The hook is removed so no later test calls into a destroyed object.
        ~FileReads() { dbf::setMaintenanceStepHook(nullptr); }
        long onWindowThread() const
        {
            const std::lock_guard hold(lock_);
            return std::count(onWindowThread_.begin(), onWindowThread_.end(), true);
        }
        long all() const
        {
            const std::lock_guard hold(lock_);
            return long(onWindowThread_.size());
        }

    private:
        mutable std::mutex lock_;
        std::vector<bool> onWindowThread_;
    };

    // Linear search of the grid model's columns by field name; -1 when the grid has no such field.
    int column(widgets::DBGrid* grid, const char* field)
    {
        const auto& columns = grid->gridModel().columns();
        for (int c = 0; c < static_cast<int>(columns.size()); ++c)
            if (columns[static_cast<size_t>(c)].field == QLatin1String(field))
                return c;
        return -1;
    }

    // Members are destroyed in reverse order: the recorder first, then the screen, then the data
    // it is attached to, and the folder with its files last.
    test::TempFolder folder;
    data::TEstimateData data;
    TMainScreen screen;
    test::MessageRecorder boxes;
};

// Key_Insert is sent straight to the focused parts grid while the keyboard hook is installed, and
// the new part must take the chosen "Per meter" basis: TYPE 3, metric lengths and type string
// "cw".
TEST_F(CatalogTabs, InsertOnThePartsGridAddsAPartOfTheChosenBasis)
{
    screen.TabControl->setCurrentWidget(screen.Materials);
    page().TypeSelection->setItemIndex(3); // "Per meter"
    KeyboardHook hook(screen);
    hook.install();
    screen.show();
    QApplication::processEvents();
    screen.PartsGrid->setFocus();
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(screen.PartsGrid, &insert);
    hook.remove();
    // The new part is written with the code typed into it.
    EXPECT_EQ(data.PartsTable.recordCount(), 0);
    // The current row is the inserted one, into which the code is typed.
    const int row = data.PartsTable.currentRow();
    ASSERT_TRUE(screen.PartsGrid->gridModel().setCellText(row, column(screen.PartsGrid, "CODE"), "M-1"));
    data.PartsTable.postChanges();

    ASSERT_EQ(data.PartsTable.recordCount(), 1);
    EXPECT_FALSE(screen.State.BusyGuard);
    EXPECT_EQ(data.PartsTable.integer("TYPE"), 3);
    EXPECT_EQ(data.PartsTable.integer("LENTYPE"), 1);
    EXPECT_TRUE(data.PartsTable.boolean("METRIC"));
    EXPECT_EQ(data.PartsTable.text("TYPESTR"), "cw");
    EXPECT_EQ(screen.State.CurrentIds[RecordKind::Parts], data.PartsTable.integer("PARTID"));
}

// With the list sorted (index 1), the navigator's Insert goes back to the unsorted order (index 0)
// and adds after the 3 parts, so the new part gets RN 4 and record number 4.
TEST_F(CatalogTabs, TheNavigatorsInsertAddsAtTheEndOfTheUnsortedList)
{
    addParts(3);
    screen.TabControl->setCurrentWidget(screen.Materials);
    screen.PartsSortBy->setItemIndex(1);
    page().PartsNavigator->click(widgets::NavigateButton::Insert);
    EXPECT_EQ(screen.PartsSortBy->itemIndex(), 0);
    // A code typed into the new row stores it.
    const int row = data.PartsTable.currentRow();
    ASSERT_TRUE(screen.PartsGrid->gridModel().setCellText(row, column(screen.PartsGrid, "CODE"), "P-4"));
    data.PartsTable.postChanges();
    EXPECT_EQ(data.PartsTable.recordCount(), 4);
    EXPECT_EQ(data.PartsTable.integer("RN"), 4);
    EXPECT_EQ(data.PartsTable.recNo(), 4);
    // With a part above the new one, moving it up is offered.
    EXPECT_TRUE(page().MovePartsUp->isEnabled());
}

// On a parts list of some megabytes, the first sort by "Description" and the first "+" (which goes back
// to the unsorted list of every part) read the parts file on another thread while the window paints:
// the window's thread reads no whole file, and the list shows what a fresh read of the file gives.
TEST_F(CatalogTabs, OnALargePartsListTheFirstSortAndThePlusReadTheFileAside)
{
    // 15000 parts with their descriptions make a file of some megabytes.
    constexpr int count = 15000;
    writeLargePartsList(count);
    screen.show();
    screen.TabControl->setCurrentWidget(screen.Materials);
    QApplication::processEvents();

    // Built after the window is shown, so only the reads of the sort and the "+" below are
    // counted.
    const FileReads reads;
    clickSortByDescription();
    // No read on the window's thread, but at least one somewhere, so the order was read on another
    // thread.
    EXPECT_EQ(reads.onWindowThread(), 0);
    EXPECT_GT(reads.all(), 0) << "the description order was not read";
    data.PartsTable.first();
    // The first part in description order is the file's last record.
    EXPECT_EQ(data.PartsTable.text("DESC"), "Part 00000");

    QTest::mouseClick(page().PartsNavigator->button(widgets::NavigateButton::Insert), Qt::LeftButton);
    EXPECT_EQ(reads.onWindowThread(), 0);
    EXPECT_EQ(screen.PartsSortBy->itemIndex(), 0);
    // Rows 0 to 14999 hold the parts, so the new row's index equals count.
    EXPECT_EQ(data.PartsTable.currentRow(), count); // the new row, after every part
    // Escape drops the new row, and no message may come of it.
    QTest::keyClick(screen.PartsGrid, Qt::Key_Escape);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("|").toStdString();

    // Nothing was stored: a fresh handle finds the parts as written.
    dbf::Table fresh;
    // A separate handle reads the file as stored, independent of the screen's handles.
    fresh.open(folder.path(), QStringLiteral("parts.DBF"));
    EXPECT_EQ(fresh.recordCount(), count);
}

// After the parts are sorted by "Description", a switch to the Customers tab shows the customers'
// counts and works out no list of the parts again; back on the Parts tab the list is still in
// description order on the part the user was on.
TEST_F(CatalogTabs, TheTabsSwitchedToAfterASortByDescriptionLeaveTheSortedPartsAlone)
{
    // Same large parts file as above, plus 400 customers for the Customers tab.
    constexpr int count = 15000;
    writeLargePartsList(count);
    data.CompanyTable.open();
    data.CompanyTable2.open();
    // Enough customers that their file is counted on another thread; every third one inactive.
    for (int cid = 1; cid <= 400; ++cid) {
        data.CompanyTable2.append();
        data.CompanyTable2.setInteger("CID", cid);
        data.CompanyTable2.setText("NAME", QStringLiteral("Customer %1").arg(cid));
        // S1 is set for every third customer, 133 of the 400 (3, 6, ..., 399), leaving the 267
        // active ones the status bar must count.
        data.CompanyTable2.setBoolean("S1", cid % 3 == 0);
        data.CompanyTable2.post();
    }
    screen.State.TrackingOn = true;
    screen.show();
    clickTab(screen.Materials);
    clickSortByDescription();
    // A part in the middle of the description order, to see that the position survives the tab
    // switches.
    ASSERT_TRUE(data.PartsTable.locate("DESC", QStringLiteral("Part 00100")));
    const std::int64_t part = data.PartsTable.integer("PARTID");

    // Built after the sort, so only reads caused by the tab switches are counted.
    const FileReads reads;
    clickTab(screen.Customers);
    EXPECT_EQ(screen.statusText(0), "400 total customers");
    EXPECT_EQ(screen.statusText(1), "267 active customers");
    // Visits every other tab and ends on the parts tab again.
    for (QWidget* sheet : {screen.Estimate, screen.LaborRates, screen.BidContents, screen.Materials})
        clickTab(sheet);
    // Zero on any thread: no tab switch, not even back to the parts, reads a list whole again.
    EXPECT_EQ(reads.all(), 0) << "a list was read whole again";

    // Item 4 of the sort group is the "Description" order clicked above.
    EXPECT_EQ(screen.PartsSortBy->itemIndex(), 4);
    EXPECT_EQ(data.PartsTable.integer("PARTID"), part);
    EXPECT_EQ(data.PartsTable.text("DESC"), "Part 00100");
    widgets::DataGridModel& model = screen.PartsGrid->gridModel();
    const int desc = column(screen.PartsGrid, "DESC");
    ASSERT_EQ(model.rowCount(), count);
    // In description order row r shows "Part r" padded to five digits, so rows 0, 1 and the last
    // are checked against 00000, 00001 and 14999.
    for (const auto& [row, text] :
         {std::pair{0, "Part 00000"}, std::pair{1, "Part 00001"}, std::pair{count - 1, "Part 14999"}})
        EXPECT_EQ(model.index(row, desc).data().toString(), text) << row;
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("|").toStdString();
}

// A lower-case code typed into a cell is stored upper-case and its part noted in the change list
// while tracking is on.
TEST_F(CatalogTabs, ATypedLowerCaseCodeIsStoredUpperCaseAndNoted)
{
    addParts(2);
    screen.TabControl->setCurrentWidget(screen.Materials);
    screen.State.TrackingOn = true;
    // The current part id is the first row's, the part whose code is typed.
    screen.State.CurrentIds[RecordKind::Parts] = 1001;
    widgets::DataGridModel& model = screen.PartsGrid->gridModel();
    ASSERT_TRUE(model.setCellText(0, column(screen.PartsGrid, "CODE"), "steel-04"));
    // The second handle is refreshed so it reads the stored record, not its own buffer.
    data.PartsTable3.refresh();
    ASSERT_TRUE(data.PartsTable3.locate("PARTID", 1001));
    EXPECT_EQ(data.PartsTable3.text("CODE"), "STEEL-04");
    EXPECT_EQ(screen.State.ChangeLists[RecordKind::Parts], QList<std::int64_t>{1001});
    EXPECT_FALSE(screen.State.BusyGuard);
}

// A typed description stays in the grid handle's edit buffer until the row is left: the stored
// record is still blank after typing and carries the text only after next().
TEST_F(CatalogTabs, ATypedValuePostsWhenTheRowIsLeft)
{
    addParts(2);
    screen.TabControl->setCurrentWidget(screen.Materials);
    screen.State.TrackingOn = true;
    widgets::DataGridModel& model = screen.PartsGrid->gridModel();
    const int desc = column(screen.PartsGrid, "DESC");
    ASSERT_TRUE(model.setCellText(0, desc, "Copper pipe"));
    EXPECT_TRUE(data.PartsTable.isEditing());
    data.PartsTable3.refresh();
    ASSERT_TRUE(data.PartsTable3.locate("PARTID", 1001));
    EXPECT_EQ(data.PartsTable3.text("DESC"), "");
    data.PartsTable.next();
    data.PartsTable3.refresh();
    ASSERT_TRUE(data.PartsTable3.locate("PARTID", 1001));
    EXPECT_EQ(data.PartsTable3.text("DESC"), "Copper pipe");
    EXPECT_EQ(screen.State.ChangeLists[RecordKind::Parts], QList<std::int64_t>{1001});

    // Text that is no number is refused with a message, and nothing is set.
    EXPECT_FALSE(model.setCellText(1, column(screen.PartsGrid, "PRICE"), "12,x"));
    // Exactly one box, captioned "Error", and the row is left unmodified.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, "Error");
    EXPECT_FALSE(data.PartsTable.modified());
    // The calculated cost basis column is never editable.
    EXPECT_FALSE(model.flags(model.index(0, column(screen.PartsGrid, "cBasis"))) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, desc)) & Qt::ItemIsEditable);
}

// The vendor column's delegate gives an editable combo box of the distinct vendors, sorted, and
// other columns a plain line edit.
TEST_F(CatalogTabs, TheVendorColumnEditsWithADropDownOfTheVendors)
{
    addParts(3);
    // Three parts give two distinct vendors, "Acme" (parts 1 and 3) and "Bolt & Co" (part 2).
    page().FillVendorPickLists();
    const int vendor = column(screen.PartsGrid, "VENDOR");
    QAbstractItemDelegate* delegate = screen.PartsGrid->itemDelegateForColumn(vendor);
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    // The editor is made directly from the delegate, not by a view, so the test deletes it itself.
    QWidget* editor = delegate->createEditor(screen.PartsGrid->viewport(), option,
                                             screen.PartsGrid->gridModel().index(0, vendor));
    auto* combo = qobject_cast<QComboBox*>(editor);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Acme");
    EXPECT_EQ(combo->itemText(1), "Bolt & Co");
    delete editor;
    // Other columns get a line edit limited to the field's width.
    QWidget* code =
        delegate->createEditor(screen.PartsGrid->viewport(), option,
                               screen.PartsGrid->gridModel().index(0, column(screen.PartsGrid, "CODE")));
    ASSERT_NE(qobject_cast<QLineEdit*>(code), nullptr);
    // 20 is the width of the CODE field.
    EXPECT_EQ(qobject_cast<QLineEdit*>(code)->maxLength(), 20);
    delete code;
}

// The hint for a clicked price cell follows the help level: level 0 adds the double-click line,
// level 1 gives the plain hint, and level 2 leaves the tooltip as it was.
TEST_F(CatalogTabs, GridHintsByHelpLevel)
{
    addParts(1);
    const int price = column(screen.PartsGrid, "PRICE");
    const struct {
        int level;
        QString hint;
    } cases[] = {
        {0, "Type-in the unit price for this item\n\nDouble-click to put this item into the estimate"},
        {1, "Type-in the unit price for this item"},
        {2, "Type-in the unit price for this item"}, // level 2 keeps what the grid had
    };
    // The cases run in order, so the level 2 case sees the hint the level 1 case left.
    for (const auto& c : cases) {
        screen.State.HelpLevel = c.level;
        page().PartsGridCellClick(price);
        EXPECT_EQ(screen.PartsGrid->toolTip(), c.hint) << c.level;
    }
    screen.State.HelpLevel = 0;
    // At level 0 the vendor cell of the labor items grid adds its own double-click line.
    page().LaborItemGridCellClick(column(screen.LaborItemGrid, "SUBC"));
    EXPECT_EQ(screen.LaborItemGrid->toolTip(), "Type-in new or left-click and pick a Vendor from pull-down "
                                               "list\n\nDouble-click to put labor item into the estimate");
    page().PartsGridTitleClick();
    EXPECT_EQ(screen.PartsGrid->toolTip(), "Select an item then double-click to put into the estimate");
    // Picking a basis sets the group's tooltip to end with the reminder to pick a basis before
    // adding a part.
    page().TypeSelection->setItemIndex(1);
    EXPECT_TRUE(page().TypeSelection->toolTip().endsWith(
        "Select a cost basis before adding a new part / material item"));
}

// The radio button of a group's item.
QAbstractButton* choice(widgets::RadioGroup* group, const QString& item)
{
    // Returns the first button whose caption equals item; when none does, a failure is recorded
    // and nullptr returned.
    for (QAbstractButton* button : group->findChildren<QAbstractButton*>())
        if (button->text() == item)
            return button;
    ADD_FAILURE() << "no item " << item.toStdString();
    return nullptr;
}

// Clicks an item of a group on its round indicator, as the user does (a radio button takes clicks
// on its indicator and caption only, not on the empty rest of its width).
void clickChoice(widgets::RadioGroup* group, const QString& item)
{
    QAbstractButton* button = choice(group, item);
    // x = 6 at half the height lands on the round indicator.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

TEST_F(CatalogTabs, TheSortGroupsTellWhatTheyChange)
{
    EXPECT_EQ(screen.PartsSortBy->toolTip(), "Change parts and material items order");
    EXPECT_EQ(screen.LaborSortBy->toolTip(), "Change labor item order");
}

// While the display group is on "Cost basis", each basis clicked filters the parts to that basis
// and names it in the panel title; on "All" a basis click filters nothing.
TEST_F(CatalogTabs, ACostBasisClickShowsThatBasisWhileTheDisplayIsOnCostBasis)
{
    screen.State.CostBasisNames = {"Per foot", "Per foot-lb", "Per item", "Per meter", "Per M.-kilo"};
    screen.State.CostBasisSlots = {0, 1, 2, 3, 4};
    addParts(4);
    // id % 2 gives TYPE 0 ("Per foot") to 1001 and 1003 and TYPE 3 ("Per meter") to 1002 and 1004.
    for (data::RecordId id : {1001, 1002, 1003, 1004}) { // P-2 and P-4 per meter, the others per foot
        ASSERT_TRUE(data.PartsTable3.locate("PARTID", id));
        data.PartsTable3.edit();
        data.PartsTable3.setInteger("TYPE", id % 2 ? 0 : 3);
        data.PartsTable3.post();
    }
    data.PartsTable.refresh();
    screen.TabControl->setCurrentWidget(screen.Materials);
    screen.show();
    QApplication::processEvents();
    // The display group and the button that changes the vendor are looked up by object name on the
    // materials sheet.
    auto* display = screen.Materials->findChild<widgets::RadioGroup*>("VendorFilterPanel1");
    auto* change = screen.Materials->findChild<QPushButton*>("ChangePartsVendor");
    ASSERT_TRUE(display && change);
    widgets::RadioGroup* basis = page().TypeSelection;

    // Display "All": choosing a basis filters nothing.
    clickChoice(basis, "Per meter");
    EXPECT_EQ(data.PartsTable.recordCount(), 4);

    // Switching the display to "Cost basis" applies the basis already chosen, "Per meter": two
    // parts, both TYPE 3.
    clickChoice(display, "Cost basis");
    EXPECT_EQ(screen.MaterialsPanel->title(), "Parts / Materials Per meter");
    EXPECT_EQ(data.PartsTable.recordCount(), 2);
    EXPECT_EQ(data.PartsTable.integer("TYPE"), 3);

    clickChoice(basis, "Per foot");
    EXPECT_EQ(screen.MaterialsPanel->title(), "Parts / Materials Per foot");
    EXPECT_EQ(data.PartsTable.recordCount(), 2);
    EXPECT_EQ(data.PartsTable.integer("TYPE"), 0);
    // On this display the button that changes the vendor is off.
    EXPECT_FALSE(change->isEnabled());
    clickChoice(basis, "Per meter");
    EXPECT_EQ(screen.MaterialsPanel->title(), "Parts / Materials Per meter");
    QStringList codes;
    // The filtered list gives the per meter codes in list order; trimmed because the stored code
    // may carry padding.
    for (data.PartsTable.first(); !data.PartsTable.eof(); data.PartsTable.next())
        codes << data.PartsTable.text("CODE").trimmed();
    EXPECT_EQ(codes, (QStringList{"P-2", "P-4"}));
}

// Moving focus into the cost basis group from outside sets its tooltip by help level: the full
// hint at level 0, empty at levels 1 and 2.
TEST_F(CatalogTabs, EnteringTheCostBasisGroupSetsItsHintByHelpLevel)
{
    screen.TabControl->setCurrentWidget(screen.Materials);
    screen.show();
    // The window must be active for focus changes to reach the widgets as focus events.
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    widgets::RadioGroup* basis = page().TypeSelection;
    const struct {
        int level;
        QString hint;
    } cases[] = {
        {0, "Select a cost basis and click the Change button to change an existing part / material cost "
            "basis\n\nSelect a cost basis before adding a new part / material item"},
        {1, ""},
        {2, ""},
    };
    // Each pass puts "stale" on the group so the check proves the entering wrote the tooltip, and
    // moves focus out to the parts grid first so the next focus on a button is an entering.
    for (const auto& c : cases) {
        screen.State.HelpLevel = c.level;
        basis->setToolTip("stale");
        screen.PartsGrid->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), screen.PartsGrid);
        choice(basis, "Per item")->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(basis->toolTip(), c.hint) << c.level;
        // Moving within the group is no new entering.
        basis->setToolTip("kept");
        choice(basis, "Per foot")->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(basis->toolTip(), "kept") << c.level;
    }
}

// A part used on an estimate line cannot be deleted: the first part (1001) is refused with one
// error-icon "Note", while the unused last part is deleted with no further box.
TEST_F(CatalogTabs, DeleteOfAPartInUseIsRefusedWithANote)
{
    addParts(2);
    data.EstimateTable2.open();
    data.EstimateTable2.append();
    data.EstimateTable2.setBoolean("ISPART", true);
    data.EstimateTable2.setInteger("PARTID", 1001);
    data.EstimateTable2.post();
    data.PartsTable.first();
    page().DeletePartClick();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, "Note");
    EXPECT_EQ(boxes.shown()[0].icon, widgets::MessageIcon::Error);
    EXPECT_EQ(data.PartsTable.recordCount(), 2);
    data.PartsTable.last();
    page().DeletePartClick();
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(data.PartsTable.recordCount(), 1);
}

// With no labor rate at all, adding a labor item stores nothing, says why in the status bar and
// leaves the busy guard off.
TEST_F(CatalogTabs, WithoutALiveRateNoLaborItemIsAdded)
{
    screen.TabControl->setCurrentWidget(screen.LaborRates);
    page().AddLaborItem(false);
    // The engine table's count is read, the stored records, rather than the handle's view.
    EXPECT_EQ(data.LaborTable3.engineTable().recordCount(), 0);
    EXPECT_EQ(screen.statusText(1), "No labor rate defined");
    EXPECT_FALSE(screen.State.BusyGuard);
}

// A find matches codes case-insensitively by prefix, titles the panel after the find, and clearing
// the filter brings back all 12 parts.
TEST_F(CatalogTabs, AFindShowsTheMatchesOrSaysThereAreNone)
{
    addParts(12);
    screen.TabControl->setCurrentWidget(screen.Materials);
    page().PartCode->setText("p-1");
    page().LookUpPartClick();
    EXPECT_EQ(data.PartsTable.recordCount(), 4); // P-1, P-10, P-11, P-12
    EXPECT_EQ(screen.MaterialsPanel->title(), "Part and material items matching find");
    page().PartCode->setText("zz");
    page().LookUpPartClick();
    EXPECT_EQ(screen.statusText(1), "No matches found");
    page().ClearPartsFilterClick();
    EXPECT_EQ(data.PartsTable.recordCount(), 12);
    EXPECT_EQ(screen.MaterialsPanel->title(), "All part and material items");

    // The part that was current stays current when it is among the matches; else the first is.
    const std::pair<const char*, const char*> cases[] = {{"P-11", "P-11"}, {"P-5", "P-1"}};
    // Each case starts from the cleared list on the part named first; "P-11" is among the matches
    // of "p-1" and stays current, "P-5" is not, so the first match "P-1" becomes current.
    for (const auto& [current, after] : cases) {
        page().ClearPartsFilterClick();
        ASSERT_TRUE(data.PartsTable.locate("CODE", QVariant(QString::fromLatin1(current))));
        page().PartCode->setText("p-1");
        page().LookUpPartClick();
        EXPECT_EQ(data.PartsTable.text("CODE"), after) << current;
    }
}

// 1.5 hours splits into 1 hour and 30 minutes; text that is no number is refused with a message
// and leaves the dialog open and the hours unchanged.
TEST_F(CatalogTabs, TheHoursDialogSplitsWritesAndRefusesText)
{
    data.LaborTable3.append();
    data.LaborTable3.setInteger("LABORID", 5);
    data.LaborTable3.setNumber("HOURS", 1.5);
    data.LaborTable3.post();
    data.LaborTable.refresh();
    data.LaborTable.first();
    catalog::THoursEdit dialog;
    dialog.setLaborTable(&data.LaborTable);
    dialog.Prepare(0, 0);
    EXPECT_EQ(dialog.Hours->text(), "1");
    EXPECT_EQ(dialog.Minutes->text(), "30");
    EXPECT_TRUE(dialog.isOpenFlag());

    dialog.Minutes->setText("half");
    EXPECT_FALSE(dialog.EnterClick());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, "'half' is not a number of minutes");
    EXPECT_EQ(data.LaborTable.number("HOURS"), 1.5);
    EXPECT_TRUE(dialog.isOpenFlag());

    // Empty hours read as 0 and are shown as "0"; 0 hours and 90 minutes make 1.5 hours, the value
    // already stored.
    dialog.Hours->setText("");
    dialog.Minutes->setText("90");
    EXPECT_TRUE(dialog.EnterClick());
    EXPECT_EQ(dialog.Hours->text(), "0");
    EXPECT_EQ(data.LaborTable.number("HOURS"), 1.5);
    // 2 hours and 15 minutes store 2.25, and this time the dialog is closed.
    dialog.Prepare(0, 0);
    dialog.Hours->setText("2");
    dialog.Minutes->setText("15");
    EXPECT_TRUE(dialog.EnterClick());
    EXPECT_EQ(data.LaborTable.number("HOURS"), 2.25);
    EXPECT_FALSE(dialog.isOpenFlag());
}

// Rate 7 at 40 and one labor item on that rate; typing 55.5 into the rate posts it at once, and
// the labor item's calculated rate column shows the new rate with four decimals.
TEST_F(CatalogTabs, TypingARateRepaintsTheLaborItemsOfThatRate)
{
    data.RatesTable2.append();
    data.RatesTable2.setInteger("RATEID", 7);
    data.RatesTable2.setNumber("RATE", 40);
    data.RatesTable2.post();
    data.LaborTable3.append();
    data.LaborTable3.setInteger("LABORID", 5);
    data.LaborTable3.setInteger("RATEID", 7);
    data.LaborTable3.post();
    // The grid handles are refreshed to see the records appended through the second handles.
    for (TableComponent* t : {&data.RatesTable, &data.LaborTable, &data.RatesTable2})
        t->refresh();
    data.RatesTable.first();
    data.LaborTable.first();
    screen.TabControl->setCurrentWidget(screen.LaborRates);
    widgets::DataGridModel& rates = screen.LaborRateGrid->gridModel();
    ASSERT_TRUE(rates.setCellText(0, column(screen.LaborRateGrid, "RATE"), "55.5"));
    EXPECT_FALSE(data.RatesTable.isEditing()); // posted at once
    widgets::DataGridModel& labor = screen.LaborItemGrid->gridModel();
    EXPECT_EQ(labor.data(labor.index(0, column(screen.LaborItemGrid, "cRate"))).toString(), "$55.5000");
}

} // namespace
} // namespace costrel::core

namespace costrel::core {
namespace {

// Pictures of the two catalog tabs with a few dozen rows, for a look by eye, kept
// where COSTREL_SHOTS_DIR names.
TEST_F(CatalogTabs, PicturesOfTheCatalogTabs)
{
    // The folder named by COSTREL_SHOTS_DIR; the pictures are saved there.
    const QString shots = costrel::test::shotsFolder();
    screen.State.CostBasisNames = {"Per foot", "Per foot-lb", "Per item", "Per meter", "Per M.-kilo"};
    const char* const words[] = {"Copper pipe", "Steel angle", "PVC elbow",
                                 "Brass valve", "Conduit",     "Wire 12/2"};
    // 36 parts whose TYPE (i % 5) spreads them over the five bases, every third one from "Bolt &
    // Co" and every fourth with S3 off, so the grid shows varied rows.
    for (int i = 1; i <= 36; ++i) {
        data.PartsTable3.append();
        data.PartsTable3.setInteger("PARTID", 5000 + i);
        data.PartsTable3.setInteger("RN", i);
        data.PartsTable3.setInteger("ORDER", i * 10);
        data.PartsTable3.setText("CODE", QStringLiteral("P-%1").arg(i, 3, 10, QChar('0')));
        data.PartsTable3.setText("VENDOR", i % 3 ? "Acme Supply" : "Bolt & Co");
        data.PartsTable3.setText("DESC", QStringLiteral("%1 %2").arg(words[i % 6]).arg(i));
        data.PartsTable3.setNumber("PRICE", 1.25 * i);
        data.PartsTable3.setNumber("WEIGHTPER", 0.5 * (i % 7));
        data.PartsTable3.setBoolean("S3", i % 4 != 0);
        data.PartsTable3.setInteger("TYPE", i % 5);
        data.PartsTable3.setText("TYPESTR", "cw");
        data.PartsTable3.post();
    }
    // Three rates, 45, 55 and 65, named "Helper", "Journeyman" and "Master".
    for (int r = 1; r <= 3; ++r) {
        data.RatesTable2.append();
        data.RatesTable2.setInteger("RATEID", r);
        data.RatesTable2.setNumber("RATE", 35.0 + 10 * r);
        data.RatesTable2.setText("DESC", QStringList{"Helper", "Journeyman", "Master"}[r - 1]);
        data.RatesTable2.post();
    }
    // 32 labor items spread over the three rates by 1 + i % 3, with a quarter hour more each.
    for (int i = 1; i <= 32; ++i) {
        data.LaborTable3.append();
        data.LaborTable3.setInteger("LABORID", 7000 + i);
        data.LaborTable3.setInteger("RN", i);
        data.LaborTable3.setInteger("RATEID", 1 + i % 3);
        data.LaborTable3.setText("CODE", QStringLiteral("L-%1").arg(i, 3, 10, QChar('0')));
        data.LaborTable3.setText("SUBC", i % 2 ? "In house" : "Mason Co");
        data.LaborTable3.setText("DESC", QStringLiteral("Install %1").arg(words[i % 6]));
        data.LaborTable3.setNumber("HOURS", 0.25 * i);
        data.LaborTable3.post();
    }
    for (TableComponent* t : {&data.PartsTable, &data.LaborTable, &data.RatesTable, &data.RatesTable2})
        t->refresh();
    screen.resize(1100, 760);
    screen.show();
    // Called after show so the tabs are laid out at the 1100 by 760 size before they are grabbed.
    screen.FormResize();
    page().FillVendorPickLists();
    // The folder is made if missing, since save fails on a folder that does not exist.
    QDir().mkpath(shots);
    for (QWidget* tab : {screen.Materials, screen.LaborRates}) {
        screen.TabControl->setCurrentWidget(tab);
        QApplication::processEvents();
        const QString name = tab == screen.Materials ? "parts_tab.png" : "labor_tab.png";
        // Each tab is made current and painted before it is grabbed; a failed save fails the test.
        EXPECT_TRUE(screen.grab().save(shots + "/" + name));
    }
}

} // namespace
} // namespace costrel::core
