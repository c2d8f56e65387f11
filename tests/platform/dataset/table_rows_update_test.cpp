// A view's refresh after writes of this process updates its rows in place: the result must be the
// rows a freshly opened view reads.

#include "platform/dataset/table_component.h"
#include "platform/dataset/table_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace costrel;
using dataset::TableComponent;

namespace {

// Sets a view up the same way for both the view under test and the fresh one it is compared with:
// the folder's parts table, the NOT DELETEDX filter switched on, and the given index name, which
// is empty on the second loop pass.
void setUpView(test::PartsFolder& parts, TableComponent& view, const QString& index)
{
    parts.setUp(view);
    view.setFilter("NOT DELETEDX");
    view.setFiltered(true);
    view.setIndexName(index);
}

// Collects the physical record number at each row, first to last. It moves the view's current row,
// so a caller that needs the current record reads it before calling.
std::vector<int> rowsOf(TableComponent& view)
{
    std::vector<int> rows;
    for (int row = 0; row < view.rowCount(); ++row) {
        view.moveToRow(row);
        rows.push_back(view.physicalRecord());
    }
    return rows;
}

// Opens a new component on the same folder for each call, so the expected rows come from a fresh
// read of the files and not from the refreshed view's state.
std::vector<int> freshRows(test::PartsFolder& parts, const QString& index)
{
    TableComponent fresh("Fresh");
    setUpView(parts, fresh, index);
    fresh.open();
    return rowsOf(fresh);
}

// Locates the part by PARTID, edits it through the callback and posts. A failed ASSERT_TRUE
// returns only from this helper, so the step that called it still runs its remaining writes.
void editPart(TableComponent& all, int id, const std::function<void(TableComponent&)>& change)
{
    ASSERT_TRUE(all.locate("PARTID", id));
    all.edit();
    change(all);
    all.post();
}

TEST(TableRowsUpdate, RefreshAfterOwnWritesEqualsAFreshView)
{
    struct Step {
        const char* what;
        std::function<void(TableComponent& view, TableComponent& all)> run;
    };
    // The steps run in order on the same two components, so each starts from the table the earlier
    // ones left. Writes through `all`, which is set up without the filter, can reach records the
    // view hides.
    const std::vector<Step> steps = {
        {"another component moves a part to the front",
         [](TableComponent&, TableComponent& all) {
             editPart(all, 12, [](TableComponent& t) { t.setText("CODE", "A0"); });
         }},
        {"another component soft-deletes a shown part",
         [](TableComponent&, TableComponent& all) {
             editPart(all, 3, [](TableComponent& t) { t.setBoolean("DELETEDX", true); });
         }},
        {"another component brings a soft-deleted part back",
         [](TableComponent&, TableComponent& all) {
             editPart(all, 7, [](TableComponent& t) { t.setBoolean("DELETEDX", false); });
         }},
        {"another component appends a part between others",
         [](TableComponent&, TableComponent& all) {
             all.append();
             all.setInteger("PARTID", 41);
             all.setText("CODE", "P975");
             all.post();
         }},
        {"a change that moves nothing",
         [](TableComponent&, TableComponent& all) {
             editPart(all, 20, [](TableComponent& t) { t.setNumber("PRICE", 99); });
         }},
        {"the view edits its current part's key",
         [](TableComponent& view, TableComponent&) {
             view.moveToRow(5);
             view.edit();
             view.setText("CODE", "P9999");
             view.post();
         }},
        {"the view appends a part",
         [](TableComponent& view, TableComponent&) {
             view.append();
             view.setInteger("PARTID", 42);
             view.setText("CODE", "P990");
             view.post();
         }},
        {"the view deletes its current part",
         [](TableComponent& view, TableComponent&) {
             view.moveToRow(2);
             view.deleteRecord();
         }},
        {"several writes before one refresh, one part twice",
         [](TableComponent& view, TableComponent& all) {
             editPart(all, 15, [](TableComponent& t) { t.setText("CODE", "P1"); });
             editPart(all, 15, [](TableComponent& t) { t.setText("CODE", "Z1"); });
             editPart(all, 16, [](TableComponent& t) { t.setBoolean("DELETEDX", true); });
             view.moveToRow(0);
             view.edit();
             view.setText("CODE", "P970");
             view.post();
         }},
        {"the view deletes several parts as one change",
         [](TableComponent& view, TableComponent&) {
             const std::vector<int> rows = rowsOf(view);
             // The record numbers are passed out of row order, with rows[4] before rows[3].
             view.deleteRecords({rows[1], rows[4], rows[3]});
         }},
        {"the view deletes several parts, marked on another thread while the caller is told",
         [](TableComponent& view, TableComponent&) {
             const std::vector<int> rows = rowsOf(view);
             view.moveToRow(0);
             const int current = view.physicalRecord();
             std::int64_t told = -1;
             // Only the first callback argument is kept. Starting `told` at -1 makes the check
             // below fail unless the callback ran with a count of zero or more.
             view.deleteRecords({rows[2], rows[6], rows[5]},
                                [&](std::int64_t done, std::int64_t) { told = done; });
             EXPECT_GE(told, 0);
             // The rows followed without a read of the file: the current part is the same.
             EXPECT_EQ(view.physicalRecord(), current);
             EXPECT_EQ(rowsOf(view).size(), rows.size() - 3);
         }},
    };
    // Each pass builds a new PartsFolder and new components, so the CODE index and the empty index
    // name run the same steps from the same start.
    for (const QString& index : {QStringLiteral("CODE"), QString()}) {
        test::PartsFolder parts{40};
        TableComponent view("PartsTable"), all("PartsTable3");
        setUpView(parts, view, index);
        parts.setUp(all);
        view.open();
        all.open();
        for (const Step& step : steps) {
            step.run(view, all);
            // Moving to the middle before every refresh makes the kept record one with rows on
            // both sides. For example, with 37 rows, 37 / 2 picks row 18.
            view.moveToRow(view.rowCount() / 2);
            const int current = view.physicalRecord();
            // After the refresh, the same physical record must still be current, and the rows must
            // equal what a freshly opened view reads.
            view.refresh();
            const std::vector<int> expected = freshRows(parts, index);
            EXPECT_EQ(view.physicalRecord(), current) << step.what << " (" << index.toStdString() << ")";
            EXPECT_EQ(rowsOf(view), expected) << step.what << " (" << index.toStdString() << ")";
        }
    }
}

} // namespace
