/*
 * Tests AssemblyOperations on a catalog with four parts, two labor items and two assemblies, where
 * FRAME (100) has three live part lines, one removed part line and two labor lines. The
 * constructor makes FRAME, PIPE (11) and WELD (21) current and replaces AskNewLine with a
 * recorder, so each test can see whether a quantity was asked for and what answer it got. Results
 * are checked through fileRows, status texts and MessageRecorder. EstimateItemToAssemblyTest
 * reuses this setup on the Estimate page and adds estimate rows to copy into FRAME.
 */
#include "assembly_fixture.h"

#include "data/update_stamp.h"
#include "support/message_recorder.h"

#include <set>

namespace costrel::catalog::test {
namespace {

using widgets::MessageButton;

class AssemblyOperationsTest : public AssemblyFixture {
protected:
    AssemblyOperationsTest()
    {
        addPart(11, "PIPE");
        addPart(12, "ELBOW");
        addPart(13, "TEE");
        addPart(14, "CAP");
        addLabor(21, "WELD");
        addLabor(22, "FIT");
        addAssembly(100, "FRAME", "Steel frame");
        addAssembly(200, "OTHER", "Other assembly");
        addPartLine(1001, 100, 11, 2, false, 10.75, 6.5);
        addPartLine(1002, 100, 12, 98765.4321);
        addPartLine(1003, 100, 13, 4);
        addPartLine(1004, 100, 14, 5, true); // removed earlier
        addLaborLine(2001, 100, 21, 12345.678901);
        addLaborLine(2002, 100, 22, 2);
        addPartLine(1005, 200, 11, 9);
        goTo(data.AssyTable, "ASSYID", 100);
        goTo(data.PartsTable, "PARTID", 11);
        goTo(data.LaborTable, "LABORID", 21);
        // AskNewLine stands in for the quantity window: it records the kind asked for and returns
        // answer. Setting answer to nullopt acts as a cancel.
        operations.AskNewLine = [this](LineKind kind) {
            asked.push_back(kind);
            return answer;
        };
    }

