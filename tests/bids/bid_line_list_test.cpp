#include "bids/bid_line_list.h"
#include "bids/item_description_lines.h"

#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "estimates/estimate_item_index.h"
#include "platform/report/number_text.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cmath>

namespace costrel::bids {
namespace {

using estimates::MarkupFractions;

const QStringList CostBasisNames{"Per foot", "Per foot-lb", "Per item", "Per meter", "Per M.-kilo",
                                 "Named 6",  "Named 7",     "Named 8",  "Named 9",   "Named 10",
                                 "Named 11", "Named 12",    "Named 13", "Named 14",  "Named 15"};

LineListItem part(const QString& desc, int type, double qty, double price)
{
    LineListItem item;
    item.row.pid = 100;
    item.row.line.isPart = true;
    item.row.line.type = type;
    item.row.line.qty = qty;
    item.row.line.price = price;
    item.row.line.lenType = 2;
    item.desc = desc;
    item.typeStr = "Per foot";
    return item;
}

LineListItem labor(const QString& desc, double qty, double hours, double rate)
{
    LineListItem item;
    item.row.pid = 100;
    item.row.line.isPart = false;
    item.row.line.type = 1;
    item.row.line.qty = qty;
    item.row.line.hours = hours;
    item.row.line.rate = rate;
    item.desc = desc;
    return item;
}

// The header and a hidden member of a single-item assembly.
LineListItem assemblyHeader(const QString& desc, float qty, float price, std::int64_t assyId)
{
    LineListItem item = part(desc, 4, qty, price);
    item.row.s5 = false;
    item.row.assyId = assyId;
    item.typeStr = "Per item";
    return item;
}
LineListItem assemblyMember(const QString& desc, float qty, float price, std::int64_t assyId)
{
    LineListItem item = part(desc, 4, qty, price);
    item.row.s4 = false;
    item.row.assyId = assyId;
    return item;
}

QStringList fieldsOf(const QString& line)
{
    return line.split('\t');
}

class LineListTest : public ::testing::Test {
protected:
    LineListTest() { report::setReportLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

TEST_F(LineListTest, EstimateDetailLinesFollowThePricingOfEachKindOfRow)
{
    LineListItem perFoot = part("  Pipe  ", 2, 2, 1.5f);
    perFoot.row.line.feet = 10;
    perFoot.row.line.inches = 6;
    LineListItem weight = part("Beam", 3, 2, 3);
    weight.row.line.feet = 10;
    weight.row.line.weightPer = 0.5f;
    weight.typeStr = "Per foot-lb";
    LineListItem named = part("Bolt", 4, 3, 2);
    named.typeStr = "cw";
    LineListItem typeZero = part("Odd", 0, 4, 2.5f);
    typeZero.typeStr = "Per item";
    LineListItem badUnit = part("Rope", 2, 2, 1);
    badUnit.row.line.lenType = 5;
    badUnit.row.line.feet = 10;

    const struct {
        LineListItem item;
        MarkupFractions markup;
        QStringList fields;
    } cases[] = {
        {labor("Install", 2, 3, 20),
         {0, 0.1f},
         {"Install", "Labor", "6.0000", "6.0000", "", "$22.0000", "$132.00"}},
        {perFoot, {0.1, 0}, {"Pipe", "Per foot", "2.0000", "10.50", "", "$1.6500", "$34.65"}},
        {weight, {}, {"Beam", "Per foot-lb", "2.0000", "10.00", "10.0000", "$3.0000", "$30.00"}},
        {named, {}, {"Bolt", "Per item", "3.0000", "", "", "$2.0000", "$6.00"}},
        {typeZero, {}, {"Odd", "Per item", "4.0000", "", "", "$2.5000", "$10.00"}},
        {badUnit, {}, {"Rope", "Per foot", "2.0000", "0.00", "", "$1.0000", "$0.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.desc.toStdString());
        const LineListItem items[] = {c.item};
        const QStringList lines = EstimateDetailLines("Warehouse", 100, items, c.markup, CostBasisNames);
        ASSERT_EQ(lines.size(), 5);
        EXPECT_EQ(fieldsOf(lines[2]), c.fields);
        EXPECT_EQ(lines[4], QString(6, '\t') + c.fields.last());
    }
}

TEST_F(LineListTest, AnAssemblyHeaderIsPricedFromItsMembersWhichGetNoLines)
{
    const LineListItem items[] = {assemblyHeader("Frame", 2, 99, 7), assemblyMember("Stud", 1, 10, 7),
                                  assemblyMember("Nail", 1, 5, 7)};
    const QStringList lines = EstimateDetailLines("Shed", 100, items, {}, CostBasisNames);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(fieldsOf(lines[2]), (QStringList{"Frame", "Per item", "2.0000", "", "", "$15.0000", "$30.00"}));
    EXPECT_EQ(lines[4], "\t\t\t\t\t\t$30.00");
}

// With markups shared out, every addendum line multiplies out: quantity x the printed price gives
// the printed amount; the item lines of the project description print the same amounts, and each
// estimate's lines add to its total.
TEST_F(LineListTest, AddendumAndDescriptionLinesPrintOneAmountThatMultipliesOut)
{
    DetailEstimate crew{"Crew",
                        100,
                        {part("Trenching, 100 ft", 4, 9.375, 48.30), part("Outlet kit", 4, 1, 9.48),
                         labor("Wiring", 2.5, 1.5, 58.5), part("Conduit", 4, 1.333, 1.005)}};
    DetailEstimate crew2{"Crew 2", 101, {part("Box", 4, 3, 7.13), labor("Helper", 1, 0.75, 29.99)}};
    for (LineListItem& item : crew2.items)
        item.row.pid = 101;
    const DetailEstimate both[] = {crew, crew2};
    const MarkupFractions markup{0.1275, 0.05};
    const SpreadMarkup spread{7123, 1155};
    const QStringList lines = EstimateDetailLines(both, markup, spread, CostBasisNames);

    std::vector<qint64> amounts, totals;
    qint64 running = 0;
    for (const QString& line : lines) {
        const QStringList f = line.split('\t');
        if (f.size() != 7 || f[0] == "eject")
            continue;
        auto cents = [](QString text) {
            return qint64(std::llround(text.remove('$').remove(',').toDouble() * 100));
        };
        if (f[0].isEmpty()) {
            totals.push_back(cents(f[6]));
            EXPECT_EQ(running, totals.back());
            running = 0;
            continue;
        }
        const qint64 amount = cents(f[6]);
        const double price = QString(f[5]).remove('$').remove(',').toDouble();
        const double qty = f[2].toDouble(); // the hours on a labor line
        EXPECT_EQ(std::llround(qty * price * 100), amount) << line.toStdString();
        amounts.push_back(amount);
        running += amount;
    }
    ASSERT_EQ(totals.size(), 2u);

    // The lines end on the bid's figure: costs plus the spread markup.
    qint64 costs = 0;
    for (const DetailEstimate& e : both)
        for (const LineListItem& item : e.items) {
            estimates::LineCostState state;
            costs += estimates::LineCents(item.row.line, state);
        }
    EXPECT_EQ(totals[0] + totals[1], costs + spread.material + spread.labor);

    // The project description's item lines: the same amounts, line for line.
    std::vector<DescriptionEstimate> described;
    for (const DetailEstimate& e : both) {
        DescriptionEstimate d{e.pid, e.desc, {}};
        for (const LineListItem& item : e.items)
            d.items.push_back({item, item.estId});
        described.push_back(d);
    }
    bool headerAdded = false;
    const QStringList itemLines =
        ItemDescriptionLines(nullptr).Build(described, {true, false}, 0, markup, CostBasisNames, headerAdded,
                                            [&](money::Cents, money::Cents) { return spread; });
    std::vector<qint64> described_amounts;
    for (const QString& line : itemLines) {
        const QStringList f = line.split('\t');
        if (f.size() == 4 && f[3].trimmed().startsWith('$'))
            described_amounts.push_back(
                qint64(std::llround(QString(f[3]).remove('$').remove(',').trimmed().toDouble() * 100)));
    }
    EXPECT_EQ(described_amounts, amounts);
}

// The markup is applied to each line in double and each figure printed rounded once; the total is
// the sum of the printed lines (the bid summary marks up the whole sum and prints 299.93).
TEST_F(LineListTest, LinesAreMarkedUpInDoubleAndTheTotalAddsThePrintedFigures)
{
    const LineListItem items[] = {part("Panel", 4, 1, 195.62), labor("Crew", 1, 1, 77.04)};
    const QStringList lines = EstimateDetailLines("Job", 100, items, {0.1, 0.1}, CostBasisNames);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(fieldsOf(lines[2]).last(), "$215.18");
    // The natural marked-up price, 195.62 x 1.1, multiplies out: 1 x $215.182 gives $215.18.
    EXPECT_EQ(fieldsOf(lines[2])[5], "$215.1820");
    EXPECT_EQ(fieldsOf(lines[3]).last(), "$84.74");
    EXPECT_EQ(lines[5], "\t\t\t\t\t\t$299.92");

    // With the bid's markup (one item on labor and materials: 10 % of 272.66 is 27.27, of which
    // 19.56 falls on material), the lines end on the bid's figure.
    const DetailEstimate job{"Job", 100, {std::begin(items), std::end(items)}};
    const QStringList bidLines =
        EstimateDetailLines({&job, 1}, {0.1, 0.1}, SpreadMarkup{1956, 771}, CostBasisNames);
    EXPECT_EQ(fieldsOf(bidLines[2]).last(), "$215.18");
    EXPECT_EQ(fieldsOf(bidLines[3]).last(), "$84.75");
    EXPECT_EQ(bidLines[5], "\t\t\t\t\t\t$299.93");
}

// The bid's markup is shared out over the lines of all its estimates (largest remainder), so the
// estimates' totals add to the bid's figure though no single line's markup does.
TEST_F(LineListTest, TheMarkupIsSharedOutOverTheLinesOfEveryEstimate)
{
    DetailEstimate estimates[] = {
        {"A", 100, {part("One", 4, 1, 0.05f), part("Two", 4, 1, 0.05f)}},
        {"B", 200, {part("Three", 4, 1, 0.05f)}},
    };
    for (DetailEstimate& e : estimates)
        for (LineListItem& item : e.items)
            item.row.pid = e.pid;
    // 10 % of 0.15 is 0.015, shown as 0.02: two cents over three lines of equal fractions.
    const QStringList lines = EstimateDetailLines(estimates, {0.1, 0}, SpreadMarkup{2, 0}, CostBasisNames);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(fieldsOf(lines[2]).last(), "$0.06");
    EXPECT_EQ(fieldsOf(lines[3]).last(), "$0.06");
    EXPECT_EQ(lines[5], "\t\t\t\t\t\t$0.12");
    EXPECT_EQ(fieldsOf(lines[8]).last(), "$0.05");
    EXPECT_EQ(lines[10], "\t\t\t\t\t\t$0.05");
}

// A single-item assembly's header is priced as the bid sums count its members: a per-item member
// with TTYPE 5 is quantity x price (6.00), not priced by weight (24.00).
TEST_F(LineListTest, AnAssemblyHeaderPricesItsPerItemMembersByQuantity)
{
    LineListItem member = assemblyMember("Bracket", 2, 3, 9);
    member.row.line.tType = 5;
    member.row.line.weightPer = 4;
    const LineListItem items[] = {assemblyHeader("Bracket kit", 1, 24, 9), member};
    // The Estimate tab keeps the full line-cost rule for the same member: 2 x 3 x 4.
    const estimates::EstimateItemRow rows[] = {items[0].row, items[1].row};
    EXPECT_EQ(estimates::SumAssemblyCostAndWeight(rows, 100, 9).cost, 24);
    const QStringList lines = EstimateDetailLines("Kit", 100, items, {}, CostBasisNames);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(fieldsOf(lines[2]).mid(5), (QStringList{"$6.0000", "$6.00"}));
    EXPECT_EQ(lines[4], "\t\t\t\t\t\t$6.00");
}

TEST_F(LineListTest, TitleHeadingAndTotalLinesHaveTheirFieldCounts)
{
    const LineListItem items[] = {labor("A", 1, 1, 10), labor("B", 1, 1, 0.125f)};
    const QStringList lines = EstimateDetailLines("Warehouse ", 100, items, {}, CostBasisNames);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "desc\tWarehouse ");
    EXPECT_EQ(lines[1], "eject\tWarehouse  details\t\t\t\t\t");
    EXPECT_EQ(fieldsOf(lines[1]).size(), 7);
    EXPECT_EQ(fieldsOf(lines[2]).size(), 7);
    EXPECT_EQ(lines[4], "");
    // The total adds the amounts in double and rounds half away from zero: 10 + 0.125.
    EXPECT_EQ(lines[5], "\t\t\t\t\t\t$10.13");
}

TEST_F(LineListTest, AnEstimateWithoutLiveItemsGivesExactlyFourLines)
{
    LineListItem gone = labor("Gone", 1, 1, 10);
    gone.row.deleted = true;
    LineListItem other = labor("Other estimate", 1, 1, 10);
    other.row.pid = 200;
    const LineListItem items[] = {gone, other};
    const QStringList lines = EstimateDetailLines("Empty", 100, items, {}, CostBasisNames);
    EXPECT_EQ(lines, (QStringList{"desc\tEmpty", "eject\tEmpty details\t\t\t\t\t", "", "\t\t\t\t\t\t$0.00"}));
}

TEST_F(LineListTest, SummaryLinesSkipOtherBidsAndApplyTheMarkups)
{
    const SummaryRow rows[] = {
        {5, "Basement ", 100, 200},
        {6, "Other bid", 1000, 1000},
        {5, "", 10, 20},
    };
    const QStringList lines = SummaryLines("Room", 5, rows, {0.5, 0.1});
    EXPECT_EQ(lines, (QStringList{
                         "eject\tRoom summary\t\t",
                         "Basement\t\t\t\t$110.00\t$300.00\t$410.00",
                         "\t\t\t\t$11.00\t$30.00\t$41.00",
                         "",
                         "\t\t\t\t$121.00\t$330.00\t$451.00",
                     }));
    EXPECT_EQ(fieldsOf(lines[0]).size(), 4);
    EXPECT_EQ(SummaryLines("", 5, {}, {}).first(), "eject\t summary\t\t");
}

// Stored sums are read in double: a section of 131,072.01 (or 1,138,145.35) prints as stored, and
// each total adds the figures printed in its row or column.
TEST_F(LineListTest, SummaryLinesPrintStoredSumsAsStoredAndAddWhatTheyPrint)
{
    const SummaryRow plain[] = {{5, "Hall", 0, 131072.01}, {5, "Tower", 1138145.35, 0}};
    EXPECT_EQ(SummaryLines("Room", 5, plain, {}),
              (QStringList{"eject\tRoom summary\t\t", "Hall\t\t\t\t$0.00\t$131,072.01\t$131,072.01",
                           "Tower\t\t\t\t$1,138,145.35\t$0.00\t$1,138,145.35", "",
                           "\t\t\t\t$1,138,145.35\t$131,072.01\t$1,269,217.36"}));

    // 10 % of 0.10 is one cent on each side, shared out over the two rows of 0.05: the first row
    // takes it (equal fractions go to the earlier row), so the totals are the markup shown once,
    // not twice (0.12), and still the sum of the rows printed.
    const SummaryRow halves[] = {{5, "A", 0.05, 0.05}, {5, "B", 0.05, 0.05}};
    EXPECT_EQ(SummaryLines("Room", 5, halves, {0.1, 0.1}),
              (QStringList{"eject\tRoom summary\t\t", "A\t\t\t\t$0.06\t$0.06\t$0.12",
                           "B\t\t\t\t$0.05\t$0.05\t$0.10", "", "\t\t\t\t$0.11\t$0.11\t$0.22"}));
    // The bid's own markup, where it rounds otherwise, is the one shared out.
    EXPECT_EQ(SummaryLines("Room", 5, halves, {0.1, 0.1}, SpreadMarkup{2, 0}).last(),
              "\t\t\t\t$0.10\t$0.12\t$0.22");
}

TEST_F(LineListTest, TabFieldGivesTheLastFieldWhenShort)
{
    const struct {
        QString line;
        int n;
        QString expected;
    } cases[] = {
        {"a\tb\tc", 1, "a"}, {"a\tb\tc", 3, "c"}, {"a\tb\tc", 4, "c"}, {"abc", 3, "abc"},
        {"a\t\tc", 2, ""},   {"a\tb", 0, "b"},    {"", 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TabField(c.line, c.n), c.expected) << c.line.toStdString() << " " << c.n;
}

// The list built from the tables: links, estimates and items through the index.
class LineListTablesTest : public LineListTest {
protected:
    LineListTablesTest()
    {
        data::createDataDatabase(folder.path());
        data.CostrelDatabase.setFolder(folder.path());
        for (dataset::TableComponent* t : {&data.ProjectsTable, &data.IProjectTable, &data.EstimateTable,
                                           &data.EstimateTable2, &data.MatssumTable})
            t->open();
        index.attach(&data.EstimateTable2);
    }

    void add(dataset::TableComponent& t, const std::function<void(dataset::TableComponent&)>& fill)
    {
        t.append();
        fill(t);
        t.post();
    }
    void addEstimate(qint64 pid, const QString& desc, bool deleted = false)
    {
        add(data.ProjectsTable, [&](auto& t) {
            t.setInteger("PID", pid);
            t.setText("DESC", desc);
            t.setBoolean("DELETEDX", deleted);
        });
    }
    void link(qint64 bid, qint64 pid, bool deleted = false)
    {
        add(data.IProjectTable, [&](auto& t) {
            t.setInteger("IPID", ++lastId);
            t.setInteger("BIDID", bid);
            t.setInteger("PID", pid);
            t.setBoolean("DELETEDX", deleted);
        });
    }
    void addLabor(qint64 pid, const QString& desc, double rate)
    {
        add(data.EstimateTable, [&](auto& t) {
            t.setInteger("ESTID", ++lastId);
            t.setInteger("PID", pid);
            t.setBoolean("ISPART", false);
            t.setInteger("TYPE", 1);
            t.setNumber("QTY", 1);
            t.setNumber("HOURS", 1);
            t.setNumber("RATE", rate);
            t.setBoolean("S4", true);
            t.setBoolean("S5", true);
            t.setText("DESC", desc);
        });
    }

    costrel::test::TempFolder folder;
    data::TEstimateData data;
    estimates::EstimateItemIndex index;
    qint64 lastId = 1000;
};

TEST_F(LineListTablesTest, EstimateDetailsListTheBidsLiveEstimatesInRecordOrder)
{
    addEstimate(300, "Second by link, first by record");
    addEstimate(100, "Warehouse");
    addEstimate(200, "Not in the bid");
    addEstimate(400, "Soft-deleted estimate", true);
    addEstimate(500, "Link removed");
    link(5, 100);
    link(5, 300);
    link(6, 200);
    link(5, 400);
    link(5, 500, true);
    addLabor(100, "Install", 20);
    addLabor(200, "Elsewhere", 30);
    addLabor(300, "Paint", 10);

    BidLineList list(data, index);
    const QStringList lines = list.Build(EstimateDetails, 5, {}, "Section", "Location", CostBasisNames);
    EXPECT_EQ(lines,
              (QStringList{"desc\tSecond by link, first by record",
                           "eject\tSecond by link, first by record details\t\t\t\t\t",
                           "Paint\tLabor\t1.0000\t1.0000\t\t$10.0000\t$10.00", "", "\t\t\t\t\t\t$10.00",
                           "desc\tWarehouse", "eject\tWarehouse details\t\t\t\t\t",
                           "Install\tLabor\t1.0000\t1.0000\t\t$20.0000\t$20.00", "", "\t\t\t\t\t\t$20.00"}));
    EXPECT_TRUE(list.Build(EstimateDetails, 7, {}, "Section", "Location", CostBasisNames).isEmpty());
    EXPECT_TRUE(list.Build(NoAddendum, 5, {}, "Section", "Location", CostBasisNames).isEmpty());
    EXPECT_TRUE(list.Build(9, 5, {}, "Section", "Location", CostBasisNames).isEmpty());
}

TEST_F(LineListTablesTest, SectionSummaryReadsTheSumsInDescriptionOrder)
{
    for (auto [bid, desc, labor] :
         {std::tuple{5, "Roof", 10.0}, std::tuple{6, "Attic", 99.0}, std::tuple{5, "Basement", 20.0}}) {
        add(data.MatssumTable, [&](auto& t) {
            t.setInteger("MATSID", ++lastId);
            t.setInteger("BIDID", bid);
            t.setText("MATSDESC", desc);
            t.setNumber("LABORSUM", labor);
            t.setNumber("MATSSUM", 1);
        });
    }
    BidLineList list(data, index);
    const QStringList lines = list.Build(SectionSummary, 5, {}, "Room", "Floor", CostBasisNames);
    EXPECT_EQ(lines, (QStringList{"eject\tRoom summary\t\t", "Basement\t\t\t\t$20.00\t$1.00\t$21.00",
                                  "Roof\t\t\t\t$10.00\t$1.00\t$11.00", "", "\t\t\t\t$30.00\t$2.00\t$32.00"}));
}

// The addendum's price of a line is its natural marked-up price, worked exactly, wherever that has
// at most nine decimals and multiplies out; otherwise the shortest price of at least four decimals
// that does. Lengths that no binary fraction holds (6 ft 1 in, 10 ft 4 in, 2.2 m, 30 cm), with the
// units and lengths shown and hidden; an assembly whose price per assembly has ten decimals.
TEST_F(LineListTest, APrintedPriceIsTheExactNaturalPriceOrTheShortestThatMultipliesOut)
{
    auto length = [](int type, int lenType, double qty, double price, double feet, double inches,
                     double meters) {
        LineListItem item = part("Length", type, qty, price);
        item.row.line.lenType = lenType;
        item.row.line.feet = feet;
        item.row.line.inches = inches;
        item.row.line.meters = meters;
        return item;
    };
    LineListItem header = part("Kit", 4, 0.125, 0);
    header.row.s5 = false;
    header.row.assyId = 4;
    LineListItem member = part("Strap", 4, 1.234567, 12.3457); // 15.2415938119 per kit
    member.row.s4 = false;
    member.row.assyId = 4;
    const struct {
        const char* what;
        LineListItem item;
        double markup;
        bool unitsShown;
        const char* price;  // as the addendum prints it
        const char* amount; // the line's amount
    } cases[] = {
        // 12.40 x 73/12 is 75.4333...: no natural price of nine decimals or fewer.
        {"6 ft 1 in, hidden", length(2, 2, 1, 12.4, 6, 1, 0), 0, false, "$75.4300", "$75.43"},
        {"6 ft 1 in, shown", length(2, 2, 1, 12.4, 6, 1, 0), 0, true, "$12.4000", "$75.43"},
        // 3 x 31/3 is 31 exactly; through a double it was $30.999999999.
        {"10 ft 4 in, hidden", length(2, 2, 1, 3, 10, 4, 0), 0, false, "$31.0000", "$31.00"},
        {"2.2 m marked up, hidden", length(5, 1, 1, 13.57, 0, 0, 2.2), 0.1, false, "$32.8394", "$32.84"},
        {"30 cm marked up, shown", length(5, 2, 3, 0.07, 0, 0, 0.3), 0.145, true, "$0.08015", "$7.21"},
        {"30 cm marked up, hidden", length(5, 2, 3, 0.07, 0, 0, 0.3), 0.145, false, "$2.4045", "$7.21"},
        // Ten decimals per kit: printed to nine it was $15.241593812.
        {"assembly of ten decimals", header, 0, true, "$15.2800", "$1.91"},
        // The markup goes on the line's cents: $1,167.58 x 1.1 is $1,284.34, as 30.625 h x $41.9375 is.
        {"labor marked up", labor("Crew", 1, 30.625, 38.125), 0.1, true, "$41.9375", "$1,284.34"},
        // $1,167.58 x 1.1275 is $1,316.45, which the natural $42.9859375 misses by a cent.
        {"labor marked up off the cent", labor("Crew", 1, 30.625, 38.125), 0.1275, true, "$42.9861",
         "$1,316.45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<estimates::EstimateItemRow> rows{c.item.row, member.row};
        const MarkupFractions markup{c.markup, c.markup};
        const LineFigures f = LineFiguresOf(c.item, rows, markup);
        const money::Cents amount = money::ToCents(f.amount);
        EXPECT_EQ(report::moneyText(f.amount), c.amount);
        const PrintedFigures printed = PrintedFiguresOf(f, amount, AddendumColumns(c.unitsShown));
        EXPECT_EQ(printed.price, c.price);
    }
}

// Hours print whole (QTY x HOURS to its last decimal) and the rate as entered on the addendum and
// in the project description, with units and lengths or without; a natural price keeps every digit
// at any size.
TEST_F(LineListTest, HoursPrintWholeAndTheRateAsEnteredOnEveryPage)
{
    const struct {
        const char* what;
        LineListItem item;
        double markup;
        const char* qty;
        // The addendum's price (four decimals at least) and the description's (two).
        const char* addendumPrice;
        const char* descriptionPrice;
        const char* amount;
    } cases[] = {
        {"ten decimals of hours", labor("Crew", 11.0625, 0.433333, 42.375), 0, "4.7937463125", "$42.3750",
         "$42.375", "$203.13"},
        // The markup goes on the line's cents ($203.13 x 1.1 is $223.44) where the natural rate
        // $46.6125 gives $223.45: the rate is fitted.
        {"marked up a cent off", labor("Crew", 11.0625, 0.433333, 42.375), 0.1, "4.7937463125", "$46.6107",
         "$46.61", "$223.44"},
        {"natural price above $100 million", part("Chiller plant", 4, 1, 78079967.9132325), 0.5, nullptr,
         "$117,119,951.86984875", "$117,119,951.86984875", "$117,119,951.87"},
        {"natural price above $1 billion", part("Tower", 4, 1, 1944687311.991765), 0.125, nullptr,
         "$2,187,773,225.990735625", "$2,187,773,225.990735625", "$2,187,773,225.99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<estimates::EstimateItemRow> rows{c.item.row};
        const LineFigures f = LineFiguresOf(c.item, rows, MarkupFractions{c.markup, c.markup});
        const money::Cents amount = money::ToCents(f.amount);
        EXPECT_EQ(report::moneyText(f.amount), c.amount);
        for (bool unitsShown : {true, false}) {
            const PrintedFigures addendum = PrintedFiguresOf(f, amount, AddendumColumns(unitsShown));
            const PrintedFigures description = PrintedFiguresOf(f, amount, DescriptionColumns(unitsShown));
            if (c.qty) {
                EXPECT_EQ(addendum.qty, c.qty);
                EXPECT_EQ(description.qty, c.qty);
            }
            EXPECT_EQ(addendum.price, c.addendumPrice);
            EXPECT_EQ(description.price, c.descriptionPrice);
        }
    }
}

// A weight or hours of more digits than a double holds print from their exact value: the product of
// the stored figures, rounded once to the decimals the column shows, never a double's neighbour.
TEST_F(LineListTest, FiguresOfTenWholeDigitsPrintFromTheirExactValues)
{
    auto byWeight = [](double qty, double weightPer, double feet, double price) {
        LineListItem item = part("Girder", 3, qty, price);
        item.row.line.weightPer = weightPer;
        item.row.line.feet = feet;
        return item;
    };
    const struct {
        const char* what;
        LineListItem item;
        const char* qty;
        const char* weight; // the addendum's, with units and lengths
    } cases[] = {
        // 11261.390625 x 137 ft x 1371.7421 is 2116338136.6055203125, six decimals shown.
        {"weight of ten decimals", byWeight(11261.390625, 1371.7421, 137, 0.0001), "11261.390625",
         "2116338136.605520"},
        // Exactly three decimals: printed with the column's four, not six.
        {"weight of three decimals", byWeight(1, 1234567890.005, 1, 0.0001), "1.0000", "1234567890.0050"},
        {"hours of twelve decimals", labor("Crew", 5405838.360499, 1849.688064, 0.01),
         "9999114691.328329383936", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<estimates::EstimateItemRow> rows{c.item.row};
        const LineFigures f = LineFiguresOf(c.item, rows, MarkupFractions{});
        const PrintedFigures printed = PrintedFiguresOf(f, money::ToCents(f.amount), AddendumColumns(true));
        EXPECT_EQ(printed.qty, c.qty);
        if (c.weight) {
            EXPECT_EQ(printed.weight, c.weight);
        }
    }
}

} // namespace
} // namespace costrel::bids
