// The setup's rules over the tables: report sort orders, colour storage, organisation id, the
// section rule and the cost-basis choice.
#include "core/program_fixture.h"
#include "data/record_stamping.h"
#include "platform/dataset/table_component.h"
#include "setup/colour_settings.h"
#include "setup/organization_id.h"
#include "setup/section_field.h"
#include "setup/setup_services.h"
#include "setup/sort_orders.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <set>

using namespace costrel;
using costrel::setup::SetupServices;
using costrel::test::ProgramRun;

namespace {

// The value the tests put into a field box or a cost-basis name to switch that field or slot off.
const QString Off = QStringLiteral("Do not use");

// One sort record as read back. It holds the user-visible NAME, up to four keys and the record's
// SORTID. Each key has a direction (SOn), a field caption (AFn) and the column number derived from
// that caption (SFn).
struct StoredSort {
    QString name;
    std::array<QString, 4> directions, captions;
    std::array<int, 4> columns;
    std::int64_t id;
};

// Collects every sort record keyed by ONAME, the sort's fixed identity, so tests find a sort even
// after its NAME was renamed or cut. If two records shared an ONAME, the later one in table order
// would replace the earlier in the map.
std::map<QString, StoredSort> storedSorts(dataset::TableComponent& sorts)
{
    if (!sorts.isOpen())
        sorts.open();
    // Refreshing makes records posted by the code under test visible to this walk.
    sorts.refresh();
    std::map<QString, StoredSort> out;
    for (sorts.first(); !sorts.eof(); sorts.next()) {
        StoredSort s;
        s.name = sorts.text("NAME");
        for (int k = 0; k < 4; ++k) {
            s.directions[k] = sorts.text(QString("SO%1").arg(k + 1));
            s.captions[k] = sorts.text(QString("AF%1").arg(k + 1));
            s.columns[k] = static_cast<int>(sorts.integer(QString("SF%1").arg(k + 1)));
        }
        s.id = sorts.integer("SORTID");
        out[sorts.text("ONAME")] = s;
    }
    return out;
}

// The seven field boxes the tests start from: two blank, "Assy" at index 3, "Location" at index 6,
// and indexes 2, 4 and 5 switched off. From these the defaults give six sorts: Code, Assembly,
// Location, Desc, Type and Quantity.
setup::SortFieldBoxes defaultBoxes()
{
    return {"", "", Off, "Assy", Off, Off, "Location"};
}

// Gives each test its own home folder and a started program. Members are destroyed in reverse
// order, so the program run ends before its home folder goes.
struct Started {
    test::ScopedHome home;
    std::unique_ptr<ProgramRun> run = std::make_unique<ProgramRun>();
    Started() { run->start(); }
    dataset::TableComponent& sorts() { return run->data.SortTable; }
    data::MainState& state() { return run->screen.State; }
};

// Starts the sort table from nothing, so the counts the tests check come only from
// EnsureDefaultSorts.
void emptySorts(Started& s)
{
    data::DeleteAllRecords(s.state(), s.sorts(), false);
}

} // namespace

// Caption lookup is exact. Lower-case "qty", the empty text and "Code " with a trailing blank all
// fall back to column 2 (Code), and each one shows its own error box.
TEST(SortOrders, CaptionsGiveTheirFieldNumbersAndAnUnknownOneSortsByCode)
{
    const std::pair<const char*, int> cases[] = {
        {"Code", 2},       {"Index", 23},       {"Assembly", 22},    {"Qty", 6},        {"Desc", 7},
        {"Weight per", 8}, {"Hours", 9},        {"Type", 10},        {"Price per", 16}, {"Section", 18},
        {"Location", 19},  {"Calc length", 42}, {"Calc weight", 41}, {"Calc cost", 43}, {"Vendor", 21},
    };
    // Records the message boxes shown while it lives. The known captions must show none.
    test::MessageRecorder boxes;
    for (const auto& [caption, number] : cases)
        EXPECT_EQ(setup::SortColumnNumber(caption), number) << caption;
    EXPECT_TRUE(boxes.shown().isEmpty());
    for (const char* unknown : {"qty", "", "Code "}) {
        EXPECT_EQ(setup::SortColumnNumber(unknown), 2) << unknown;
    }
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[0].text, "Field qty is unknown");
    EXPECT_EQ(boxes.shown()[0].caption, "Costrel Works");
    EXPECT_EQ(boxes.shown()[0].icon, widgets::MessageIcon::Error);
}

