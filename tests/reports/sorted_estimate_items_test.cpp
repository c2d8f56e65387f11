// An estimate's rows in the Estimate tab's sort order without the copy table: the same order as
// the copy cest.DBF gets from its fill and sort.
#include "estimates/estimate_item_index.h"
#include "reports/estimate_copy.h"
#include "reports/sorted_estimate_items.h"
#include "reports_fixture.h"

namespace costrel::reports::test {
namespace {

class SortedEstimateItemsTest : public ReportsFixture {
protected:
    SortedEstimateItemsTest()
    {
        // Sort orders by their copy field positions: DESC is 7, QTY 6, SECTION 18, LOCATION 19.
        const struct {
            const char* identity;
            int fields[3];
            const char* directions[3];
        } sorts[] = {{"Desc", {7, 0, 0}, {"Asc", "Asc", "Asc"}},
                     {"Quantity", {6, 7, 0}, {"Des", "Asc", "Asc"}},
                     {"Location", {19, 18, 6}, {"Asc", "Des", "Asc"}}};
        for (const auto& s : sorts)
            add(data.SortTable, [&](dataset::TableComponent& t) {
                t.setText("NAME", s.identity);
                t.setText("ONAME", s.identity);
                for (int k = 0; k < 3; ++k) {
                    t.setText(QStringLiteral("SO%1").arg(k + 1), s.directions[k]);
                    t.setInteger(QStringLiteral("SF%1").arg(k + 1), s.fields[k]);
                }
            });
        const struct {
            const char* desc;
            double qty;
            const char* section;
            const char* location;
        } rows[] = {{"sink", 2, "Kitchen", "Floor 1"},    {"Sink", 2, "Bath", "Floor 1"},
                    {"Anchor", 10, "", "Floor 2"},        {"", 0, "Kitchen", ""},
                    {"Zinc strip", 2.5, "Roof", "Attic"}, {"anchor", 10, "Bath", "Floor 2"},
                    {"Beam", -1, "Roof", "Attic"}};
        for (const auto& r : rows) {
            Item item;
            item.desc = r.desc;
            item.qty = r.qty;
            item.section = r.section;
            item.location = r.location;
            addItem(item);
        }
        Item other; // another estimate's row and a removed one
        other.pid = 200;
        other.desc = "Aardvark";
        addItem(other);
        Item gone;
        gone.desc = "Aaa";
        gone.deleted = true;
        addItem(gone);
        index.attach(&data.EstimateTable2);
        copy.setItemWalk(indexedEstimateItems(data.EstimateTable2, index));
        data.CestTable.open();
    }

    // ESTIDs in the order the filled and sorted copy holds them.
    QList<std::int64_t> copyOrder(int choice)
    {
        state.EstimateCopyCurrent = false;
        EXPECT_TRUE(copy.FillEstimateCopyTable(100, choice));
        QList<std::int64_t> ids;
        for (data.CestTable.first(); !data.CestTable.eof(); data.CestTable.next())
            ids << data.CestTable.integer("ESTID");
        return ids;
    }

    QList<std::int64_t> inMemoryOrder(int choice)
    {
        QList<std::int64_t> ids;
        for (const bids::LineListItem& item : SortedEstimateItems(copy, data, index, 100, choice))
            ids << item.estId;
        return ids;
    }

    estimates::EstimateItemIndex index;
    EstimateCopy copy{state, data};
};

TEST_F(SortedEstimateItemsTest, SameOrderAsTheSortedCopy)
{
    // 0 unsorted; 3 "Location" (three keys, one descending); 4 "Desc" (case-insensitive, ties keep
    // their order); 6 "Quantity" (descending with a second key).
    for (int choice : {0, 3, 4, 6}) {
        const QList<std::int64_t> expected = copyOrder(choice);
        ASSERT_EQ(expected.size(), 7) << choice;
        EXPECT_EQ(inMemoryOrder(choice), expected) << "choice " << choice;
    }
    EXPECT_EQ(inMemoryOrder(4), (QList<std::int64_t>{1004, 1003, 1006, 1007, 1001, 1002, 1005}));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(SortedEstimateItemsTest, AnUnknownSortOrderKeepsTheIndexOrder)
{
    // Choice 2 stands for "Assembly", which has no sort order here.
    EXPECT_EQ(inMemoryOrder(2), inMemoryOrder(0));
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.shown().back().text, "Internal sort error");
}

} // namespace
} // namespace costrel::reports::test
