// The catalog pages in the main window, under the offscreen platform: the line window, the find
// window and the chaining of the radio groups.
#include "catalog/catalog_assemblies.h"
#include "catalog/find_assy.h"
#include "catalog/set_assy_detail.h"
#include "core/main_screen.h"
#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/radio_group.h"
#include "support/shots_folder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace costrel::catalog::test {
namespace {

using dataset::TableComponent;

class CatalogAssembliesTest : public ::testing::Test {
protected:
    CatalogAssembliesTest()
    {
        // The US English locale is fixed so the expected number texts such as "2.000" and "10.75"
        // do not depend on the machine's decimal separator.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The database files are created in the folder before the data module is pointed at that
        // folder.
        data::createDataDatabase(folder.path());
        data.CostrelDatabase.setFolder(folder.path());
        screen.AttachData(&data);
        // The windows are created before FindControls runs. The fixture takes ownership of both
        // through its unique_ptr members.
        lineWindow = screen.Assemblies->CreateLineWindow();
        findWindow = screen.Assemblies->CreateFindWindow();
        screen.Assemblies->FindControls();
        data::MainState& s = screen.State;
        s.DatabaseOpen = true;
        s.StartupDone = true;
        s.VendorFieldName = QStringLiteral("Vendor");
        // TYPE indexes these names through the slots: the seeded parts use TYPE 0 ("Per foot"), 3
        // ("Per meter") and 2 ("Per item"), which is why part 11 shows feet and inches, part 12
        // shows meters and part 14 stores no length.
        s.CostBasisNames = {"Per foot", "Per foot-lb", "Per item", "Per meter", "Per M.-kilo"};
        s.CostBasisSlots = {0, 1, 2, 3, 4};
        // All eleven views and their second tables are opened before any row is written.
        for (TableComponent* table :
             {&data.PartsTable, &data.PartsTable2, &data.LaborTable, &data.LaborTable2, &data.AssyTable,
              &data.AssyTable2, &data.IPartsTable, &data.IPartsTable2, &data.ILaborTable, &data.ILaborTable2,
              &data.RatesTable})
            table->open();
        s.BusyGuard = true; // the fixture's own writes are no stray rows
        part(11, "PIPE", 0, "ACME");
        part(12, "ROD", 3, "ACME");
        part(13, "BOLT", 2, "Acme");
        part(14, "NUT", 2, "ACME");
        assembly(100, "PIPE-2IN", "Short run");
        assembly(200, "RUN", "2IN STEEL PIPE RUN");
        assembly(300, "VALVE", "Gate valve");
        line(1, 100, 11, 2, 10.75, 6.5, 0);
        line(2, 100, 12, 1, 0, 0, 3.25);
        line(3, 200, 13, 8, 0, 0, 0);
        // The rows were written through the "2" tables, so the views the screen shows are
        // refreshed to pick them up.
        data.PartsTable.refresh();
        data.AssyTable.refresh();
        data.IPartsTable.refresh();
        // The guard is cleared before any test interaction, so the tests' own clicks and edits run
        // with it off.
        s.BusyGuard = false;
        // The tab widget and the state's active page are set together.
        screen.TabControl->setCurrentWidget(screen.Materials);
        s.ActivePage = data::MainPage::Materials;
        data.AssyTable.locate("ASSYID", 100);
        data.PartsTable.first();
        data.PartsTable.locate("PARTID", 11);
        screen.resize(1100, 760);
    }