TEST(SortOrders, TheDefaultFieldsGiveSixSortsWithTheirKeys)
{
    Started s;
    emptySorts(s);
    setup::EnsureDefaultSorts(s.state(), s.sorts(), defaultBoxes(), false);
    const auto sorts = storedSorts(s.sorts());
    ASSERT_EQ(sorts.size(), 6u);
    const std::pair<const char*, const char*> names[] = {
        {"Code", "Code, A-Z"}, {"Assembly", "Assy, A-Z"}, {"Location", "Location, A-Z"},
        {"Desc", "Desc, A-Z"}, {"Type", "Type"},          {"Quantity", "Quantity"}};
    for (const auto& [identity, name] : names) {
        ASSERT_TRUE(sorts.count(identity)) << identity;
        EXPECT_EQ(sorts.at(identity).name, name);
    }
    const StoredSort& code = sorts.at("Code");
    // The Code sort keys on Code, Section, Vendor and Calc weight, the last one descending.
    EXPECT_EQ(code.columns, (std::array<int, 4>{2, 18, 21, 41}));
    EXPECT_EQ(code.directions, (std::array<QString, 4>{"Asc", "Asc", "Asc", "Des"}));
    EXPECT_EQ(code.captions, (std::array<QString, 4>{"Code", "Section", "Vendor", "Calc weight"}));
    EXPECT_EQ(sorts.at("Quantity").columns, (std::array<int, 4>{6, 2, 18, 19}));
    EXPECT_EQ(sorts.at("Location").columns, (std::array<int, 4>{19, 18, 21, 2}));

    // Run again: nothing is added, the user's keys are kept.
    s.sorts().first();
    // Walks to the Code record. The earlier ASSERT guarantees that such a record exists.
    while (s.sorts().text("ONAME") != "Code")
        s.sorts().next();
    s.sorts().edit();
    // Changing the second caption to Desc must make a rerun recompute SF2 as 7, while the record
    // itself, with its id, is kept rather than recreated.
    s.sorts().setText("AF2", "Desc");
    s.sorts().post();
    setup::EnsureDefaultSorts(s.state(), s.sorts(), defaultBoxes(), false);
    const auto again = storedSorts(s.sorts());
    EXPECT_EQ(again.size(), 6u);
    EXPECT_EQ(again.at("Code").columns, (std::array<int, 4>{2, 7, 21, 41}));
    EXPECT_EQ(again.at("Code").id, code.id);
}

// A box with a trailing blank, "Supplier ", still names its sort "Supplier, A-Z". Switching Index
// on adds an Index sort keyed 23, 2, 18, 41. Switching the vendor box off removes the Vendor sort.
// Renaming it "Maker" brings the sort back with the default keys 21, 18, 19, 2.
TEST(SortOrders, AFieldSwitchedOffLosesItsSortAndGetsItBackWithTheDefaultKeys)
{
    Started s;
    emptySorts(s);
    setup::SortFieldBoxes boxes = defaultBoxes();
    boxes[4] = "Supplier ";
    boxes[2] = "Index";
    setup::EnsureDefaultSorts(s.state(), s.sorts(), boxes, false);
    auto sorts = storedSorts(s.sorts());
    ASSERT_TRUE(sorts.count("Vendor"));
    EXPECT_EQ(sorts.at("Vendor").name, "Supplier, A-Z");
    EXPECT_EQ(sorts.at("Index").name, "Index");
    EXPECT_EQ(sorts.at("Index").columns, (std::array<int, 4>{23, 2, 18, 41}));

    boxes[4] = Off;
    setup::EnsureDefaultSorts(s.state(), s.sorts(), boxes, false);
    EXPECT_FALSE(storedSorts(s.sorts()).count("Vendor"));

    boxes[4] = "Maker";
    setup::EnsureDefaultSorts(s.state(), s.sorts(), boxes, false);
    sorts = storedSorts(s.sorts());
    ASSERT_TRUE(sorts.count("Vendor"));
    EXPECT_EQ(sorts.at("Vendor").name, "Maker, A-Z");
    EXPECT_EQ(sorts.at("Vendor").columns, (std::array<int, 4>{21, 18, 19, 2}));
}

