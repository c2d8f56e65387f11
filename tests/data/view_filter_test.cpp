/*
 * Tests the helpers that build dataset filter text for a view. OrFilter joins key terms one at a
 * time with OR, and ViewFilter and its relatives wrap those terms and add a clause that keeps out
 * soft-deleted records. An empty id set becomes a key comparison against 9999999999. Some tests
 * compare the exact strings; others compile the text with Filter::compile against a three-field
 * table and check which Row records it matches.
 */
#include "data/view_filter.h"

#include "platform/dataset/filter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace costrel::data;
using costrel::dataset::FieldInfo;
using costrel::dataset::FieldKind;
using costrel::dataset::FieldList;
using costrel::dataset::Filter;

namespace {

// One record of a small parts table: its key, vendor name and soft-delete flag.
class Row : public costrel::dataset::RecordAccess {
public:
    // Every accessor ignores the field index, so the field's kind picks the value: text fields
    // read the vendor, numeric fields the id and logical fields the deleted flag.
    Row(RecordId id, QString vendor, bool deleted) : id_(id), vendor_(std::move(vendor)), deleted_(deleted) {}
    bool isBlank(int) const override { return false; }
    QString text(int) const override { return vendor_; }
    double number(int) const override { return static_cast<double>(id_); }
    std::int64_t integer(int) const override { return id_; }
    bool boolean(int) const override { return deleted_; }
    QDate date(int) const override { return {}; }

private:
    RecordId id_;
    QString vendor_;
    bool deleted_;
};

// The kinds tell the compiled filter which Row accessor to call for each name: Integer for PARTID,
// Text for VENDOR and Logical for DELETEDX.
const FieldList PartsFields({FieldInfo{"PARTID", FieldKind::Integer, 10},
                             FieldInfo{"VENDOR", FieldKind::Text, 30},
                             FieldInfo{"DELETEDX", FieldKind::Logical, 1}});

bool matches(const QString& filterText, const Row& row)
{
    return Filter::compile(filterText, PartsFields).matches(row);
}

} // namespace

TEST(ViewFilter, JoinsIdTermsWithOrAndKeepsOutDeletedRecords)
{
    OrFilter filter;
    // A new filter reports that no clause has been appended yet.
    EXPECT_TRUE(filter.OrFilterFirst());
    for (RecordId id : {5, 7, 9})
        filter.AppendOrClause(QStringLiteral("PARTID = ") + QString::number(id));
    EXPECT_FALSE(filter.OrFilterFirst());
    // Each clause gets its own parentheses, and the clauses are joined with " OR ".
    EXPECT_EQ(filter.OrFilterText(), "(PARTID = 5) OR (PARTID = 7) OR (PARTID = 9)");
    // With clauses present, the joined text goes inside one more pair of parentheses before the
    // deleted-record clause.
    EXPECT_EQ(filter.ViewFilter("PARTID"),
              "((PARTID = 5) OR (PARTID = 7) OR (PARTID = 9)) AND (NOT DELETEDX)");

    // Reset clears the clauses and the first-clause state, so ViewFilter falls back to the
    // no-match term on the key field it is given.
    filter.Reset();
    EXPECT_TRUE(filter.OrFilterFirst());
    EXPECT_EQ(filter.OrFilterText(), "");
    EXPECT_EQ(filter.ViewFilter("PARTID"), "(PARTID = 9999999999) AND (NOT DELETEDX)");
}