    // Appends and posts one part. DESC is "Part " plus the code, and PRICE is 1.25 times the id,
    // so part 12 costs 15.0.
    void part(data::RecordId id, const char* code, int type, const char* vendor)
    {
        data.PartsTable2.append();
        data.PartsTable2.setInteger("PARTID", id);
        data.PartsTable2.setText("CODE", code);
        data.PartsTable2.setText("DESC", QStringLiteral("Part ") + code);
        data.PartsTable2.setInteger("TYPE", type);
        data.PartsTable2.setText("VENDOR", vendor);
        data.PartsTable2.setNumber("PRICE", 1.25 * static_cast<double>(id));
        data.PartsTable2.setBoolean("DELETEDX", false);
        data.PartsTable2.post();
    }
    void assembly(data::RecordId id, const char* code, const char* description)
    {
        data.AssyTable2.append();
        data.AssyTable2.setInteger("ASSYID", id);
        data.AssyTable2.setText("CODE", code);
        data.AssyTable2.setText("DESC", description);
        data.AssyTable2.setBoolean("DELETEDX", false);
        data.AssyTable2.post();
    }
    // Appends and posts one assembly line. The arguments follow the table's columns: line id,
    // assembly id, part id, quantity, then feet, inches and meters.
    void line(data::RecordId id, data::RecordId assy, data::RecordId partId, double qty, double feet,
              double inches, double meters)
    {
        data.IPartsTable2.append();
        data.IPartsTable2.setInteger("IPARTID", id);
        data.IPartsTable2.setInteger("ASSYID", assy);
        data.IPartsTable2.setInteger("PARTID", partId);
        data.IPartsTable2.setNumber("QTY", qty);
        data.IPartsTable2.setNumber("FEET", feet);
        data.IPartsTable2.setNumber("INCHES", inches);
        data.IPartsTable2.setNumber("METERS", meters);
        data.IPartsTable2.setBoolean("DELETEDX", false);
        data.IPartsTable2.post();
    }

    // A click on the parts grid's row of the part, as the user makes it.
    void clickPart(data::RecordId id)
    {
        // Locating first makes the part the current row, so the index built from currentRow points
        // at it. The assert ends the helper when the part is not in the view.
        ASSERT_TRUE(data.PartsTable.locate("PARTID", id));
        auto* grid = screen.findChild<widgets::DBGrid*>("PartsGrid");
        // The grid's clicked signal is emitted directly with a column 0 index rather than
        // simulating a mouse press.
        emit grid->clicked(grid->model()->index(data.PartsTable.currentRow(), 0));
    }

    // Counts the visible top-level TSetAssyDetail windows, so a second line window would show up
    // as 2.
    int shownLineWindows() const
    {
        int shown = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<TSetAssyDetail*>(window) && window->isVisible())
                ++shown;
        return shown;
    }

    // Reads iparts.DBF through a separate table component on the same database, so it sees what
    // was posted to the file rather than the screen's filtered views. Each entry maps IPARTID to
    // {QTY, FEET, INCHES, METERS}, which the tests index as [0] to [3].
    std::map<data::RecordId, std::array<double, 4>> storedLines()
    {
        TableComponent all;
        all.setDatabase(&data.CostrelDatabase);
        all.setTableName("iparts.DBF");
        all.open();
        std::map<data::RecordId, std::array<double, 4>> lines;
        for (all.first(); !all.eof(); all.next())
            lines[all.integer("IPARTID")] = {all.number("QTY"), all.number("FEET"), all.number("INCHES"),
                                             all.number("METERS")};
        return lines;
    }

    // Looks the group up by object name. The result is null when no child has that name.
    widgets::RadioGroup* group(const char* name) { return screen.findChild<widgets::RadioGroup*>(name); }

    costrel::test::TempFolder folder;
    data::TEstimateData data;
    core::TMainScreen screen;
    // These members are declared after screen and data, so they are destroyed first, while the
    // screen and data they were made from still exist.
    std::unique_ptr<TSetAssyDetail> lineWindow;
    std::unique_ptr<TFindAssy> findWindow;
};