// RenameSort keeps the first 15 characters, so "A very long assembly name" becomes "A very long
// ass". It matches the identity case-sensitively, so "assembly" changes nothing. A reset (true)
// rebuilds all six sorts with default names and a fresh id for each.
TEST(SortOrders, ResetRecreatesTheDefaultsWithNewIdsAndRenameCutsTheName)
{
    Started s;
    emptySorts(s);
    setup::EnsureDefaultSorts(s.state(), s.sorts(), defaultBoxes(), false);
    const auto before = storedSorts(s.sorts());
    setup::RenameSort(s.sorts(), "Assembly", "A very long assembly name");
    EXPECT_EQ(storedSorts(s.sorts()).at("Assembly").name, "A very long ass");
    setup::RenameSort(s.sorts(), "assembly", "ignored");
    EXPECT_EQ(storedSorts(s.sorts()).at("Assembly").name, "A very long ass");

    setup::EnsureDefaultSorts(s.state(), s.sorts(), defaultBoxes(), true);
    const auto after = storedSorts(s.sorts());
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after.at("Assembly").name, "Assy, A-Z");
    for (const auto& [identity, sort] : after)
        EXPECT_NE(sort.id, before.at(identity).id) << identity.toStdString();
}

// Only the bad caption is reported, once, and its column falls back to 2 (Code).
TEST(SortOrders, AnUnknownCaptionIsReportedOnceAndSortsByCode)
{
    Started s;
    emptySorts(s);
    setup::EnsureDefaultSorts(s.state(), s.sorts(), defaultBoxes(), false);
    s.sorts().first();
    while (s.sorts().text("ONAME") != "Quantity")
        s.sorts().next();
    s.sorts().edit();
    s.sorts().setText("AF1", "qty");
    s.sorts().post();
    test::MessageRecorder boxes;
    setup::ComputeSortColumns(s.sorts());
    EXPECT_EQ(boxes.texts(), QStringList{"Field qty is unknown"});
    EXPECT_EQ(storedSorts(s.sorts()).at("Quantity").columns[0], 2);
}

// The fields record's F3NAME is renamed to Kit and applied, and the Assembly sort is renamed to
// match. SetDefaultNamesClick must then bring back both the field name and the sort name "Assy,
// A-Z".
TEST(SortOrders, DefaultFieldsRenameTheSortsWithTheNewNames)
{
    Started s;
    SetupServices services(core::SetupContextFor(s.run->screen));
    // The user renamed the assembly field; the defaults bring back "Assy".
    s.run->data.FieldsTable.open();
    s.run->data.FieldsTable.first();
    s.run->data.FieldsTable.edit();
    s.run->data.FieldsTable.setText("F3NAME", "Kit");
    s.run->data.FieldsTable.post();
    services.ApplyEstimateFields();
    setup::RenameSort(s.sorts(), "Assembly", "Kit, A-Z");
    services.SetDefaultNamesClick();
    EXPECT_EQ(storedSorts(s.sorts()).at("Assembly").name, "Assy, A-Z");
}

