/*
 * Tests what SetupServices does with a freshly started program. They cover the default field and
 * cost-basis records written on a first run, cost-basis names read back from the stored record,
 * and applying the fields to grid titles, column widths and sort choices. They also cover writing
 * the default names into an empty table and the hint timing for each help level. Each test makes
 * its own ScopedHome before starting a program, so it begins from a new database. openRecord
 * leaves a settings record in edit mode, for the test to change and post.
 */
#include "core/program_fixture.h"
#include "platform/dataset/table_component.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/radio_group.h"
#include "setup/setup_services.h"
#include "support/temp_folder.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace costrel;
using costrel::setup::SetupServices;
using costrel::test::ProgramRun;

namespace {

// Returns the run as an owned pointer, so a test can reset it to end the program before starting
// another on the same database.
std::unique_ptr<ProgramRun> firstStart()
{
    auto run = std::make_unique<ProgramRun>();
    run->start();
    return run;
}

// Opens a settings table of the data database on its only record, for editing by the test.
dataset::TableComponent& openRecord(dataset::TableComponent& table)
{
    if (!table.isOpen())
        table.open();
    table.first();
    table.edit();
    return table;
}

// Reads the column's title from the grid model's horizontal header.
QString title(widgets::DBGrid* grid, int column)
{
    return grid->model()->headerData(column, Qt::Horizontal).toString();
}

} // namespace