TEST_F(CatalogAssembliesTest, TheEditWindowFollowsACellClickAndIsNeverShownTwice)
{
    screen.Assemblies->Operations.EditPartInAssyClick();
    ASSERT_TRUE(lineWindow->isVisible());
    EXPECT_TRUE(lineWindow->WindowOpen);
    EXPECT_FALSE(lineWindow->isModal());
    EXPECT_EQ(lineWindow->windowTitle(), "PIPE");
    EXPECT_EQ(lineWindow->Memo->toPlainText(), "Edit PIPE estimate detail for PIPE-2IN assembly");
    EXPECT_EQ(lineWindow->QtyPanel->title(), "Edit estimate quantity");
    EXPECT_EQ(lineWindow->LengthPanel->title(), "Edit feet / inches");
    EXPECT_EQ(lineWindow->Qty->text(), "2.000");
    EXPECT_EQ(lineWindow->FeetMeters->text(), "10.75") << "the fraction of a foot is shown";
    EXPECT_EQ(lineWindow->Inches->text(), "6.5");
    const QPoint placed = lineWindow->pos();

    // A click on another line of the same assembly retargets the one window in place. Part 12's
    // cost basis is per meter, so the length panel switches to meters with three decimals and the
    // inches box is hidden.
    clickPart(12);
    EXPECT_EQ(shownLineWindows(), 1);
    EXPECT_EQ(lineWindow->pos(), placed);
    EXPECT_EQ(lineWindow->windowTitle(), "ROD");
    EXPECT_EQ(lineWindow->LengthPanel->title(), "Edit meters");
    EXPECT_EQ(lineWindow->FeetMeters->text(), "3.250");
    EXPECT_TRUE(lineWindow->Inches->isHidden());

    clickPart(13); // not in this assembly: the window closes
    EXPECT_EQ(shownLineWindows(), 0);
    EXPECT_FALSE(lineWindow->WindowOpen);
    clickPart(11); // closed windows do not follow clicks
    EXPECT_EQ(shownLineWindows(), 0);
}

// Each OkClick closes the window, so every further edit reopens it with EditPartInAssyClick.
TEST_F(CatalogAssembliesTest, OkWritesBackWhatIsShownAndOnlyTheLengthsOfTheUnitSystem)
{
    screen.Assemblies->Operations.EditPartInAssyClick();
    lineWindow->Qty->setText("3");
    lineWindow->OkClick();
    EXPECT_EQ(shownLineWindows(), 0);
    auto lines = storedLines();
    EXPECT_DOUBLE_EQ(lines[1][0], 3);
    EXPECT_DOUBLE_EQ(lines[1][1], 10.75) << "an unchanged length keeps its fraction";
    EXPECT_DOUBLE_EQ(lines[1][2], 6.5);
    EXPECT_DOUBLE_EQ(lines[1][3], 0);

    clickPart(12);
    screen.Assemblies->Operations.EditPartInAssyClick();
    lineWindow->FeetMeters->setText("4.5");
    lineWindow->OkClick();
    lines = storedLines();
    EXPECT_DOUBLE_EQ(lines[2][3], 4.5);
    EXPECT_DOUBLE_EQ(lines[2][1], 0) << "a metric line keeps no feet";

    screen.Assemblies->Operations.EditPartInAssyClick();
    lineWindow->Qty->setText("abc");
    lineWindow->OkClick();
    EXPECT_DOUBLE_EQ(storedLines()[2][0], 1) << "an unreadable quantity keeps the line";
}

