// A list keeps its order until the user asks for another (a sort choice, a find) or adds a row: the
// same rows in the same order on every visit, on both catalog tabs and after a restart, and a new row
// where the order puts it, current, so that a double click or F2 reaches the row the user sees.
#include "bids/bid_contents_page.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/radio_group.h"
#include "typing_fixture.h"

#include <QLineEdit>

namespace costrel::test {
namespace {

using widgets::NavigateButton;

// Descriptions as a contractor types them: sixty characters, several alike in their first words.
const std::vector<std::pair<const char*, const char*>> assemblies = {
    {"WALL-10", "Wall framing, 2x6 studs at 16 in. centres, dbl top plate, 10"},
    {"MEP-RGH", "Wall framing, 2x6 studs at 16 in. centres, dbl top plate, 08"},
    {"AB175", "Attic & basement rough-in, branch circuits, boxes & conduit"},
    {"ZX-1", "Wall framing, 2x6 studs at 16 in. centres, dbl top plate, 10"},
};

class GridOrder : public TypingFixture {
protected:
    void putAssemblies()
    {
        std::vector<std::vector<std::pair<const char*, QVariant>>> records;
        qlonglong id = 500;
        for (const auto& [code, desc] : assemblies)
            records.push_back({{"ASSYID", id++}, {"CODE", code}, {"DESC", desc}, {"COUNT", 1}});
        putRecords("assy.DBF", records);
    }

    static QStringList codes(widgets::DBGrid* grid)
    {
        QStringList out;
        const int codeColumn = gridColumn(grid, "CODE");
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            out << grid->model()->index(row, codeColumn).data().toString().trimmed();
        return out;
    }
};

TEST_F(GridOrder, AssembliesShowOneOrderOnEveryVisitBothTabsAndAfterARestart)
{
    putAssemblies();
    restart();
    showTab(screen().Materials);
    const QStringList first = codes(screen().AssyGrid1);
    ASSERT_EQ(first.size(), 4);
    // By description, equal descriptions in the order they were entered.
    EXPECT_EQ(first, QStringList({"AB175", "MEP-RGH", "WALL-10", "ZX-1"}));

    // A new assembly typed after "+" takes its place in that order and stays current.
    auto* plus = screen().findChild<widgets::DBNavigator*>("AssyNavigator1");
    ASSERT_NE(plus, nullptr);
    press(plus, NavigateButton::Insert);
    typeKeys("bath-3\tBathroom fan and light, timer switch\r");
    QStringList expected{"AB175", "BATH-3", "MEP-RGH", "WALL-10", "ZX-1"};
    const auto visit = [&](QWidget* tab, widgets::DBGrid* grid, const char* step) {
        showTab(tab);
        EXPECT_EQ(codes(grid), expected) << step;
    };
    visit(screen().LaborRates, screen().AssyGrid2, "labor tab");
    visit(screen().Materials, screen().AssyGrid1, "parts tab again");
    visit(screen().Estimate, screen().AssyGrid1, "left for the estimate tab");
    visit(screen().LaborRates, screen().AssyGrid2, "labor tab again");
    visit(screen().Materials, screen().AssyGrid1, "parts tab a third time");

    // A click on a row makes it current; another visit shows the same row there.
    const int row = int(expected.indexOf("WALL-10"));
    clickCell(screen().AssyGrid1, row, gridColumn(screen().AssyGrid1, "CODE"));
    EXPECT_EQ(data().AssyTable.text("CODE").trimmed(), "WALL-10");
    visit(screen().LaborRates, screen().AssyGrid2, "labor tab after the click");
    EXPECT_EQ(screen().AssyGrid2->gridModel().currentRow(), row);

    // A description changed in the grid: the row goes to its new place at once and stays current,
    // and every visit after shows it there.
    showTab(screen().Materials);
    clickCell(screen().AssyGrid1, row, gridColumn(screen().AssyGrid1, "DESC"));
    typeKeys("\x02");
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    typeKeys("Anchor bolts & sill plate, per linear foot\r");
    showTab(screen().LaborRates);
    expected = QStringList{"WALL-10", "AB175", "BATH-3", "MEP-RGH", "ZX-1"};
    EXPECT_EQ(codes(screen().AssyGrid2), expected) << "labor tab after the rename";
    EXPECT_EQ(data().AssyTable.text("CODE").trimmed(), "WALL-10");
    visit(screen().Materials, screen().AssyGrid1, "parts tab after the rename");
    visit(screen().LaborRates, screen().AssyGrid2, "labor tab again after the rename");

    restart();
    visit(screen().Materials, screen().AssyGrid1, "parts tab after a restart");
    visit(screen().LaborRates, screen().AssyGrid2, "labor tab after a restart");
}

// The parts and labor lists, on their unsorted order, show their rows in one order on every visit and
// after a restart.
TEST_F(GridOrder, PartsAndLaborShowOneOrderOnEveryVisitAndAfterARestart)
{
    std::vector<std::vector<std::pair<const char*, QVariant>>> parts, labor;
    const char* const partCodes[] = {"WIRE-12", "BOX-4", "CONDUIT-34", "AB175"};
    qlonglong id = 700;
    for (const char* code : partCodes) {
        parts.push_back({{"PARTID", id},
                         {"CODE", code},
                         {"DESC", "Same description for every part"},
                         {"TYPE", 2},
                         {"PRICE", 1.5},
                         {"ORDER", 0}});
        labor.push_back({{"LABORID", id++},
                         {"CODE", code},
                         {"DESC", "Same description for every item"},
                         {"HOURS", 1},
                         {"ORDER", 0}});
    }
    putRecords("parts.DBF", parts);
    putRecords("labor.dbf", labor);
    restart();
    const QStringList entered{"WIRE-12", "BOX-4", "CONDUIT-34", "AB175"};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int visit = 0; visit < 2; ++visit) {
            showTab(screen().Materials);
            EXPECT_EQ(codes(screen().PartsGrid), entered);
            showTab(screen().LaborRates);
            EXPECT_EQ(codes(screen().LaborItemGrid), entered);
        }
        restart();
    }
}