// A first start must leave exactly one fields record and one cost-basis record, stamped with the
// state's organisation id. Their names and in-use flags come from the built-in defaults, and the
// state holds all 15 default cost-basis slots.
TEST(SetupServices, AFreshDatabaseHasTheDefaultFieldsAndCostBasisNames)
{
    test::ScopedHome home;
    auto run = firstStart();
    ASSERT_TRUE(run->screen.State.FirstRun);
    ASSERT_TRUE(run->screen.State.DatabaseOpen);

    dataset::TableComponent& fields = run->data.FieldsTable;
    if (!fields.isOpen())
        fields.open();
    ASSERT_EQ(fields.recordCount(), 1);
    fields.first();
    EXPECT_NE(fields.integer("FLDSID"), 0);
    EXPECT_EQ(fields.integer("ORGID"), run->screen.State.OrganizationId);
    EXPECT_FALSE(fields.boolean("DELETEDX"));
    EXPECT_TRUE(fields.boolean("WINDOWS"));
    for (int slot = 1; slot <= 15; ++slot) {
        const auto& builtIn = SetupServices::DefaultEstimateFields()[static_cast<size_t>(slot - 1)];
        EXPECT_EQ(fields.text(QString("F%1NAME").arg(slot)), builtIn.name) << slot;
        EXPECT_EQ(fields.boolean(QString("F%1TYPE").arg(slot)), builtIn.inUse) << slot;
    }

    dataset::TableComponent& costs = run->data.CostFieldsTable;
    costs.open();
    ASSERT_EQ(costs.recordCount(), 1);
    costs.first();
    const QStringList fixed{"Per foot", "Per foot-lb", "Per item", "Per meter", "Per M.-kilo"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(costs.text(QString("DEFAULT%1").arg(i + 1)), fixed[i]);
    EXPECT_NE(costs.integer("COSTID"), 0);
    costs.close();
    EXPECT_EQ(run->screen.State.CostBasisNames, SetupServices::DefaultCostBasisNames());
    EXPECT_EQ(run->screen.State.CostBasisSlots.size(), 15);

    // The default fields show Code, Assy, Location, Description, Type, Quantity, Price per,
    // T. Hours and Total, and hide Index, Vendor, Section, Taxable and T. Weight.
    widgets::DBGrid* grid = run->screen.EstimateGrid;
    // A column width of 0 is how a hidden field shows in the grid.
    for (int column : {1, 3, 4, 6, 15})
        EXPECT_EQ(grid->columnWidth(column), 0) << column;
    for (int column : {2, 5, 8, 9, 13, 14, 16})
        EXPECT_GT(grid->columnWidth(column), 0) << column;
    EXPECT_EQ(title(grid, 2), "Assy");
    EXPECT_EQ(title(grid, 5), "Location");
    EXPECT_EQ(title(grid, 9), "Quantity");
    EXPECT_EQ(run->screen.State.VendorFieldName, "Do not use");
    // The first sort index name is empty, matching the "Unsorted" choice.
    EXPECT_EQ(run->screen.State.SortIndexNames.EstimateItems,
              (QStringList{"", "CODE", "ASSY", "LOCATION", "DESC", "TYPE", "QTY"}));
    EXPECT_EQ(run->screen.EstimateSortBy->items(),
              (QStringList{"Unsorted", "Code", "Assy", "Location", "Desc", "Type", "Quantity"}));
    EXPECT_EQ(run->screen.State.SortIndexNames.Parts, (QStringList{"RN", "CODE", "DESC", "PRICE", "TYPE"}));

    // A second start finds both records and adds none.
    run.reset();
    auto again = firstStart();
    EXPECT_FALSE(again->screen.State.FirstRun);
    again->data.CostFieldsTable.open();
    EXPECT_EQ(again->data.CostFieldsTable.recordCount(), 1);
    EXPECT_EQ(again->data.FieldsTable.recordCount(), 1);
}

// COSTBASISn sets the name of slot n + 4. An empty or blank COSTBASIS8 leaves 12 items, and slots
// 12 to 14 all read "Do not use". "Do not use" in COSTBASIS4 drops one item but keeps the names.
// "Per litre" in COSTBASIS9 replaces slot 13's name.
TEST(SetupServices, CostBasisNamesFollowTheStoredRecord)
{
    struct Case {
        const char* field;
        const char* value;
        int items;
        QStringList lastThree;
    };
    const QString off = SetupServices::DoNotUse;
    for (const Case& c :
         {Case{"COSTBASIS8", "", 12, {off, off, off}}, Case{"COSTBASIS8", "   ", 12, {off, off, off}},
          Case{"COSTBASIS4", "Do not use", 14, {"Per pint", "Per quart", "Per gallon"}},
          Case{"COSTBASIS9", "Per litre", 15, {"Per pint", "Per litre", "Per gallon"}}}) {
        test::ScopedHome home;
        auto run = firstStart();
        dataset::TableComponent& costs = openRecord(run->data.CostFieldsTable);
        costs.setText(c.field, c.value);
        costs.post();
        costs.close();

        run->services.LoadCostBasisNames(run->screen);
        const data::MainState& state = run->screen.State;
        ASSERT_EQ(state.CostBasisNames.size(), 15) << c.field;
        EXPECT_EQ(state.CostBasisNames.mid(12), c.lastThree) << c.field << c.value;
        EXPECT_EQ(state.CostBasisSlots.size(), c.items) << c.field << c.value;
        for (int item = 0; item < 5; ++item) {
            // In every case the first five items are the fixed slots 0 to 4.
            EXPECT_EQ(state.CostBasisSlots[item], item);
        }
        if (QString(c.field) == "COSTBASIS4") { // slot 8 is off: item 8 stands for slot 9
            EXPECT_EQ(state.CostBasisSlots[8], 9);
        }
        // LoadCostBasisNames leaves the cost-basis table closed again after reading.
        EXPECT_FALSE(run->data.CostFieldsTable.isOpen());
    }
}

// With the record deleted, loading must write the default record again: the state's organisation
// id, CREATION 0 and a positive UPDATE.
TEST(SetupServices, AnEmptyCostBasisTableGetsTheDefaultRecord)
{
    test::ScopedHome home;
    auto run = firstStart();
    dataset::TableComponent& costs = run->data.CostFieldsTable;
    costs.open();
    costs.first();
    costs.deleteRecord();
    costs.close();

    run->services.LoadCostBasisNames(run->screen);
    EXPECT_EQ(run->screen.State.CostBasisNames, SetupServices::DefaultCostBasisNames());
    costs.open();
    EXPECT_EQ(costs.recordCount(), 1);
    costs.first();
    EXPECT_EQ(costs.integer("ORGID"), run->screen.State.OrganizationId);
    EXPECT_EQ(costs.number("CREATION"), 0);
    EXPECT_GT(costs.number("UPDATE"), 0);
}

TEST(SetupServices, ApplyingTheFieldsRetitlesAndHidesColumnsAndRebuildsTheChoices)
{
    test::ScopedHome home;
    auto run = firstStart();
    dataset::TableComponent& fields = openRecord(run->data.FieldsTable);
    fields.setBoolean("F4TYPE", true);
    // The surrounding blanks are dropped: the titles and VendorFieldName read "Supplier".
    fields.setText("F4NAME", " Supplier ");
    fields.setBoolean("F3TYPE", false);
    fields.setBoolean("F6TYPE", false);
    fields.setBoolean("F14TYPE", true);
    fields.post();

    // F4 switched on with a new name, F3 and F6 switched off, F14 switched on.
    run->services.ApplyEstimateFields(run->screen);
    core::TMainScreen& screen = run->screen;
    widgets::DBGrid* grid = screen.EstimateGrid;
    EXPECT_EQ(title(grid, 3), "Supplier");
    // A column switched back on gets its stored width from EstimateColumnWidths.
    EXPECT_EQ(grid->layoutColumnWidth(3), screen.EstimateColumnWidths[3]);
    EXPECT_EQ(grid->columnWidth(2), 0);
    EXPECT_EQ(title(grid, 2), "");
    EXPECT_EQ(grid->columnWidth(5), 0);
    EXPECT_EQ(title(grid, 15), "T. Weight");
    EXPECT_EQ(title(screen.PartsGrid, 2), "Supplier");
    EXPECT_EQ(title(screen.PartsGrid, 7), "Weight");
    EXPECT_EQ(title(screen.LaborItemGrid, 2), "Supplier");

    EXPECT_EQ(screen.State.VendorFieldName, "Supplier");
    // ASSY and LOCATION leave the estimate sort choices and VENDOR joins them. The parts choices
    // gain VENDOR and WEIGHTPER, and the parts selector goes back to its first item.
    EXPECT_EQ(screen.State.SortIndexNames.EstimateItems,
              (QStringList{"", "CODE", "VENDOR", "DESC", "TYPE", "QTY"}));
    EXPECT_EQ(screen.State.SortIndexNames.Parts,
              (QStringList{"RN", "CODE", "VENDOR", "DESC", "PRICE", "TYPE", "WEIGHTPER"}));
    EXPECT_EQ(screen.State.SortIndexNames.LaborItems, (QStringList{"RN", "CODE", "SUBC", "DESC", "HOURS"}));
    EXPECT_EQ(screen.PartsSortBy->items().size(), 7);
    EXPECT_EQ(screen.PartsSortBy->itemIndex(), 0);
    // These widgets are checked only when the screen contains one of that name.
    if (auto* display = screen.findChild<widgets::RadioGroup*>("VendorFilterPanel1")) {
        EXPECT_EQ(display->items(), (QStringList{"All", "Cost basis", "Supplier"}));
    }
    if (auto* button = screen.findChild<QAbstractButton*>("ChangePartsVendor")) {
        EXPECT_EQ(button->text(), "Change Supplier");
    }
    // Section and location both off: there are no notes to edit.
    if (auto* editNotes = screen.findChild<QWidget*>("EditNames")) {
        EXPECT_FALSE(editNotes->isEnabled());
    }
}

// With the fields table emptied, the default-names click must write one record with the built-in
// names and a nonzero FLDSID. RTS is cleared, SLN is kept, and the width of column 7 is reset to
// 207.
TEST(SetupServices, DefaultNamesAreWrittenIntoAnEmptyFieldsTable)
{
    test::ScopedHome home;
    auto run = firstStart();
    dataset::TableComponent& fields = run->data.FieldsTable;
    fields.first();
    fields.deleteRecord();
    ASSERT_TRUE(fields.isEmpty());
    run->screen.State.WorkOrderOptions.RTS = true;
    run->screen.State.WorkOrderOptions.SLN = true;

    run->services.SetDefaultNamesClick(run->screen);
    ASSERT_EQ(fields.recordCount(), 1);
    fields.first();
    EXPECT_NE(fields.integer("FLDSID"), 0);
    EXPECT_EQ(fields.text("F13NAME"), "T. Hours");
    EXPECT_FALSE(fields.boolean("F5TYPE"));
    EXPECT_FALSE(run->screen.State.WorkOrderOptions.RTS);
    EXPECT_TRUE(run->screen.State.WorkOrderOptions.SLN);
    EXPECT_EQ(run->screen.EstimateColumnWidths[7], 207);
}

// Level 0 gives a 14000 ms pause with width 200, level 1 gives 3000 ms with width 100, and level 2
// gives no timing. The click on a bare screen keeps level 1 and applies its 3000 ms to the
// AdjustColumns tooltip.
TEST(SetupServices, TheHelpLevelSetsTheHintTiming)
{
    struct Case {
        int level;
        bool timed;
        int pause;
        int width;
    };
    for (const Case& c : {Case{0, true, 14000, 200}, Case{1, true, 3000, 100}, Case{2, false, 0, 0}}) {
        const auto timing = SetupServices::HintTimingFor(c.level);
        ASSERT_EQ(timing.has_value(), c.timed) << c.level;
        if (timing) {
            EXPECT_EQ(timing->hidePauseMs, c.pause);
            EXPECT_EQ(timing->captionWidth, c.width);
        }
    }
    core::TMainScreen screen;
    core::StartupServices services;
    screen.State.HelpLevel = 1;
    services.HelpLevelSelectionClick(screen);
    EXPECT_EQ(screen.State.HelpLevel, 1);
    EXPECT_EQ(screen.AdjustColumns->toolTipDuration(), 3000);
}