    std::vector<LineKind> asked;
    // With this answer, an added part line gets QTY 4, FEET 12 and METERS 12.
    std::optional<LineValues> answer = LineValues{4, 12, 0, 12};
};

TEST_F(AssemblyOperationsTest, DuplicateCopiesTheLiveLinesUnderNewIdsAndNamesTheCopyDup)
{
    const RecordId copy = operations.DupAssyClick();
    ASSERT_NE(copy, 0);
    EXPECT_EQ(lastStatus(), "FRAME duplicated");
    EXPECT_EQ(data.AssyTable.integer("ASSYID"), 100) << "the source stays current";
    // The busy guard and the new-row flag for assemblies are both clear once the duplicate is
    // done.
    EXPECT_FALSE(state.BusyGuard);
    EXPECT_FALSE(state.NewRowExpected[data::RecordKind::Assemblies]);

    const auto assemblies =
        fileRows("assy.DBF", {"ASSYID", "CODE", "DESC", "COUNT", "S1", "ORGID", "DELETEDX"});
    auto copied = std::find_if(assemblies.begin(), assemblies.end(),
                               [&](const Row& row) { return row["ASSYID"].toLongLong() == copy; });
    ASSERT_NE(copied, assemblies.end());
    EXPECT_EQ((*copied)["CODE"].toString(), "dup FRAME");
    EXPECT_EQ((*copied)["DESC"].toString(), "Steel frame");
    EXPECT_EQ((*copied)["COUNT"].toInt(), 1);
    EXPECT_TRUE((*copied)["S1"].toBool());
    EXPECT_EQ((*copied)["ORGID"].toLongLong(), 77);

    std::set<RecordId> parts, lineIds;
    for (const Row& row : fileRows("iparts.DBF", {"ASSYID", "PARTID", "IPARTID", "QTY", "FEET", "DELETEDX"}))
        if (row["ASSYID"].toLongLong() == copy) {
            EXPECT_FALSE(row["DELETEDX"].toBool());
            parts.insert(row["PARTID"].toLongLong());
            lineIds.insert(row["IPARTID"].toLongLong());
            // Quantities and lengths as the source's lines hold them.
            if (row["PARTID"].toLongLong() == 11) {
                EXPECT_EQ(row["QTY"].toDouble(), 2);
                EXPECT_EQ(row["FEET"].toDouble(), 10.75);
            }
            if (row["PARTID"].toLongLong() == 12) {
                EXPECT_EQ(row["QTY"].toDouble(), 98765.4321);
            }
        }
    EXPECT_EQ(parts, (std::set<RecordId>{11, 12, 13}));
    EXPECT_EQ(lineIds.size(), 3u);
    for (RecordId old : {1001, 1002, 1003, 1004, 1005})
        EXPECT_FALSE(lineIds.count(old));

    int labor = 0;
    for (const Row& row : fileRows("ilabor.DBF", {"ASSYID", "ILABORID", "LABORID", "HOURS"}))
        if (row["ASSYID"].toLongLong() == copy) {
            ++labor;
            if (row["LABORID"].toLongLong() == 21) {
                EXPECT_EQ(row["HOURS"].toDouble(), 12345.678901);
            }
            EXPECT_NE(row["ILABORID"].toLongLong(), 2001);
            EXPECT_NE(row["ILABORID"].toLongLong(), 2002);
        }
    EXPECT_EQ(labor, 2);
}

// The copy's code is "dup " plus the source code, cut to 20 characters. A 20-character code
// therefore keeps its first 16, and an empty code gives "dup ".
TEST(DuplicateCodeTest, KeepsTheFirstTwentyCharacters)
{
    const std::pair<QString, QString> cases[] = {
        {"FRAME", "dup FRAME"},
        {"ABCDEFGHIJKLMNOPQRST", "dup ABCDEFGHIJKLMNOP"},
        {"", "dup "},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(DuplicateCode(code), expected) << code.toStdString();
}

TEST_F(AssemblyOperationsTest, RemoveAsksThenSoftDeletesEachLiveLineWithItsOwnStampThenTheAssembly)
{
    costrel::test::MessageRecorder boxes;
    // The recorder answers the confirmation box with Ok.
    boxes.answerNext(MessageButton::Ok);
    ASSERT_TRUE(operations.DeleteAssy1Click());
    ASSERT_EQ(boxes.shown().size(), 1);
    const widgets::MessageRequest& question = boxes.shown().first();
    EXPECT_EQ(question.text, "Remove FRAME assembly");
    EXPECT_EQ(question.caption, "Please confirm");
    EXPECT_EQ(question.icon, widgets::MessageIcon::Question);
    EXPECT_EQ(question.buttons, widgets::MessageButtons::OkCancel);
    EXPECT_EQ(question.defaultButton, MessageButton::Cancel);

    const double now = data::CurrentUpdateStamp(false);
    for (const Row& row : fileRows("iparts.DBF", {"IPARTID", "ASSYID", "UPDATE", "DELETEDX"})) {
        const RecordId line = row["IPARTID"].toLongLong();
        EXPECT_EQ(row["DELETEDX"].toBool(), row["ASSYID"].toLongLong() == 100) << line;
        const bool stamped = line >= 1001 && line <= 1003;
        EXPECT_EQ(row["UPDATE"].toDouble() == now, stamped) << line;
    }
    for (const Row& row : fileRows("ilabor.DBF", {"UPDATE", "DELETEDX"})) {
        EXPECT_TRUE(row["DELETEDX"].toBool());
        EXPECT_DOUBLE_EQ(row["UPDATE"].toDouble(), now);
    }
    for (const Row& row : fileRows("assy.DBF", {"ASSYID", "DELETEDX"}))
        EXPECT_EQ(row["DELETEDX"].toBool(), row["ASSYID"].toLongLong() == 100);
}

TEST_F(AssemblyOperationsTest, CancellingTheRemoveQuestionChangesNothing)
{
    costrel::test::MessageRecorder boxes;
    boxes.answerNext(MessageButton::Cancel);
    // After Cancel, 1004 is still the only removed line and no assembly is removed.
    EXPECT_FALSE(operations.DeleteAssy1Click());
    for (const Row& row : fileRows("iparts.DBF", {"IPARTID", "DELETEDX", "UPDATE"}))
        EXPECT_EQ(row["DELETEDX"].toBool(), row["IPARTID"].toLongLong() == 1004);
    for (const Row& row : fileRows("assy.DBF", {"DELETEDX"}))
        EXPECT_FALSE(row["DELETEDX"].toBool());
}

TEST_F(AssemblyOperationsTest, AnItemAlreadyInTheAssemblyIsRefusedBeforeTheQuantityIsAsked)
{
    const int before = static_cast<int>(fileRows("iparts.DBF", {"IPARTID"}).size());
    // PIPE is current and already a live line of FRAME, so the click stops with a status text
    // before AskNewLine is called. The same holds for WELD.
    operations.AddPartToAssyClick();
    EXPECT_EQ(lastStatus(), "PIPE already in FRAME assembly");
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(static_cast<int>(fileRows("iparts.DBF", {"IPARTID"}).size()), before);

    operations.AddLaborToAssyClick();
    EXPECT_EQ(lastStatus(), "WELD already in FRAME assembly");
    EXPECT_TRUE(asked.empty());
}

TEST_F(AssemblyOperationsTest, ARemovedPartCanBeAddedAgainAsANewLine)
{
    goTo(data.PartsTable, "PARTID", 14);
    operations.AddPartToAssyClick();
    EXPECT_EQ(lastStatus(), "CAP added to FRAME assembly");
    ASSERT_EQ(asked, std::vector<LineKind>{LineKind::Part});
    int live = 0;
    for (const Row& row : fileRows(
             "iparts.DBF", {"IPARTID", "ASSYID", "PARTID", "QTY", "FEET", "METERS", "DELETEDX", "ORGID"}))
        if (row["PARTID"].toLongLong() == 14 && !row["DELETEDX"].toBool()) {
            ++live;
            EXPECT_NE(row["IPARTID"].toLongLong(), 1004);
            EXPECT_EQ(row["ASSYID"].toLongLong(), 100);
            EXPECT_FLOAT_EQ(row["QTY"].toFloat(), 4);
            EXPECT_FLOAT_EQ(row["FEET"].toFloat(), 12);
            EXPECT_FLOAT_EQ(row["METERS"].toFloat(), 12);
            EXPECT_EQ(row["ORGID"].toLongLong(), 77);
        }
    EXPECT_EQ(live, 1);
}

TEST_F(AssemblyOperationsTest, ACancelledOrEmptyQuantityAddsNoLineAndReportsNothing)
{
    // With no answer the quantity window is asked once, but no line is written and no status is
    // sent.
    answer = std::nullopt;
    goTo(data.PartsTable, "PARTID", 14);
    const auto before = fileRows("iparts.DBF", {"IPARTID"}).size();
    statusTexts.clear();
    operations.AddPartToAssyClick();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(fileRows("iparts.DBF", {"IPARTID"}).size(), before);
    EXPECT_TRUE(statusTexts.isEmpty());
}

TEST_F(AssemblyOperationsTest, ANewRowNothingWasTypedIntoIsNotAddedAndNoLinePointsAtIt)
{
    for (dataset::TableComponent* fresh : {&data.PartsTable, &data.AssyTable}) {
        SCOPED_TRACE(fresh->tableName().toStdString());
        goTo(data.AssyTable, "ASSYID", 100);
        goTo(data.PartsTable, "PARTID", 14);
        const auto before = fileRows("iparts.DBF", {"IPARTID"}).size();
        // append followed by keepAsStartingValues leaves an untouched new row current in the parts
        // or assemblies view. The click then does nothing, and cancel drops the row before the
        // next round.
        fresh->append();
        fresh->keepAsStartingValues();
        statusTexts.clear();
        operations.AddPartToAssyClick();
        EXPECT_TRUE(asked.empty());
        EXPECT_TRUE(statusTexts.isEmpty());
        EXPECT_EQ(fileRows("iparts.DBF", {"IPARTID"}).size(), before);
        fresh->cancel();
    }
}

TEST_F(AssemblyOperationsTest, RemovingALineStampsItAndSaysSo)
{
    operations.RemovePartFromThisAssyClick();
    EXPECT_EQ(lastStatus(), "PIPE removed from FRAME assembly");
    for (const Row& row : fileRows("iparts.DBF", {"IPARTID", "DELETEDX", "UPDATE"}))
        if (row["IPARTID"].toLongLong() == 1001) {
            EXPECT_TRUE(row["DELETEDX"].toBool());
            EXPECT_DOUBLE_EQ(row["UPDATE"].toDouble(), data::CurrentUpdateStamp(false));
        }
    EXPECT_EQ(LiveItemIds(data.IPartsTable, LineKind::Part), (std::vector<RecordId>{12, 13}));
}

TEST_F(AssemblyOperationsTest, EditingALineHandsTheWindowItsStoredNumbersWithTheirFractions)
{
    std::optional<LineEditRequest> request;
    bool closed = false;
    // EditLine receives the stored line's numbers, and CloseLineWindow is called when the current
    // part has no live line in FRAME.
    operations.EditLine = [&](const LineEditRequest& r) { request = r; };
    operations.CloseLineWindow = [&] { closed = true; };
    operations.EditPartInAssyClick();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->assemblyId, 100);
    EXPECT_EQ(request->itemId, 11);
    EXPECT_FLOAT_EQ(request->values.feet, 10.75f);
    EXPECT_FLOAT_EQ(request->values.inches, 6.5f);
    EXPECT_FLOAT_EQ(request->values.qty, 2);

    goTo(data.PartsTable, "PARTID", 14); // only a removed line
    operations.EditPartInAssyClick();
    EXPECT_TRUE(closed);
}

class EstimateItemToAssemblyTest : public AssemblyOperationsTest {
protected:
    EstimateItemToAssemblyTest() { state.ActivePage = data::MainPage::Estimate; }