// Colours are stored with red in the low byte: (255, 247, 232) is stored as 0xE8F7FF and (1, 2, 3)
// as 0x030201. Black becomes 0x010101, not zero. ShownColour turns a stored value back into the
// colour.
TEST(ColourStorage, BlackIsStoredAsNearBlackAndTheDefaultsAreThePartsValues)
{
    EXPECT_EQ(setup::StoredColourValue(Qt::black), 0x010101);
    EXPECT_EQ(setup::StoredColourValue(QColor(255, 247, 232)), 0xE8F7FF);
    EXPECT_EQ(setup::StoredColourValue(QColor(1, 2, 3)), 0x030201);
    EXPECT_EQ(setup::ButtonFaceColour, -2147483633);
    EXPECT_EQ(setup::ShownColour(0xE8F7FF), QColor(255, 247, 232));
    EXPECT_EQ(std::string(setup::ColourSettings()[setup::EditColourIndex].field), "CBACK1");
}

// Draws 2000 ids, each in [2, 999999999]. More than 1990 distinct values leaves room for a few
// repeats.
TEST(OrganizationId, DrawnIdsAreInRangeAndSpread)
{
    std::set<std::int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::int64_t id = setup::RandomOrganizationId();
        ASSERT_GE(id, 2);
        ASSERT_LE(id, 999999999);
        seen.insert(id);
    }
    EXPECT_GT(seen.size(), 1990u);
}

// Changing to the current id returns false and does nothing: no status lines are sent and the
// login stays. A new id updates the state and ORGID, clears ORGIDEXTS and the login, and sends 25
// status lines. Every record of the three tables is restamped with the new ORGID and CREATION 0.
TEST(OrganizationId, ChangeIdRestampsEveryRecordAndClearsTheLogin)
{
    Started s;
    data::TEstimateData& d = s.run->data;
    data::ProgramOptions login;
    login.USERNAME = "me";
    login.PASSWORD = "secret";
    // Writes only the two login fields into the params table.
    login.write(d.ParamsTable, {"USERNAME", "PASSWORD"});
    QStringList statuses;
    auto status = [&](const QString& text) { statuses << text; };

    EXPECT_FALSE(setup::ChangeOrganizationId(s.state(), d, s.state().OrganizationId, status));
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_EQ(s.run->options().USERNAME, "me");

    // The first run's records are defaults (UPDATE 0); the field names are then edited.
    d.FieldsTable.open();
    d.FieldsTable.first();
    EXPECT_EQ(d.FieldsTable.number("UPDATE"), 0);
    d.FieldsTable.edit();
    // A nonzero UPDATE marks the record as edited. The id change must raise it further, while the
    // unedited cost-basis default keeps 0.
    d.FieldsTable.setNumber("UPDATE", 5.0);
    d.FieldsTable.post();
    const double updateBefore = d.FieldsTable.number("UPDATE");
    ASSERT_TRUE(setup::ChangeOrganizationId(s.state(), d, 123456789, status));
    EXPECT_EQ(s.state().OrganizationId, 123456789);
    const data::ProgramOptions options = s.run->options();
    EXPECT_EQ(options.ORGID, 123456789);
    EXPECT_FALSE(options.ORGIDEXTS);
    EXPECT_EQ(options.USERNAME, "");
    EXPECT_EQ(options.PASSWORD, "");
    EXPECT_EQ(statuses.size(), 25);
    for (dataset::TableComponent* table : {&d.FieldsTable, &d.CostFieldsTable, &d.MyCompanyTable}) {
        if (!table->isOpen())
            table->open();
        table->refresh();
        for (table->first(); !table->eof(); table->next()) {
            EXPECT_EQ(table->integer("ORGID"), 123456789) << table->tableName().toStdString();
            EXPECT_EQ(table->number("CREATION"), 0);
        }
    }
    d.FieldsTable.first();
    EXPECT_GT(d.FieldsTable.number("UPDATE"), updateBefore);
    // A default nobody edited stays one, so that the organisation's own record wins over it.
    d.CostFieldsTable.first();
    EXPECT_EQ(d.CostFieldsTable.number("UPDATE"), 0);
}

