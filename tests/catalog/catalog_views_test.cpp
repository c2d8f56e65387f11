/*
 * Checks how the catalog views narrow the parts, labor and assembly tables of a small seeded
 * catalog, and what they report back. Each test starts from the fixture's rows, with assembly 100,
 * part 11 and labor 21 current. It calls one views method, then reads the component's filter text,
 * record count, status line, captions or shared state. Filters are asserted as literal text:
 * matching ids joined by OR, then "NOT DELETEDX". Vendor renames and the removal of empty
 * assemblies are checked in the written files, where update stamps are compared with the current
 * stamp.
 */
#include "assembly_fixture.h"

#include "data/update_stamp.h"
#include "platform/widgets/radio_group.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace costrel::catalog::test {
namespace {

class CatalogViewsTest : public AssemblyFixture {
protected:
    CatalogViewsTest()
    {
        addPart(11, "PIPE", "ACME");
        addPart(12, "ELBOW", "Acme");
        addPart(13, "TEE", "ACME", true);
        addPart(14, "CAP", "O'Brien");
        addLabor(21, "WELD", "ACME");
        addLabor(22, "FIT", "ACME Supply Co");
        addAssembly(100, "FRAME", "Steel frame");
        addAssembly(200, "EMPTY", "Nothing in it");
        addPartLine(1001, 100, 11);
        addPartLine(1002, 100, 14);
        addPartLine(1003, 100, 12, 1, true);
        addLaborLine(2001, 100, 21);
        goTo(data.AssyTable, "ASSYID", 100);
        goTo(data.PartsTable, "PARTID", 11);
        goTo(data.LaborTable, "LABORID", 21);
    }
};

TEST_F(CatalogViewsTest, TheCurrentAssemblysPartsAreItsLiveLines)
{
    EXPECT_EQ(views.FilterPartsInAssembly(true, data.PartsTable), 2);
    EXPECT_EQ(data.PartsTable.filter(), "((PARTID = 11) OR (PARTID = 14)) AND (NOT DELETEDX)");
    EXPECT_EQ(lastStatus(), "2 part items in this assy");
    EXPECT_EQ(views.FilterLaborInAssembly(true, data.LaborTable), 1);
    EXPECT_EQ(lastStatus(), "1 labor items in this assy");
    // After filtering, the busy guard must be released and the vendor pick-list gate left open.
    EXPECT_FALSE(state.BusyGuard);
    EXPECT_TRUE(state.PickListGates.Vendor);
}

TEST_F(CatalogViewsTest, AnAssemblyWithoutLivePartsShowsNoPart)
{
    goTo(data.AssyTable, "ASSYID", 200);
    EXPECT_EQ(views.FilterPartsInAssembly(true, data.PartsTable), 0);
    // With no match the filter still names one id that no record holds, so the list shows nothing
    // rather than everything.
    EXPECT_EQ(data.PartsTable.filter(), "(PARTID = 9999999999) AND (NOT DELETEDX)");
    EXPECT_EQ(data.PartsTable.recordCount(), 0);
    EXPECT_EQ(lastStatus(), "0 part items in this assy");
    EXPECT_EQ(views.FilterLaborInAssembly(true, data.LaborTable), 0);
    EXPECT_EQ(data.LaborTable.filter(), "(LABORID = 9999999999) AND (NOT DELETEDX)");
}

TEST_F(CatalogViewsTest, NotForcedItFiltersOnlyWhileTheDisplayGroupIsOnAssembly)
{
    // Not forced and with no display group set, nothing is filtered and 0 comes back.
    EXPECT_EQ(views.FilterPartsInAssembly(false, data.PartsTable), 0);
    EXPECT_FALSE(data.PartsTable.filtered());
    widgets::RadioGroup display;
    display.setItems({"All", "Assembly"});
    // Item 1 is the Assembly choice, which lets the unforced call filter.
    display.setItemIndex(1);
    views.controls().PartsSelection = &display;
    EXPECT_EQ(views.FilterPartsInAssembly(false, data.PartsTable), 2);
}

TEST_F(CatalogViewsTest, AWorkComponentLeavesTheCurrentIdsVendorAndStatusAlone)
{
    QLineEdit vendorText;
    views.controls().VendorText1 = &vendorText;
    state.CurrentVendorText = "ACME";
    statusTexts.clear();
    // PartsTable2 is not the main parts component, so only its filter changes; the current part
    // id, vendor box and status stay as they were.
    EXPECT_EQ(views.FilterPartsInAssembly(true, data.PartsTable2), 2);
    EXPECT_EQ(state.CurrentIds[data::RecordKind::Parts], 11);
    EXPECT_EQ(state.CurrentVendorText, "ACME");
    EXPECT_TRUE(vendorText.text().isEmpty());
    EXPECT_TRUE(statusTexts.isEmpty());
    EXPECT_EQ(data.PartsTable2.filter(), "((PARTID = 11) OR (PARTID = 14)) AND (NOT DELETEDX)");
}

TEST_F(CatalogViewsTest, CountsAndCaptionsOfTheCurrentAssembly)
{
    // Bars 1 and 3 take the parts count and bars 2 and 4 the labor count, each naming the
    // assembly's code.
    QLabel bars[4];
    views.controls().AssyStatusBar1 = &bars[0];
    views.controls().AssyStatusBar2 = &bars[1];
    views.controls().AssyStatusBar3 = &bars[2];
    views.controls().AssyStatusBar4 = &bars[3];
    views.UpdateAssemblyCaptions();
    EXPECT_EQ(bars[0].text(), "2 part & material items in FRAME assembly");
    EXPECT_EQ(bars[2].text(), "2 part & material items in FRAME assembly");
    EXPECT_EQ(bars[1].text(), "1 labor items in FRAME assembly");
    EXPECT_EQ(bars[3].text(), "1 labor items in FRAME assembly");
    EXPECT_EQ(views.CurrentAssemblyCode, "FRAME");
}

TEST_F(CatalogViewsTest, ThePartsFilterIsReplacedWheneverTheTextDiffersFromTheOneInForce)
{
    // A last filtered part of zero makes the first apply take effect.
    views.LastFilteredPartId = 0;
    views.ApplyPartsFilter("NOT DELETEDX");
    EXPECT_EQ(data.PartsTable.filter(), "NOT DELETEDX");
    EXPECT_EQ(lastStatus(), "3 part & material items, 2 assy items.");
    // A find sets its own filter on the component; the same part is still current.
    ReplaceFilter(data.PartsTable, "(PARTID = 14) AND (NOT DELETEDX)");
    views.ApplyPartsFilter("NOT DELETEDX");
    EXPECT_EQ(data.PartsTable.filter(), "NOT DELETEDX");
    EXPECT_EQ(data.PartsTable.recordCount(), 3);

    // With the text and current part both unchanged, applying again must not move the cursor, so
    // the after-scroll hook sees no calls.
    int moves = 0;
    data.PartsTable.setAfterScroll([&](TableComponent&) { ++moves; });
    views.ApplyPartsFilter("NOT DELETEDX");
    EXPECT_EQ(moves, 0) << "the same text over the same part is not applied again";
}

TEST_F(CatalogViewsTest, ThePartsFilterStaysOnAnotherPage)
{
    // Away from the parts page, the parts filter is left off and no status is posted.
    state.ActivePage = data::MainPage::LaborRates;
    statusTexts.clear();
    views.ApplyPartsFilter("(PARTID = 14) AND (NOT DELETEDX)");
    EXPECT_FALSE(data.PartsTable.filtered());
    EXPECT_TRUE(statusTexts.isEmpty());
}

TEST_F(CatalogViewsTest, RelatedAssembliesAreThoseWithALiveLineOfThePart)
{
    addPartLine(1010, 200, 11);
    views.ShowAssembliesOfPart(true);
    EXPECT_EQ(data.AssyTable.filter(), "((ASSYID = 100) OR (ASSYID = 200)) AND (NOT DELETEDX)");
    state.CurrentIds[data::RecordKind::Parts] = 12; // only a removed line holds it
    views.ShowAssembliesOfPart(true);
    EXPECT_EQ(data.AssyTable.filter(), "(ASSYID = 9999999999) AND (NOT DELETEDX)");
    EXPECT_EQ(data.AssyTable.recordCount(), 0);
    // Unforced, the assembly list falls back to every live record.
    views.ShowAssembliesOfPart(false);
    EXPECT_EQ(data.AssyTable.filter(), "NOT DELETEDX");
    EXPECT_FALSE(state.BusyGuard);
}

TEST_F(CatalogViewsTest, RenamingAVendorChangesExactMatchesInPartsAndLaborWithStamps)
{
    QLineEdit vendorText;
    views.controls().VendorText1 = &vendorText;
    state.CurrentVendorText = "ACME";
    // Surrounding blanks are trimmed, so the new name is "Acme Supply".
    vendorText.setText("  Acme Supply ");
    views.ChangePartsVendorClick();
    const double now = data::CurrentUpdateStamp(false);
    std::map<RecordId, QString> parts;
    for (const Row& row : fileRows("parts.DBF", {"PARTID", "VENDOR", "UPDATE"})) {
        parts[row["PARTID"].toLongLong()] = row["VENDOR"].toString();
        // Only rows whose vendor was exactly "ACME" are renamed: 11 and the soft-deleted 13, but
        // not 12 ("Acme") or 14. Each renamed row, and only it, carries the current update stamp.
        const bool renamed = row["VENDOR"].toString() == "Acme Supply";
        EXPECT_EQ(row["UPDATE"].toDouble() == now, renamed) << row["PARTID"].toLongLong();
    }
    EXPECT_EQ(parts, (std::map<RecordId, QString>{
                         {11, "Acme Supply"}, {12, "Acme"}, {13, "Acme Supply"}, {14, "O'Brien"}}));
    std::map<RecordId, QString> labor;
    for (const Row& row : fileRows("labor.DBF", {"LABORID", "SUBC", "UPDATE"})) {
        labor[row["LABORID"].toLongLong()] = row["SUBC"].toString();
        // Labor is renamed through SUBC: 21 matches exactly, while 22 only begins with "ACME" and
        // is left alone.
        EXPECT_EQ(row["UPDATE"].toDouble() == now, row["LABORID"].toLongLong() == 21);
    }
    EXPECT_EQ(labor, (std::map<RecordId, QString>{{21, "Acme Supply"}, {22, "ACME Supply Co"}}));
    EXPECT_EQ(state.CurrentVendorText, "Acme Supply");
    // The parts list is then filtered to the new vendor; 13 is soft-deleted, so one row shows.
    EXPECT_EQ(data.PartsTable.filter(), "(VENDOR = 'Acme Supply') AND (NOT DELETEDX)");
    EXPECT_EQ(data.PartsTable.recordCount(), 1);
}

TEST_F(CatalogViewsTest, TypingTheCurrentVendorAgainChangesNothing)
{
    QLineEdit vendorText;
    views.controls().VendorText1 = &vendorText;
    state.CurrentVendorText = "ACME";
    // Text equal to the current vendor writes no stamps.
    vendorText.setText("ACME");
    views.ChangePartsVendorClick();
    for (const Row& row : fileRows("parts.DBF", {"UPDATE"}))
        EXPECT_FALSE(row["UPDATE"].toDouble() == data::CurrentUpdateStamp(false));
}

TEST_F(CatalogViewsTest, AVendorWithAnApostropheFiltersToItself)
{
    QLineEdit vendorText;
    views.controls().VendorText1 = &vendorText;
    vendorText.setText("O'Brien");
    views.FilterPartsByVendor(true);
    EXPECT_EQ(data.PartsTable.recordCount(), 1);
    EXPECT_EQ(data.PartsTable.integer("PARTID"), 14);
    // The quotes and OR are taken as part of one vendor name, which no part holds.
    vendorText.setText("O'Brien' OR 'x'='x");
    views.FilterPartsByVendor(true);
    EXPECT_EQ(data.PartsTable.recordCount(), 0);
}

TEST_F(CatalogViewsTest, ReturningToAllRemovesEmptyAssembliesWithTheirLines)
{
    // Assembly 300 has a blank code and description but two lines; 400 has only a description.
    addAssembly(300, "", "");
    addPartLine(3001, 300, 11);
    addLaborLine(3002, 300, 21);
    addAssembly(400, "", "Has a description");
    // Only 300 counts as empty; 200 has a code and no lines and stays, so emptiness means a blank
    // code and description, not an absence of lines.
    EXPECT_EQ(views.RemoveEmptyAssemblies(), 1);
    const double now = data::CurrentUpdateStamp(false);
    // Only the removed assembly is soft-deleted and stamped, and its part and labor lines are
    // soft-deleted with it.
    for (const Row& row : fileRows("assy.DBF", {"ASSYID", "DELETEDX", "UPDATE"})) {
        EXPECT_EQ(row["DELETEDX"].toBool(), row["ASSYID"].toLongLong() == 300);
        EXPECT_EQ(row["UPDATE"].toDouble() == now, row["ASSYID"].toLongLong() == 300);
    }
    for (const char* file : {"iparts.DBF", "ilabor.DBF"})
        for (const Row& row : fileRows(file, {"ASSYID", "DELETEDX"}))
            if (row["ASSYID"].toLongLong() == 300) {
                EXPECT_TRUE(row["DELETEDX"].toBool()) << file;
            }
}

TEST_F(CatalogViewsTest, FilterTextsOfCostBasisAndRate)
{
    state.CostBasisNames = QStringList{"Per foot", "Per foot-lb", "Per item"};
    // Each basis name maps to a TYPE slot; item 2 maps to slot 2, which gives TYPE = 2.
    state.CostBasisSlots = {0, 1, 2};
    widgets::RadioGroup types;
    types.setItems({"Per foot", "Per foot-lb", "Per item"});
    types.setItemIndex(2);
    QGroupBox panel;
    views.controls().TypeSelection = &types;
    views.controls().MaterialsPanel = &panel;
    views.FilterPartsByType(true);
    EXPECT_EQ(data.PartsTable.filter(), "(TYPE = 2) AND (NOT DELETEDX)");
    EXPECT_EQ(panel.title(), "Parts / Materials Per item");
    // Unforced, the type filter drops to live records and the panel title to the all-items
    // caption.
    views.FilterPartsByType(false);
    EXPECT_EQ(data.PartsTable.filter(), "(NOT DELETEDX)");
    EXPECT_EQ(panel.title(), "All part and material items");

    // On the labor rates page, the labor list is narrowed to the current rate id.
    state.ActivePage = data::MainPage::LaborRates;
    state.CurrentIds[data::RecordKind::LaborRates] = 42;
    views.FilterLaborByRate(true);
    EXPECT_EQ(data.LaborTable.filter(), "(RATEID = 42) AND (NOT DELETEDX)");
}

} // namespace
} // namespace costrel::catalog::test