TEST(ViewFilter, IdSets)
{
    const struct {
        const char* keyField;
        std::vector<RecordId> ids;
        const char* filter;
    } table[] = {
        {"PID", {}, "(PID = 9999999999) AND (NOT DELETEDX)"},
        {"PARTID", {}, "(PARTID = 9999999999) AND (NOT DELETEDX)"},
        {"OTHERID", {}, "(OTHERID = 9999999999) AND (NOT DELETEDX)"},
        {"PID", {120, 345}, "((PID = 120) OR (PID = 345)) AND (NOT DELETEDX)"},
        {"CID", {42}, "((CID = 42)) AND (NOT DELETEDX)"},
        {"ASSYID", {86399999 + 12, 3}, "((ASSYID = 86400011) OR (ASSYID = 3)) AND (NOT DELETEDX)"},
        {"PARTID",
         {-7, 0, 12345678901234},
         "((PARTID = -7) OR (PARTID = 0) OR (PARTID = 12345678901234)) AND (NOT DELETEDX)"},
        // Each id takes exactly its digits: at the turn of a digit, and at the ends of the range.
        {"PARTID",
         {9, 10, 99, 100, -9, -10},
         "((PARTID = 9) OR (PARTID = 10) OR (PARTID = 99) OR (PARTID = 100) OR "
         "(PARTID = -9) OR (PARTID = -10)) AND (NOT DELETEDX)"},
        {"PARTID",
         {std::numeric_limits<RecordId>::max(), std::numeric_limits<RecordId>::min()},
         "((PARTID = 9223372036854775807) OR (PARTID = -9223372036854775808)) AND (NOT DELETEDX)"},
    };
    for (const auto& row : table) {
        // Even a single id keeps both pairs of parentheses, as in the CID row "((CID = 42))".
        EXPECT_EQ(ViewFilter(row.keyField, row.ids), row.filter) << row.filter;
        // The terms alone are those OrFilter joins one by one.
        OrFilter joined;
        joined.Reset();
        for (RecordId id : row.ids)
            joined.AppendOrClause(IdTerm(row.keyField, id));
        // For an empty id set both sides are "", the same as the OrFilter text after Reset.
        EXPECT_EQ(IdTerms(row.keyField, row.ids), joined.OrFilterText()) << row.filter;
    }
    EXPECT_EQ(NoMatchFilter("LABORID"), "(LABORID = 9999999999) AND (NOT DELETEDX)");
    EXPECT_EQ(IdTerm("PARTID", 5), "PARTID = 5");
}

TEST(ViewFilter, IdFilterShowsTheLiveRecordsOfTheSet)
{
    const QString some = ViewFilter("PARTID", {5, 7, 9});
    EXPECT_TRUE(matches(some, Row(7, "", false)));
    // The id is in the set, but the NOT DELETEDX clause rejects the deleted row.
    EXPECT_FALSE(matches(some, Row(7, "", true)));
    EXPECT_FALSE(matches(some, Row(8, "", false)));
    const QString none = ViewFilter("PARTID", {});
    EXPECT_FALSE(matches(none, Row(5, "", false)));
    // The no-match term rejects id 0 as well as ids from the set.
    EXPECT_FALSE(matches(none, Row(0, "", false)));
}

TEST(ViewFilter, UserTextIsALiteralValue)
{
    // The quote inside the name is doubled within the single-quoted literal.
    EXPECT_EQ(LiveRecordsWithText("VENDOR", "O'Brien"), "(VENDOR = 'O''Brien') AND (NOT DELETEDX)");
    EXPECT_EQ(LiveRecordsWithText("SUBC", ""), "(SUBC = '') AND (NOT DELETEDX)");

    const QString obrien = LiveRecordsWithText("VENDOR", "O'Brien");
    EXPECT_TRUE(matches(obrien, Row(1, "O'Brien", false)));
    EXPECT_FALSE(matches(obrien, Row(1, "O'Brien", true)));
    EXPECT_FALSE(matches(obrien, Row(1, "O", false)));
    // A name written to break out of the literal only ever matches itself.
    const QString sly = "x') OR (VENDOR <> 'x";
    EXPECT_TRUE(matches(LiveRecordsWithText("VENDOR", sly), Row(1, sly, false)));
    EXPECT_FALSE(matches(LiveRecordsWithText("VENDOR", sly), Row(1, "Acme", false)));
}