// Starting from mode 1 with a copy count of 7, choosing mode 0 sets the count to 4 and makes
// SectionRuleChanged report a change. Choosing mode 1 leaves whatever count is there, whether 4 or
// 9.
TEST(SectionRule, OtherModesCopyFourAndOnlyAChangeMarks)
{
    data::SectionFill fill{1, 7};
    EXPECT_FALSE(setup::SectionRuleChanged(fill, 1, 7));
    setup::ChooseSectionMode(fill, 0);
    EXPECT_EQ(fill.mode, 0);
    EXPECT_EQ(fill.SectionCopyCount, 4);
    EXPECT_TRUE(setup::SectionRuleChanged(fill, 1, 7));
    setup::ChooseSectionMode(fill, 1);
    EXPECT_EQ(fill.SectionCopyCount, 4);
    fill.SectionCopyCount = 9;
    setup::ChooseSectionMode(fill, 1);
    EXPECT_EQ(fill.SectionCopyCount, 9);
}

// Appends three estimates, the second one marked deleted, all with S1 false.
// MarkEstimatesForUpdate must then set S1 and a positive UPDATE on each of them.
TEST(SectionRule, MarkingReachesEveryEstimateIncludingDeletedOnes)
{
    Started s;
    dataset::TableComponent& projects = s.run->data.ProjectsTable4;
    if (!projects.isOpen())
        projects.open();
    for (int i = 0; i < 3; ++i) {
        projects.append();
        projects.setInteger("PID", 1000 + i);
        projects.setBoolean("DELETEDX", i == 1);
        projects.setBoolean("S1", false);
        projects.post();
    }
    setup::MarkEstimatesForUpdate(s.state(), projects);
    // Turning the filter off lets the walk visit the deleted record too. The count only needs to
    // reach the three records appended here.
    projects.setFiltered(false);
    projects.refresh();
    int marked = 0;
    for (projects.first(); !projects.eof(); projects.next()) {
        EXPECT_TRUE(projects.boolean("S1"));
        EXPECT_GT(projects.number("UPDATE"), 0);
        ++marked;
    }
    EXPECT_GE(marked, 3);
    // The section mode is stored in MYZIP6 and the copy count in MYZIP5.
    setup::StoreSectionRule(s.run->data.ParamsTable, data::SectionFill{0, 4});
    EXPECT_EQ(s.run->options().MYZIP6, 0);
    EXPECT_EQ(s.run->options().MYZIP5, 4);
}

// With slot 8 switched off the choice has 14 items, and item 8 stands for slot 9 ("Per cu yard").
// SetCustomCostBasis takes the ten names after the five fixed ones, so custom index 3 is slot 8
// and custom index 0 is slot 5. Slot 5's long name is cut to 20 characters, and slot 0 stays "Per
// foot".
TEST(CostBasis, ASlotSwitchedOffShiftsTheItemsAndLongNamesAreCut)
{
    QStringList names = SetupServices::DefaultCostBasisNames();
    names[8] = Off;
    const setup::CostBasisChoice choice = setup::CostBasisChoiceFor(names);
    ASSERT_EQ(choice.items.size(), 14);
    EXPECT_EQ(choice.items[8], "Per cu yard");
    EXPECT_EQ(choice.itemSlots[8], 9);

    Started s;
    SetupServices services(core::SetupContextFor(s.run->screen));
    QStringList custom = SetupServices::DefaultCostBasisNames().mid(5);
    custom[3] = Off;
    custom[0] = "Per square yard of carpet";
    services.SetCustomCostBasis(custom);
    EXPECT_EQ(s.state().CostBasisSlots.size(), 14);
    EXPECT_EQ(s.state().CostBasisSlots[8], 9);
    EXPECT_EQ(s.state().CostBasisNames[5], "Per square yard of c");
    EXPECT_EQ(s.state().CostBasisNames[0], "Per foot");
}
