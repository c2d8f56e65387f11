/*
 * Checks the record filter language: Filter::compile parses text against a FieldList and throws
 * FilterError on bad input, and the compiled Filter's matches reads values through the
 * RecordAccess interface. FakeRecord supplies those values from a name-to-value map, so each case
 * states only the fields it needs. Further tests cover case-insensitive field lookup, the quoting
 * helpers textEqualsTerm, quoteFilterDate and parseShortDate, long OR chains, error codes and
 * positions, and the refusal of deeply nested or random input without a crash.
 */
#include "platform/dataset/dataset_error.h"
#include "platform/dataset/filter.h"
#include "platform/dataset/filter_text.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <map>
#include <random>

using namespace costrel::dataset;

namespace {

// A record of named values; a missing or null value is blank.
class FakeRecord : public RecordAccess {
public:
    // Names are turned into indexes once; a name not in the list gets indexOf's -1 and is never
    // read back. fields_ is a reference, so the FieldList must outlive the record.
    FakeRecord(const FieldList& fields, std::map<QString, QVariant> values) : fields_(fields)
    {
        for (auto& [name, value] : values)
            values_[fields.indexOf(name)] = value;
    }
    bool isBlank(int field) const override
    {
        auto it = values_.find(field);
        return it == values_.end() || it->second.isNull();
    }
    // Each accessor converts through QVariant, so a missing field reads as an empty string, 0,
    // false or an invalid date.
    QString text(int field) const override { return get(field).toString(); }
    double number(int field) const override { return get(field).toDouble(); }
    std::int64_t integer(int field) const override { return get(field).toLongLong(); }
    bool boolean(int field) const override { return get(field).toBool(); }
    QDate date(int field) const override { return get(field).toDate(); }

private:
    QVariant get(int field) const
    {
        auto it = values_.find(field);
        return it == values_.end() ? QVariant() : it->second;
    }
    const FieldList& fields_;
    std::map<int, QVariant> values_;
};

// Field order fixes the indexes: PARTID is 0 and DELETEDX is 3, which fieldsUsed is compared
// against below; NOTES is a memo, which filters refuse.
FieldList partsFields()
{
    return FieldList({{"PARTID", FieldKind::Integer, 10},
                      {"PRICE", FieldKind::Float, 12},
                      {"VENDOR", FieldKind::Text, 30},
                      {"DELETEDX", FieldKind::Logical, 1},
                      {"S3", FieldKind::Logical, 1},
                      {"DATE", FieldKind::Date, 8},
                      {"NOTES", FieldKind::Memo, 10}});
}

// A field is found by its name in any case; of two names alike but for case, the first always answers.
TEST(FieldNames, FoundWithoutRegardToCase)
{
    // So "VENDOR" finds index 2, not its exact spelling at 3, and "PRICE" and "" give -1.
    const FieldList fields({{"PARTID", FieldKind::Integer, 10},
                            {"cBasis", FieldKind::Text, 20},
                            {"Vendor", FieldKind::Text, 30},
                            {"VENDOR", FieldKind::Text, 30}});
    const std::pair<const char*, int> cases[] = {{"PARTID", 0}, {"partid", 0}, {"cBasis", 1},
                                                 {"CBASIS", 1}, {"Vendor", 2}, {"VENDOR", 2},
                                                 {"vendor", 2}, {"PRICE", -1}, {"", -1}};
    for (const auto& [name, index] : cases)
        EXPECT_EQ(fields.indexOf(QString::fromLatin1(name)), index) << name;
}

struct Case {
    const char* filter;
    std::map<QString, QVariant> record;
    bool expected;
};

class FilterCases : public ::testing::TestWithParam<Case> {};

TEST_P(FilterCases, MatchesAsExpected)
{
    const Case& c = GetParam();
    FieldList fields = partsFields();
    // compile throws on bad text; every Grammar case is valid, so an uncaught throw fails that
    // case.
    Filter filter = Filter::compile(QString::fromUtf8(c.filter), fields);
    EXPECT_EQ(filter.matches(FakeRecord(fields, c.record)), c.expected) << c.filter;
}

const QVariant yes(true);
const QVariant no(false);
const QVariant blank;

// Traced: "PARTID > 5 OR S3 AND PARTID = 1" with PARTID 1 and S3 true is false OR (true AND true),
// so true, because AND binds tighter than OR; the bracketed form with S3 false is (false OR false)
// AND true, so false. A comparison against a blank field is false, so PRICE <> 0 fails on blank
// while NOT (PRICE = 0) passes. Text compares keep case, ignore trailing spaces in the literal and
// read a doubled quote as one quote; an empty or all-space filter passes every record.
INSTANTIATE_TEST_SUITE_P(
    Grammar, FilterCases,
    ::testing::Values(
        Case{"NOT DELETEDX", {{"DELETEDX", no}}, true}, Case{"NOT DELETEDX", {{"DELETEDX", yes}}, false},
        // A blank logical counts as false.
        Case{"NOT DELETEDX", {{"DELETEDX", blank}}, true}, Case{"S3", {{"S3", blank}}, false},
        Case{"not deletedx", {{"DELETEDX", no}}, true},
        Case{"((PARTID = 5) OR (PARTID = 7)) AND (NOT DELETEDX)", {{"PARTID", 7}, {"DELETEDX", no}}, true},
        Case{"((PARTID = 5) OR (PARTID = 7)) AND (NOT DELETEDX)", {{"PARTID", 6}, {"DELETEDX", no}}, false},
        Case{"((PARTID = 5) OR (PARTID = 7)) AND (NOT DELETEDX)", {{"PARTID", 5}, {"DELETEDX", yes}}, false},
        Case{"(PARTID = 9999999999) AND (NOT DELETEDX)", {{"PARTID", qint64(9999999999)}}, true},
        Case{"(PARTID = 9999999999) AND (NOT DELETEDX)", {{"PARTID", qint64(1410065407)}}, false},
        Case{"(PARTID = 9999999999) AND (NOT DELETEDX)", {{"PARTID", 0}}, false},
        Case{"(PARTID = 9999999999) AND (NOT DELETEDX)", {}, false},
        Case{"(PARTID = 12) AND (S3) AND (NOT DELETEDX)", {{"PARTID", 12}, {"S3", yes}}, true},
        Case{"(PARTID = 12) AND (S3) AND (NOT DELETEDX)", {{"PARTID", 12}, {"S3", no}}, false},
        Case{"(NOT S3) AND (NOT DELETEDX)", {{"S3", blank}, {"DELETEDX", blank}}, true},
        Case{"(DATE >= '1/1/2020') AND (DATE <= '12/31/2020') AND (NOT DELETEDX)",
             {{"DATE", QDate(2020, 12, 31)}},
             true},
        Case{"(DATE >= '1/1/2020') AND (DATE <= '12/31/2020') AND (NOT DELETEDX)",
             {{"DATE", QDate(2021, 1, 1)}},
             false},
        Case{"(DATE >= '1/1/2020') AND (DATE <= '12/31/2020')", {{"DATE", blank}}, false},
        Case{"DATE = ''", {{"DATE", blank}}, true}, Case{"DATE <> ''", {{"DATE", QDate(2020, 2, 3)}}, true},
        Case{"PRICE > 2.5", {{"PRICE", 2.75}}, true}, Case{"PRICE <= 2.5", {{"PRICE", 2.5}}, true},
        Case{"PRICE <> 0", {{"PRICE", blank}}, false}, Case{"NOT (PRICE = 0)", {{"PRICE", blank}}, true},
        Case{"PARTID < 0", {{"PARTID", -3}}, true}, Case{"PARTID >= -3", {{"PARTID", -3}}, true},
        Case{"5 = PARTID", {{"PARTID", 5}}, true}, Case{"5 < PARTID", {{"PARTID", 6}}, true},
        Case{"PARTID > 5 OR S3 AND PARTID = 1", {{"PARTID", 1}, {"S3", yes}}, true},
        Case{"(PARTID > 5 OR S3) AND PARTID = 1", {{"PARTID", 1}, {"S3", no}}, false},
        Case{"VENDOR = 'Acme'", {{"VENDOR", "Acme"}}, true},
        Case{"VENDOR = 'Acme'", {{"VENDOR", "acme"}}, false},
        // Exact, not a prefix match: the BDE's partial matching made 'Ac*' a pattern.
        Case{"VENDOR = 'Ac'", {{"VENDOR", "Acme"}}, false},
        Case{"VENDOR = 'Ac*'", {{"VENDOR", "Acme"}}, false},
        Case{"VENDOR = 'Ac*'", {{"VENDOR", "Ac*"}}, true},
        Case{"VENDOR = 'Acme  '", {{"VENDOR", "Acme"}}, true}, Case{"VENDOR = ''", {{"VENDOR", blank}}, true},
        Case{"VENDOR <> ''", {{"VENDOR", "x"}}, true},
        Case{"VENDOR = \"Say \"\"hi\"\"\"", {{"VENDOR", "Say \"hi\""}}, true},
        Case{"VENDOR < 'B'", {{"VENDOR", "Acme"}}, true}, Case{"VENDOR = 'Zoë'", {{"VENDOR", "Zoë"}}, true},
        Case{"S3 = 'T'", {{"S3", yes}}, true}, Case{"S3 <> 'T'", {{"S3", blank}}, true},
        Case{"", {{"PARTID", 1}}, true}, Case{"   ", {}, true}));

// textEqualsTerm doubles every single quote, so the compiled term compares VENDOR with the whole
// value as one literal; the OR and the comparison inside it never become filter syntax, and
// neither part of the value alone matches.
TEST(FilterQuoting, UserTextCannotChangeTheFilter)
{
    FieldList fields = partsFields();
    const QString attack = QStringLiteral("O'Brien' OR 'x'='x");
    QString text = QStringLiteral("(%1) AND (NOT DELETEDX)").arg(textEqualsTerm("VENDOR", attack));
    EXPECT_EQ(text, QStringLiteral("(VENDOR = 'O''Brien'' OR ''x''=''x') AND (NOT DELETEDX)"));
    Filter filter = Filter::compile(text, fields);
    EXPECT_TRUE(filter.matches(FakeRecord(fields, {{"VENDOR", attack}})));
    EXPECT_FALSE(filter.matches(FakeRecord(fields, {{"VENDOR", "O'Brien"}})));
    EXPECT_FALSE(filter.matches(FakeRecord(fields, {{"VENDOR", "x"}})));
    EXPECT_FALSE(filter.matches(FakeRecord(fields, {{"VENDOR", "Other"}})));

    // Quotes, doubled quotes, a closing bracket, a double quote, a backslash and a leading space
    // each round-trip: the term matches exactly that value and not "x".
    for (const QString& value : {QStringLiteral("'"), QStringLiteral("''"), QStringLiteral("a') OR (S3"),
                                 QStringLiteral("\")"), QStringLiteral("\\'"), QStringLiteral(" lead")}) {
        Filter exact = Filter::compile(textEqualsTerm("VENDOR", value), fields);
        EXPECT_TRUE(exact.matches(FakeRecord(fields, {{"VENDOR", value}}))) << value.toStdString();
        EXPECT_FALSE(exact.matches(FakeRecord(fields, {{"VENDOR", "x"}}))) << value.toStdString();
    }
}

// The short form is month/day/year without leading zeros, quoted for a filter; parseShortDate
// returns an invalid QDate for an impossible day such as 2/30 and for the year-first form.
TEST(FilterQuoting, DatesRoundTripInTheShortForm)
{
    EXPECT_EQ(quoteFilterDate(QDate(2020, 1, 31)), QStringLiteral("'1/31/2020'"));
    EXPECT_EQ(parseShortDate("12/31/2020"), QDate(2020, 12, 31));
    EXPECT_FALSE(parseShortDate("2/30/2020").isValid());
    EXPECT_FALSE(parseShortDate("2020-01-01").isValid());
}

TEST(FilterSets, LongIdChainsMatchExactlyTheirIds)
{
    FieldList fields = partsFields();
    QString text;
    // Builds 5000 terms, PARTID = 3000, 3003 up to 17997 (ids 1000 to 5999 times three), so 3000
    // and 17997 are the ends of the set and 3001 falls between two members.
    for (int id = 1000; id < 6000; ++id)
        text += (text.isEmpty() ? QString() : QStringLiteral(" OR ")) +
                QStringLiteral("(PARTID = %1)").arg(id * 3);
    Filter filter = Filter::compile(QStringLiteral("(%1) AND (NOT DELETEDX)").arg(text), fields);
    EXPECT_TRUE(filter.matches(FakeRecord(fields, {{"PARTID", 3000}})));
    EXPECT_TRUE(filter.matches(FakeRecord(fields, {{"PARTID", 17997}})));
    EXPECT_FALSE(filter.matches(FakeRecord(fields, {{"PARTID", 3001}})));
    EXPECT_FALSE(filter.matches(FakeRecord(fields, {{"PARTID", 3000}, {"DELETEDX", true}})));
    // With no PARTID the field is blank and fails every equality term.
    EXPECT_FALSE(filter.matches(FakeRecord(fields, {})));
    // fieldsUsed names each field the filter reads once, by index: PARTID 0 and DELETEDX 3,
    // however many terms name PARTID.
    EXPECT_EQ(filter.fieldsUsed(), (std::vector<int>{0, 3}));

    // Mixed terms of an OR keep their meaning next to the set.
    Filter mixed = Filter::compile("(PARTID = 1) OR (PARTID = 2) OR (PARTID = 3) OR (PARTID = 4) OR (S3) OR "
                                   "(VENDOR = 'a') OR (VENDOR = 'b') OR (VENDOR = 'c') OR (VENDOR = 'd')",
                                   fields);
    EXPECT_TRUE(mixed.matches(FakeRecord(fields, {{"PARTID", 4}})));
    EXPECT_TRUE(mixed.matches(FakeRecord(fields, {{"S3", true}})));
    EXPECT_TRUE(mixed.matches(FakeRecord(fields, {{"VENDOR", "c"}})));
    EXPECT_FALSE(mixed.matches(FakeRecord(fields, {{"PARTID", 5}, {"VENDOR", "e"}})));
}

struct BadCase {
    const char* filter;
    DataSetErrorCode code;
};

class MalformedFilters : public ::testing::TestWithParam<BadCase> {};

// A case passes only if compile throws FilterError with the listed code and a non-empty text;
// returning normally reaches FAIL, and any other exception type escapes and fails the test.
TEST_P(MalformedFilters, GiveAClearError)
{
    FieldList fields = partsFields();
    try {
        Filter::compile(QString::fromUtf8(GetParam().filter), fields);
        FAIL() << "accepted " << GetParam().filter;
    } catch (const FilterError& error) {
        EXPECT_EQ(error.code(), GetParam().code) << GetParam().filter;
        EXPECT_FALSE(error.text().isEmpty());
    }
}

// FilterSyntax covers broken structure and tokens, including a comparison with no field ("5 = 5")
// and a quote closed early by 'O'Brien'; FilterField covers an unknown field, a non-logical field
// standing alone and the memo field; FilterValue covers a constant of the wrong kind for its
// field, a date not in month/day/year or out of range, an ordering against '' and an integer too
// large to hold.
INSTANTIATE_TEST_SUITE_P(Errors, MalformedFilters,
                         ::testing::Values(BadCase{"(PARTID = 5", DataSetErrorCode::FilterSyntax},
                                           BadCase{"PARTID = 5)", DataSetErrorCode::FilterSyntax},
                                           BadCase{"PARTID =", DataSetErrorCode::FilterSyntax},
                                           BadCase{"PARTID == 5", DataSetErrorCode::FilterSyntax},
                                           BadCase{"VENDOR = 'O'Brien'", DataSetErrorCode::FilterSyntax},
                                           BadCase{"VENDOR = 'open", DataSetErrorCode::FilterSyntax},
                                           BadCase{"AND", DataSetErrorCode::FilterSyntax},
                                           BadCase{"NOT", DataSetErrorCode::FilterSyntax},
                                           BadCase{"PARTID = 5 OR", DataSetErrorCode::FilterSyntax},
                                           BadCase{"PARTID = 5 PARTID = 6", DataSetErrorCode::FilterSyntax},
                                           BadCase{"PARTID ! 5", DataSetErrorCode::FilterSyntax},
                                           BadCase{"PARTID = 12abc", DataSetErrorCode::FilterSyntax},
                                           BadCase{"PARTID = 1.2.3", DataSetErrorCode::FilterSyntax},
                                           BadCase{"5 = 5", DataSetErrorCode::FilterSyntax},
                                           BadCase{"NOSUCH = 5", DataSetErrorCode::FilterField},
                                           BadCase{"PARTID", DataSetErrorCode::FilterField},
                                           BadCase{"NOTES = 'x'", DataSetErrorCode::FilterField},
                                           BadCase{"PARTID = 'x'", DataSetErrorCode::FilterValue},
                                           BadCase{"VENDOR = 5", DataSetErrorCode::FilterValue},
                                           BadCase{"DATE >= '2020-01-01'", DataSetErrorCode::FilterValue},
                                           BadCase{"DATE >= '13/1/2020'", DataSetErrorCode::FilterValue},
                                           BadCase{"DATE < ''", DataSetErrorCode::FilterValue},
                                           BadCase{"S3 = 1", DataSetErrorCode::FilterValue},
                                           BadCase{"PARTID = 99999999999999999999999",
                                                   DataSetErrorCode::FilterValue}));

// 100000 nested brackets or NOTs must be refused with FilterError rather than exhausting the
// stack, while 150 levels still compile, so any depth limit lies between the two.
TEST(MalformedFilters, DeepNestingIsRefusedNotACrash)
{
    FieldList fields = partsFields();
    QString deep = QString(100000, u'(') + QStringLiteral("S3") + QString(100000, u')');
    EXPECT_THROW(Filter::compile(deep, fields), FilterError);
    QString nots;
    for (int i = 0; i < 100000; ++i)
        nots += QStringLiteral("NOT ");
    EXPECT_THROW(Filter::compile(nots + "S3", fields), FilterError);
    EXPECT_NO_THROW(Filter::compile(QString(150, u'(') + QStringLiteral("S3") + QString(150, u')'), fields));
}

TEST(MalformedFilters, RandomTextsNeverCrash)
{
    FieldList fields = partsFields();
    const QStringList pieces = {"(",    ")",          "NOT ",     " AND ", " OR ", "PARTID", "VENDOR", "S3",
                                "DATE", "=",          "<>",       "<=",    "'",    "''",     "\"",     "5",
                                "-",    "9999999999", "1/1/2020", " ",     "x",    ".",      "é"};
    // The fixed seed makes the 5000 texts the same on every run; each has 0 to 12 pieces, and a
    // length of 0 gives the empty filter, which compiles.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> piece(0, static_cast<int>(pieces.size()) - 1), length(0, 12);
    int accepted = 0;
    for (int i = 0; i < 5000; ++i) {
        QString text;
        for (int n = length(random); n > 0; --n)
            text += pieces[piece(random)];
        // Only FilterError is caught, so a crash or any other exception from compile or matches
        // fails the test.
        try {
            Filter filter = Filter::compile(text, fields);
            filter.matches(FakeRecord(fields, {{"PARTID", 5}, {"VENDOR", "x"}}));
            ++accepted;
        } catch (const FilterError&) {
        }
    }
    // Shows the generator yields some valid filters, so the matches call above is exercised.
    EXPECT_GT(accepted, 0);
}

TEST(MalformedFilters, ErrorNamesThePlace)
{
    try {
        Filter::compile("(PARTID = 5) AND (VENDER = 'x')", partsFields());
        FAIL();
    } catch (const FilterError& error) {
        // position is a zero-based character offset: "(PARTID = 5) AND (" is 18 characters long,
        // so 18 is where the unknown name VENDER starts.
        EXPECT_EQ(error.position(), 18);
        EXPECT_TRUE(error.text().contains("VENDER"));
    }
}

} // namespace