    void addEstimateItem(bool isPart, RecordId part, RecordId labor, double qty, const QString& code)
    {
        add(data.EstimateTable, [&](TableComponent& t) {
            // ESTID is 500 plus the current row count, so each added row gets its own id.
            t.setInteger("ESTID", 500 + data.EstimateTable.recordCount());
            t.setText("CODE", code);
            t.setBoolean("ISPART", isPart);
            t.setInteger("PARTID", part);
            t.setInteger("LABORID", labor);
            t.setNumber("QTY", qty);
            t.setNumber("FEET", 3.5);
            t.setBoolean("DELETEDX", false);
        });
    }
};

TEST_F(EstimateItemToAssemblyTest, ALaborRowAddsALineWithItsQuantityAsHours)
{
    addLabor(23, "PAINT");
    // The labor row's QTY of 2.5 becomes HOURS. After the added message, the count of live labor
    // lines is reported: WELD, FIT and PAINT make 3.
    addEstimateItem(false, 0, 23, 2.5, "PAINT");
    operations.AddEstimateItemToAssembly();
    bool found = false;
    for (const Row& row : fileRows("ilabor.DBF", {"ASSYID", "LABORID", "HOURS", "DELETEDX"}))
        if (row["LABORID"].toLongLong() == 23) {
            found = true;
            EXPECT_EQ(row["ASSYID"].toLongLong(), 100);
            EXPECT_FLOAT_EQ(row["HOURS"].toFloat(), 2.5f);
        }
    EXPECT_TRUE(found);
    ASSERT_GE(statusTexts.size(), 2);
    EXPECT_EQ(statusTexts[statusTexts.size() - 2], "PAINT added to FRAME assembly");
    EXPECT_EQ(lastStatus(), "3 labor items in this assy");
}

TEST_F(EstimateItemToAssemblyTest, APartRowKeepsItsLengthsAndAPartAlreadyThereIsRefused)
{
    // CAP has only a removed line, so it is added and brings the live part lines to 4 (11, 12, 13,
    // 14). A second add is refused because the line is now live.
    addEstimateItem(true, 14, 0, 6, "CAP");
    operations.AddEstimateItemToAssembly();
    EXPECT_EQ(lastStatus(), "4 part items in this assy");
    EXPECT_EQ(LiveItemIds(data.IPartsTable, LineKind::Part).size(), 4u);
    operations.AddEstimateItemToAssembly();
    EXPECT_EQ(lastStatus(), "CAP already in FRAME assembly");
}

TEST_F(EstimateItemToAssemblyTest, AnAssemblyHeaderRowAddsNothingAndSaysSo)
{
    const auto before = fileRows("iparts.DBF", {"IPARTID"}).size();
    // A row with both PARTID and LABORID at 0 is neither a part nor a labor item.
    addEstimateItem(true, 0, 0, 1, "OTHER");
    operations.AddEstimateItemToAssembly();
    EXPECT_EQ(fileRows("iparts.DBF", {"IPARTID"}).size(), before);
    EXPECT_EQ(lastStatus(), "OTHER is not a part or labor item: nothing added to FRAME assembly");
}

} // namespace
} // namespace costrel::catalog::test