TEST_F(CatalogAssembliesTest, ANewLineStartsFromClearEditsAndClosesTheEditWindowFirst)
{
    screen.Assemblies->Operations.EditPartInAssyClick(); // FeetMeters holds 10.75
    ASSERT_TRUE(lineWindow->WindowOpen);
    clickPart(14); // a per-item part not in the assembly yet
    ASSERT_EQ(shownLineWindows(), 0);
    screen.Assemblies->Operations.EditPartInAssyClick(); // no line: stays closed
    lineWindow->FeetMeters->setText("10.75");
    lineWindow->WindowOpen = true;
    lineWindow->show();

    int shownWhileAsking = -1;
    QString memo;
    // A zero timer fires only once AddPartToAssyClick is waiting in its own event loop. The lambda
    // therefore sees the window while the add is still asking, and it answers with a quantity of 4
    // and Ok.
    QTimer::singleShot(0, [&] {
        shownWhileAsking = shownLineWindows();
        memo = lineWindow->Memo->toPlainText();
        EXPECT_TRUE(lineWindow->FeetMeters->text().isEmpty());
        lineWindow->Qty->setText("4");
        lineWindow->OkClick();
    });
    screen.Assemblies->Operations.AddPartToAssyClick();
    EXPECT_EQ(shownWhileAsking, 1);
    EXPECT_EQ(memo, "Set NUT estimate detail for PIPE-2IN assembly");
    bool found = false;
    // The seeded lines have ids 1 to 3, so any larger id is the added line.
    for (const auto& [id, values] : storedLines())
        if (id > 3) {
            found = true;
            EXPECT_DOUBLE_EQ(values[0], 4);
            EXPECT_DOUBLE_EQ(values[1], 0) << "a per-item part stores no length";
            EXPECT_DOUBLE_EQ(values[3], 0);
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(screen.statusText(1), "NUT added to PIPE-2IN assembly");
}

// The line window opens with the focus in its quantity box, for a new line and for an existing one:
// what is typed goes there at once.
TEST_F(CatalogAssembliesTest, TheQuantityIsTypedAsSoonAsTheLineWindowOpens)
{
    clickPart(14);
    QWidget* focused = nullptr;
    // If nothing has the focus, the window is cancelled so that AddPartToAssyClick returns instead
    // of waiting.
    QTimer::singleShot(0, [&] {
        // The window's own focus: the test's main window is not shown, so no window is active.
        focused = lineWindow->focusWidget();
        if (!focused) {
            lineWindow->CancelClick();
            return;
        }
        // The typed "1.5" followed by Return accepts the window, so 1.5 is the only added
        // quantity.
        QTest::keyClicks(focused, "1.5");
        QTest::keyClick(focused, Qt::Key_Return);
    });
    screen.Assemblies->Operations.AddPartToAssyClick();
    EXPECT_EQ(focused, lineWindow->Qty);
    std::vector<double> added;
    for (const auto& [id, values] : storedLines())
        if (id > 3)
            added.push_back(values[0]);
    EXPECT_EQ(added, std::vector<double>{1.5});

    // Part 14 is now a line of assembly 100, so the edit click opens the existing line. Its
    // quantity is fully selected, so typing replaces it.
    screen.Assemblies->Operations.EditPartInAssyClick();
    ASSERT_TRUE(lineWindow->WindowOpen);
    EXPECT_EQ(lineWindow->focusWidget(), lineWindow->Qty);
    EXPECT_EQ(lineWindow->Qty->selectedText(), lineWindow->Qty->text());
    lineWindow->CancelClick();
}

TEST_F(CatalogAssembliesTest, CancelAddsNothing)
{
    clickPart(14);
    // Cancelling while asked leaves only the three seeded lines.
    QTimer::singleShot(0, [&] { lineWindow->CancelClick(); });
    screen.Assemblies->Operations.AddPartToAssyClick();
    EXPECT_EQ(storedLines().size(), 3u);
}

TEST_F(CatalogAssembliesTest, ChangingAGroupFromCodeRunsItsHandlerOnceAndChainsTheOthers)
{
    widgets::RadioGroup* items = group("VendorFilterPanel1");
    ASSERT_NE(items, nullptr);
    int clicks = 0;
    QObject::connect(items, &widgets::RadioGroup::clicked, [&] { ++clicks; });
    // The vendor text is set before the group changes, because the filter and the panel title are
    // built from it.
    screen.findChild<QLineEdit*>("VendorText1")->setText("ACME");
    // A change made from code fires clicked once. Item 2 with the vendor text gives a vendor
    // filter combined with NOT DELETEDX.
    items->setItemIndex(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(screen.findChild<QPushButton*>("ChangePartsVendor")->isEnabled());
    EXPECT_EQ(data.PartsTable.filter(), "(VENDOR = 'ACME') AND (NOT DELETEDX)");
    EXPECT_EQ(screen.MaterialsPanel->title(), "Parts and materials of vendor ACME");
    items->setItemIndex(2);
    EXPECT_EQ(clicks, 1) << "the same item again runs nothing";

    // Display "Assembly" puts the assembly group on "All" and disables it, and shows the
    // assembly's parts.
    widgets::RadioGroup* related = group("AssySelection1");
    // Item 1 narrows the assemblies to the current one, assembly 100.
    related->setItemIndex(1);
    EXPECT_EQ(data.AssyTable.filter(), "((ASSYID = 100)) AND (NOT DELETEDX)");
    group("PartsSelection")->setItemIndex(1);
    EXPECT_EQ(related->itemIndex(), 0);
    EXPECT_FALSE(related->isEnabled());
    EXPECT_EQ(data.PartsTable.filter(), "((PARTID = 11) OR (PARTID = 12)) AND (NOT DELETEDX)");
    EXPECT_EQ(screen.MaterialsPanel->title(), "Parts and materials assigned to PIPE-2IN assembly");
    // The counter whole.
    const QLabel* counter = screen.findChild<QLabel*>("AssyStatusBar3");
    EXPECT_EQ(counter->text(), "2 part & material items in PIPE-2IN assembly");
    EXPECT_TRUE(screen.findChild<QPushButton*>("RemovePartFromThisAssy")->isEnabled());
    EXPECT_FALSE(screen.findChild<QPushButton*>("AddPartToAssy")->isEnabled());

    // Moving to another assembly refilters the parts through the scroll follow-ups.
    data.AssyTable.locate("ASSYID", 200);
    EXPECT_EQ(data.PartsTable.filter(), "((PARTID = 13)) AND (NOT DELETEDX)");
    EXPECT_EQ(screen.statusText(1), "1 part items in this assy");
    // Going back to item 0 drops the assembly condition and leaves only NOT DELETEDX. It also
    // enables the assembly group again.
    group("PartsSelection")->setItemIndex(0);
    EXPECT_EQ(data.PartsTable.filter(), "NOT DELETEDX");
    EXPECT_TRUE(related->isEnabled());
}

// A count bar too narrow for its text on one line takes a second line: the text shows whole, the
// bar is as tall as its lines, and the bar and the Display group under it move down clear of it.
TEST_F(CatalogAssembliesTest, ACountBarWrapsALongAssemblyCodeWhole)
{
    // With no lines, the count text starts with 0. The long code makes the text too wide for a
    // 260-pixel bar.
    assembly(400, "ASSY-LONG-CODE-0001", "Long");
    data.AssyTable.refresh();
    screen.show();
    data.AssyTable.locate("ASSYID", 400);
    QApplication::processEvents();
    const QString whole = "0 part & material items in ASSY-LONG-CODE-0001 assembly";
    auto* bar = screen.findChild<QLabel*>("AssyStatusBar3");
    auto* labor = screen.findChild<QLabel*>("AssyStatusBar4");
    auto* display = screen.findChild<QWidget*>("AssySelection1");
    ASSERT_TRUE(bar && labor && display);
    // Only the bar's parent is narrowed. Processing events afterwards lets the layout run before
    // the checks.
    bar->parentWidget()->resize(260, bar->parentWidget()->height());
    QApplication::processEvents();
    EXPECT_EQ(bar->text(), whole);
    // This checks the precondition: the text really is wider than the bar's contents, so it must
    // wrap.
    EXPECT_GT(bar->fontMetrics().horizontalAdvance(whole), bar->contentsRect().width())
        << "the bar is wide enough for one line: nothing to wrap";
    EXPECT_GE(bar->height(), bar->heightForWidth(bar->width()));
    EXPECT_GT(bar->height(), 18);
    // QRect::bottom is the last pixel row, so bottom() + 1 is the first row clear of the bar.
    EXPECT_GE(labor->y(), bar->geometry().bottom() + 1);
    EXPECT_GE(labor->height(), labor->heightForWidth(labor->width()));
    EXPECT_GT(display->y(), labor->geometry().bottom());
}

TEST_F(CatalogAssembliesTest, FindNarrowsBothAssemblyListsUntilClosed)
{
    // ShowDialog leaves the find window without modality, so the calls below run while it stays
    // open.
    findWindow->ShowDialog();
    EXPECT_TRUE(findWindow->isVisible());
    EXPECT_FALSE(findWindow->isModal());
    // A one-letter search leaves the status empty.
    findWindow->SearchText->setText("p");
    findWindow->FindClick();
    EXPECT_TRUE(findWindow->StatusBar->text().isEmpty());
    // Both words are matched in the code or the description regardless of case or order: assembly
    // 100 (code PIPE-2IN) and assembly 200 (description "2IN STEEL PIPE RUN") match, and assembly
    // 300 does not. The parts group also moves to item 1.
    findWindow->SearchText->setText("pipe 2in");
    findWindow->FindClick();
    EXPECT_EQ(findWindow->StatusBar->text(), "2 assemblies found ");
    EXPECT_EQ(data.AssyTable.recordCount(), 2);
    EXPECT_EQ(screen.AssyPanel->title(), "Assembly items matching find");
    EXPECT_EQ(group("PartsSelection")->itemIndex(), 1);
    screen.Assemblies->Views.AssyGrid1Enter();
    EXPECT_EQ(data.AssyTable.recordCount(), 2) << "entering the grid keeps the find";
    findWindow->SearchText->setText("copper");
    findWindow->FindClick();
    EXPECT_EQ(findWindow->StatusBar->text(), "No assembly matches found ");
    // Closing the window drops the find. All three assemblies come back, with the "All assemblies"
    // title and parts group item 0.
    findWindow->ExitClick();
    EXPECT_FALSE(findWindow->isVisible());
    EXPECT_EQ(data.AssyTable.recordCount(), 3);
    EXPECT_EQ(screen.AssyPanel->title(), "All assemblies");
    EXPECT_EQ(group("PartsSelection")->itemIndex(), 0);
}

TEST_F(CatalogAssembliesTest, Screenshots)
{
    const QString shots = costrel::test::shotsFolder();
    QDir().mkpath(shots);
    // Thirty more parts, ITEM0 to ITEM29, are added under the guard. Their types cycle through the
    // five slots and their vendor alternates between two names, which fills the grids for the
    // images.
    screen.State.BusyGuard = true;
    for (int i = 0; i < 30; ++i)
        part(1000 + i, qPrintable(QStringLiteral("ITEM%1").arg(i)), i % 5, i % 2 ? "ACME" : "Builders");
    data.PartsTable.refresh();
    screen.State.BusyGuard = false;
    screen.show();
    screen.FormResize();
    group("PartsSelection")->setItemIndex(1);
    screen.Assemblies->Views.UpdateAssemblyCaptions();
    QApplication::processEvents();
    // Each grab is saved into the shots folder, and the test fails if a save does not succeed.
    EXPECT_TRUE(screen.grab().save(shots + "/parts-assembly.png"));
    group("PartsSelection")->setItemIndex(0);
    screen.Assemblies->Operations.EditPartInAssyClick();
    QApplication::processEvents();
    EXPECT_TRUE(screen.grab().save(shots + "/parts-all.png"));
    EXPECT_TRUE(lineWindow->grab().save(shots + "/line-window.png"));
    screen.TabControl->setCurrentWidget(screen.LaborRates);
    QApplication::processEvents();
    EXPECT_TRUE(screen.grab().save(shots + "/labor.png"));
    findWindow->ShowDialog();
    findWindow->SearchText->setText("pipe 2in");
    findWindow->FindClick();
    EXPECT_TRUE(findWindow->grab().save(shots + "/find-window.png"));
}

} // namespace
} // namespace costrel::catalog::test