// "+" in the bid list on "Unsort" puts the new bid where that order puts it (after the customer's
// other bids), current; F2 then renames that bid and no other, for each customer.
TEST_F(GridOrder, ANewBidOnUnsortIsWhereTheOrderPutsItAndF2RenamesIt)
{
    putRecords("company.dbf", {{{"CID", 1}, {"NAME", "Bellweather & Sons Property Holding"}},
                               {{"CID", 2}, {"NAME", "Northgate Medical Partners & Clinics"}}});
    putRecords("bid.dbf", {{{"BIDID", 11}, {"CID", 1}, {"DESC", "Zoning review"}, {"BIDNO", 1}},
                           {{"BIDID", 12}, {"CID", 1}, {"DESC", "Annex roof"}, {"BIDNO", 2}},
                           {{"BIDID", 21}, {"CID", 2}, {"DESC", "Boiler room"}, {"BIDNO", 3}}});
    restart();
    bids::BidContentsPage& page = *screen().BidsTab;
    ASSERT_EQ(page.BidSortGroup->itemIndex(), 0) << "the bids start on \"Unsort\"";
    const struct {
        std::int64_t customer;
        QStringList before;
        const char* name;
    } cases[] = {{1, {"Zoning review", "Annex roof"}, "Kitchen remodel"},
                 {2, {"Boiler room"}, "Lobby refit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showTab(screen().Estimate);
        ASSERT_TRUE(data().CompanyTable.locate("CID", c.customer));
        showTab(screen().BidContents);
        widgets::DBGrid* grid = screen().BidGrid;
        const int descColumn = gridColumn(grid, "DESC");
        auto names = [&] {
            QStringList out;
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                out << grid->model()->index(row, descColumn).data().toString().trimmed();
            return out;
        };
        EXPECT_EQ(names(), c.before);
        press(page.BidNavigator, NavigateButton::Insert); // the new bid is named in its own row
        const int row = int(c.before.size());
        EXPECT_EQ(grid->gridModel().currentRow(), row) << names().join('|').toStdString();
        const std::int64_t newBid = data().BidTable.integer("BIDID");
        EXPECT_EQ(names().mid(0, row), c.before);

        clickCell(grid, row, descColumn);
        typeKeys("\x02");
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        typeKeys(QString::fromLatin1(c.name) + "\r");
        settle();
        QMap<std::int64_t, QString> stored;
        for (const QVariantMap& bid : rows("bid.dbf"))
            stored[bid.value("BIDID").toLongLong()] = bid.value("DESC").toString().trimmed();
        EXPECT_EQ(stored.value(newBid), c.name);
        EXPECT_EQ(stored.value(11), "Zoning review");
        EXPECT_EQ(stored.value(12), "Annex roof");
        EXPECT_EQ(stored.value(21), "Boiler room");
        EXPECT_EQ(names().value(row), c.name) << "the renamed bid stays where it was";
    }
}

} // namespace
} // namespace costrel::test
