// The start of a program closed once on a customer other than the first: it goes straight to that
// customer and its estimate, without the list passing through another customer on the way.
#include "core/main_window_controls.h"
#include "estimate_program_fixture.h"

#include <QCheckBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

namespace costrel {
namespace {

using data::RecordId;
using dataset::TableComponent;
using test::ProgramRun;

struct StartCase {
    const char* what;
    bool restrictToActive;
    bool ableInactive;
    bool bakerInactive;
    RecordId endCustomer; // where the start ends
    const char* endEstimate;
};

void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.what;
}

// Three customers in name order, Able, Baker and Carter, with estimates of two visible items each;
// the program is closed on Baker with "Restrict to active customers" as the case says, and started
// again.
class RememberedCustomerStart : public test::EstimateProgramTest,
                                public ::testing::WithParamInterface<StartCase> {
protected:
    void markInactive(RecordId cid)
    {
        TableComponent& t = run.data.CompanyTable2;
        t.refresh();
        ASSERT_TRUE(t.locate("CID", cid));
        t.edit();
        t.setBoolean("S1", true);
        t.post();
    }
    void twoItems(RecordId pid)
    {
        TableComponent& items = run.data.EstimateTable2;
        for (RecordId estid : {pid * 10, pid * 10 + 1}) {
            items.append();
            items.setInteger("ESTID", estid);
            items.setInteger("PID", pid);
            items.setBoolean("S4", true);
            items.setBoolean("S5", true);
            items.setBoolean("DELETEDX", false);
            items.post();
        }
    }

    void closeOnBaker(const StartCase& c)
    {
        customer(1, "Able");
        customer(2, "Baker");
        customer(3, "Carter");
        if (c.ableInactive)
            markInactive(1);
        if (c.bakerInactive)
            markInactive(2);
        // By description Baker's first estimate is "Mike" (21), though "Zulu" (20) was written first.
        const std::pair<RecordId, const char*> jobs[] = {
            {10, "Alpha"}, {20, "Zulu"}, {21, "Mike"}, {30, "Bravo"}};
        for (const auto& [pid, desc] : jobs) {
            estimate(pid, pid / 10, QString::fromLatin1(desc));
            twoItems(pid);
        }
        core::controlsOf(run.screen).RestrictCustomer->setChecked(c.restrictToActive);
        TableComponent& list = run.data.CompanyTable;
        list.refresh();
        // Left on Baker even when the restricted list does not show it (its CID is remembered).
        if (!list.locate("CID", RecordId{2})) {
            list.setFiltered(false);
            ASSERT_TRUE(list.locate("CID", RecordId{2}));
        }
        run.shutDown();
    }
};

TEST_P(RememberedCustomerStart, GoesStraightToTheRememberedCustomerAndItsEstimate)
{
    const StartCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(closeOnBaker(c));
    ProgramRun next;
    std::vector<RecordId> stoodOn;
    TableComponent& list = next.data.CompanyTable;
    QObject::connect(&list, &TableComponent::scrolled, [&] {
        if (list.isOpen() && list.hasRecord())
            stoodOn.push_back(list.integer("CID"));
    });
    std::map<int, QString> panels;
    next.screen.State.ShowStatusText =
        [&panels, shown = next.screen.State.ShowStatusText](int panel, const QString& text) {
            panels[panel] = text;
            shown(panel, text);
        };
    next.start();
    ASSERT_EQ(next.options().CID, 2);

    // What the user sees at the end of the start.
    ASSERT_TRUE(list.hasRecord());
    EXPECT_EQ(list.integer("CID"), c.endCustomer);
    EXPECT_EQ(list.filter().toStdString(),
              c.restrictToActive ? "(NOT S1) AND (NOT DELETEDX)" : "NOT DELETEDX");
    EXPECT_EQ(core::controlsOf(next.screen).RestrictCustomer->isChecked(), c.restrictToActive);
    TableComponent& estimates = next.data.ProjectsTable;
    ASSERT_TRUE(estimates.hasRecord());
    EXPECT_EQ(estimates.text("DESC").trimmed().toStdString(), c.endEstimate);
    const RecordId pid = estimates.integer("PID");
    TableComponent& items = next.data.EstimateTable;
    ASSERT_EQ(items.recordCount(), 2);
    for (items.first(); !items.eof(); items.next())
        EXPECT_EQ(items.integer("PID"), pid);
    const QString customerName = list.text("NAME").trimmed();
    EXPECT_EQ(panels[0].toStdString(),
              ("Current estimate-- " + customerName + ":" + c.endEstimate).toStdString());
    EXPECT_EQ(panels[1].toStdString(), "2 estimate items");

    // On the way: the list never stood on another customer once it reached the one it ends on, and
    // the estimate list was built for its opening and for that customer only.
    const auto reached = std::find(stoodOn.begin(), stoodOn.end(), c.endCustomer);
    ASSERT_NE(reached, stoodOn.end());
    EXPECT_TRUE(std::all_of(reached, stoodOn.end(), [&](RecordId cid) { return cid == c.endCustomer; }))
        << ::testing::PrintToString(stoodOn);
    EXPECT_LE(estimates.rowBuilds(), 2);
    // The items: opened showing none, then the estimate fields applied (before the customer is
    // known), the estimate reached and the saved order of the items applied.
    EXPECT_LE(items.rowBuilds(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    ClosedOnce, RememberedCustomerStart,
    ::testing::Values(StartCase{"every customer listed", false, false, false, 2, "Mike"},
                      StartCase{"active customers listed", true, false, false, 2, "Mike"},
                      StartCase{"the first customer inactive", true, true, false, 2, "Mike"},
                      // The remembered customer is not in the restricted list: the start ends on the
                      // first customer it shows.
                      StartCase{"the remembered customer inactive", true, false, true, 1, "Alpha"}),
    [](const ::testing::TestParamInfo<StartCase>& info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace
} // namespace costrel
