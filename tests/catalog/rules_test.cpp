#include "catalog/catalog_find.h"
#include "catalog/catalog_hints.h"
#include "catalog/hours_split.h"
#include "catalog/stored_words.h"
#include "data/free_text_find.h"
#include "data/view_filter.h"
#include "platform/dataset/row_reads_aside.h"
#include "platform/dbf/table.h"
#include "platform/money/cents.h"

#include "catalog_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace costrel::catalog::test {
namespace {

struct SplitCase {
    double stored;
    std::int64_t hours;
    int minutes;
};

TEST(HoursSplit, ShowsWholeHoursThenMinutesRoundedHalfUpFromTheStoredDecimals)
{
    // 1.025 and 2.175 leave exactly 1.5 and 10.5 minutes, which round up; -1.025 leaves -1.5, which
    // rounds up to -1. Large hours keep their minutes.
    const SplitCase cases[] = {{1.5, 1, 30},
                               {1.999, 1, 60},
                               {-1.5, -1, -30},
                               {0.0, 0, 0},
                               {2.25, 2, 15},
                               {0.75, 0, 45},
                               {10.0, 10, 0},
                               {1.025, 1, 2},
                               {2.175, 2, 11},
                               {-1.025, -1, -1},
                               {0.0125, 0, 1},
                               {123456.025, 123456, 2},
                               {9876543.5, 9876543, 30},
                               {4000000000.25, 4000000000, 15}};
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.stored);
        const HoursAndMinutes split = SplitHours(c.stored);
        EXPECT_EQ(split.hours, c.hours);
        EXPECT_EQ(split.minutes, c.minutes);
    }
}

struct JoinCase {
    double hours, minutes;
    double stored;
};

TEST(HoursSplit, JoinsHoursAndMinutesExactlyToTheStoredDecimals)
{
    const JoinCase cases[] = {{1, 30, 1.5},
                              {1, 60, 2.0},
                              {0, 90, 1.5},
                              {-1, -30, -1.5},
                              {2, 15, 2.25},
                              {0, 7.5, 0.125},
                              {0, 0, 0.0},
                              {0, 1, 0.016667},
                              {0, -1, -0.016667},
                              {123456, 7, 123456.116667},
                              {12345678, 1, 12345678.016667},
                              {0, 0.00003, 0.000001}, // half a millionth rounds away from zero
                              {2.3, 0, 2.3}};
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(JoinHours(c.hours, c.minutes), c.stored);
    }
    // What the dialog shows for 1.999 goes back in as 2.
    const HoursAndMinutes shown = SplitHours(1.999);
    EXPECT_EQ(JoinHours(double(shown.hours), shown.minutes), 2.0);
    EXPECT_THROW(JoinHours(1e300, 0), money::OutOfRange);
}

TEST(HoursSplit, ParsesTheLocaleNumbersAndRefusesOtherText)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(ParseHoursText(""), 0.0);
    EXPECT_EQ(ParseHoursText("  "), 0.0);
    EXPECT_EQ(ParseHoursText("7.5"), 7.5);
    EXPECT_EQ(ParseHoursText("-2"), -2.0);
    EXPECT_EQ(ParseHoursText("1h"), std::nullopt);
    EXPECT_EQ(ParseHoursText("abc"), std::nullopt);
    EXPECT_EQ(ParseHoursText("nan"), std::nullopt);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ParseHoursText("7,5"), 7.5);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(CatalogHints, PartsGridHintsFollowTheHelpLevel)
{
    const QString vendor = QStringLiteral("Supplier");
    EXPECT_EQ(PartsGridCellHint("PRICE", 1, vendor), "Type-in the unit price for this item");
    EXPECT_EQ(PartsGridCellHint("PRICE", 0, vendor),
              "Type-in the unit price for this item\n\nDouble-click to put this item into the estimate");
    EXPECT_EQ(PartsGridCellHint("PRICE", 2, vendor), std::nullopt);
    EXPECT_EQ(PartsGridCellHint("VENDOR", 1, vendor),
              "Type-in new or left-click and pick a Supplier from pull-down list");
    EXPECT_EQ(PartsGridCellHint("ORDER", 1, vendor), "");
    EXPECT_EQ(PartsGridCellHint("ORDER", 0, vendor), "\n\nDouble-click to put this item into the estimate");
    EXPECT_EQ(PartsGridCellHint("cBasis", 1, vendor),
              "To change, select a parts cost basis and click Change button");
    EXPECT_EQ(LaborGridCellHint("HOURS", 1, vendor),
              "Type-in the numbers of hours (whole or fractional) to do this task");
    EXPECT_EQ(
        LaborGridCellHint("SUBC", 0, vendor),
        "Type-in new or left-click and pick a Supplier from pull-down list\n\nDouble-click to put labor item "
        "into the estimate");
    EXPECT_EQ(RateGridCellHint("RATE", 2), std::nullopt);
    EXPECT_EQ(RateGridCellHint("DESC", 1), "Type-in a description for this labor rate");
    EXPECT_EQ(CostBasisGroupHint(1), "");
}

class FindTest : public CatalogFixture {};

TEST_F(FindTest, FindsLiveRecordsHoldingEveryWord)
{
    add(data.PartsTable3, [](TableComponent& t) {
        t.setInteger("PARTID", 1);
        t.setText("DESC", "Copper pipe 1/2 inch");
    });
    add(data.PartsTable3, [](TableComponent& t) {
        t.setInteger("PARTID", 2);
        t.setText("DESC", "PIPE, copper, 3/4");
    });
    add(data.PartsTable3, [](TableComponent& t) {
        t.setInteger("PARTID", 3);
        t.setText("DESC", "Copper pipe elbow");
        t.setBoolean("DELETEDX", true);
    });
    add(data.PartsTable3, [](TableComponent& t) {
        t.setInteger("PARTID", 4);
        t.setText("DESC", "Steel pipe");
    });
    const FindResult found = FindByWords(data.PartsTable3, "DESC", "PARTID", "  copper,pipe ");
    EXPECT_EQ(found.matches, 2);
    EXPECT_EQ(found.filter, "((PARTID = 1) OR (PARTID = 2)) AND (NOT DELETEDX)");

    // Only a soft-deleted record matches: no match at all.
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", "elbow").matches, 0);
    // A phrase of one character finds nothing.
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", " a ").matches, 0);
    // Quotes in a phrase are words like any other; the filter holds ids only.
    const FindResult quoted = FindByWords(data.PartsTable3, "DESC", "PARTID", "' OR 'x'='x");
    EXPECT_EQ(quoted.matches, 0);
    EXPECT_TRUE(quoted.filter.isEmpty());
}

TEST_F(FindTest, TextsBeyondAsciiFollowTheFullRule)
{
    const std::pair<int, const char*> rows[] = {
        {1, "Weiße Straße"}, {2, "STRASSE"}, {3, "Strasbourg"}, {4, "Crème brûlée"}};
    for (const auto& [id, desc] : rows)
        add(data.PartsTable3, [&](TableComponent& t) {
            t.setInteger("PARTID", id);
            t.setText("DESC", QString::fromUtf8(desc));
        });
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", "strasse").filter,
              "((PARTID = 1) OR (PARTID = 2)) AND (NOT DELETEDX)");
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", "CRÈME").matches, 1);
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", "stras,bou").matches, 1);
}

// Every phrase finds exactly the live records whose description the full rule matches, whatever the
// text or the phrase holds: case, letters and signs beyond ASCII ("½", "°", accents, a capital Mu that
// is the upper case of a micro sign, a letter no text can hold), a word cut by the field's end (the next
// field's bytes are not part of the text), a match in the last record of a catalog longer than one block of
// the walk, records deleted or soft-deleted after they were written.
TEST_F(FindTest, MatchesAsTheFullRuleOnEveryKindOfText)
{
    dbf::Table& parts = data.PartsTable3.engineTable();
    const int descWidth = parts.fields()[static_cast<size_t>(parts.field("DESC"))].width;
    std::vector<QString> descs = {
        "Copper pipe 1/2 inch",
        "PIPE, COPPER",
        "cOpPeR-PiPe",
        "copperpipe",
        "Crème brûlée",
        "CRÈME pipe copper",
        "Weiße Straße",
        "STRASSE pipe",
        "pipe",
        "copper",
        "  leading blanks copper pipe",
        QString(descWidth - 3, 'x') + "cop", // "per" begins the next field
        QString(descWidth - 4, 'y') + "pipe",
        "copper pipe, soft-deleted",
        "copper pipe, deleted",
        "½\" copper elbow 90°",
        "ÉLBOW ¾\" Ø15",
        "coudé ø15 45°",
        "COUDÉ Straße ½",
        "µm œuvre ÿ",
        "ŒUVRE Ÿ 1-½\"",
    };
    for (int i = 0; i < 900; ++i)
        descs.push_back(QStringLiteral("brass elbow %1").arg(i));
    descs.push_back("Last copper PIPE");
    for (size_t i = 0; i < descs.size(); ++i) {
        parts.clearBuffer();
        parts.setInteger("PARTID", static_cast<std::int64_t>(i) + 1);
        parts.setText("DESC", descs[i]);
        parts.setText("CODE", "per-1");
        parts.setBoolean("DELETEDX", descs[i].endsWith("soft-deleted"));
        parts.append();
    }
    const int deleted = 15;
    ASSERT_EQ(descs[deleted - 1], "copper pipe, deleted");
    parts.markDeleted(deleted);

    const QString phrases[] = {"copper pipe", "COPPER",
                               "pipe copper", "copperpipe",
                               "crème",       "CRÈME PIPE",
                               "strasse",     "straße",
                               "per",         "cop",
                               "x,cop",       "ypipe",
                               "last pipe",   "pipe pipe pipe pipe pipe",
                               "½\"",         "90°",
                               "°",           "½ copper",
                               "élbow",       "COUDÉ",
                               "Ø15 coudé",   "½ straße",
                               "œuvre",       "ÿ",
                               "Μm",          "1-½ Ÿ",
                               "Ω ½",         "Weiß"};
    // The same with the scan's vectors of every width the processor has.
    for (const int bytes : {64, 32, 16}) {
        StoredWords::setWidestScanForTests(bytes);
        for (const QString& phrase : phrases) {
            std::vector<int> expected;
            for (size_t i = 0; i < descs.size(); ++i) {
                const int recno = static_cast<int>(i) + 1;
                if (recno != deleted && !descs[i].endsWith("soft-deleted") &&
                    data::MatchesAllWords(descs[i], phrase))
                    expected.push_back(recno);
            }
            EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", phrase).records, expected)
                << phrase.toStdString() << ", vectors of " << bytes << " bytes";
        }
    }
    StoredWords::setWidestScanForTests(64);
    // Scanned by a second open of the file on other threads while the window paints, a find gives
    // what it gives in place, with the same ids and sort keys (a text the full rule decides included).
    for (const QString& phrase : phrases) {
        const FindResult inPlace = FindByWords(data.PartsTable3, "DESC", "PARTID", phrase, "DESC");
        FindResult aside;
        int calls = 0;
        {
            const dataset::RowReadsAside reads([&calls] { ++calls; });
            aside = FindByWords(data.PartsTable3, "DESC", "PARTID", phrase, "DESC");
        }
        // A phrase of one character finds nothing and reads nothing.
        EXPECT_EQ(calls > 0, phrase.size() >= 2) << phrase.toStdString();
        EXPECT_EQ(aside.records, inPlace.records) << phrase.toStdString();
        EXPECT_EQ(aside.ids, inPlace.ids) << phrase.toStdString();
        EXPECT_EQ(aside.keys.tag, inPlace.keys.tag) << phrase.toStdString();
        EXPECT_EQ(aside.keys.keys, inPlace.keys.keys) << phrase.toStdString();
    }
    // The rule itself, as the cases above rely on it.
    const int last = static_cast<int>(descs.size());
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", "copper pipe").records,
              (std::vector<int>{1, 2, 3, 6, 11, last})); // "copperpipe" is shorter than the phrase
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", "strasse").records, (std::vector<int>{7, 8}));
    EXPECT_TRUE(FindByWords(data.PartsTable3, "DESC", "PARTID", "xcopper").records.empty());
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", "½\"").records, (std::vector<int>{16, 21}));
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", "Ø15 coudé").records, std::vector<int>{18});
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", "Μm").records, std::vector<int>{20});
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", "ÿ,ŒUVRE").records, (std::vector<int>{20, 21}));
    // A text shorter than the phrase is no match, whatever words it holds.
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", "pipe pipe pipe pipe pipe").records,
              (std::vector<int>{11, 13}));
}

// The rows of a list in a tag's order showing the given records, as a table opened now orders them.
std::vector<int> listedInOrder(const QString& folder, const char* tag, const std::vector<int>& records)
{
    dbf::Table fresh;
    fresh.open(folder, "parts.DBF");
    std::vector<int> rows;
    for (int recno : fresh.order(tag))
        if (std::binary_search(records.begin(), records.end(), recno))
            rows.push_back(recno);
    return rows;
}

// A catalog large enough that the walk splits it into parts scanned side by side: the matches come back
// exactly, in file order, wherever they lie against the parts' bounds (the file is split in two, three
// or four), texts beyond ASCII and soft-deleted records among them.
TEST_F(FindTest, LargeCatalogMatchesInFileOrderAcrossItsParts)
{
    dbf::Table& parts = data.PartsTable3.engineTable();
    const int count = 120001;
    auto nearBound = [&](int recno) {
        for (int split : {2, 3, 4})
            for (int i = 1; i < split; ++i)
                if (std::abs(recno - int(std::int64_t(count) * i / split)) <= 2)
                    return true;
        return recno <= 2 || recno >= count - 1;
    };
    std::vector<int> expected;
    for (int recno = 1; recno <= count; ++recno) {
        const bool match = nearBound(recno) || recno % 997 == 0;
        const bool softDeleted = match && recno % 3 == 0;
        parts.clearBuffer();
        parts.setInteger("PARTID", recno);
        parts.setText("DESC", !match           ? (recno % 2 ? QStringLiteral("brass elbow %1").arg(recno)
                                                            : QStringLiteral("brass ½ elbow 90° %1").arg(recno))
                              : recno % 2 == 0 ? QStringLiteral("Crème COPPER pipe %1").arg(recno)
                                               : QStringLiteral("copper Pipe %1").arg(recno));
        parts.setBoolean("DELETEDX", softDeleted);
        parts.append();
        if (match && !softDeleted)
            expected.push_back(recno);
    }
    const FindResult found = FindByWords(data.PartsTable3, "DESC", "PARTID", "pipe copper");
    EXPECT_EQ(found.records, expected);
    ASSERT_EQ(found.ids.size(), expected.size());
    EXPECT_EQ(found.ids.back(), expected.back());
    // Finds in a row, on the threads the first one left, each with its own outcome.
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(FindByWords(data.PartsTable3, "DESC", "PARTID", "pipe bronze").records.empty());
        EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", "copper pipe").records, expected);
    } // The keys each part handed over list the matches as the whole order of the descriptions does.
    TableComponent& view = data.PartsTable;
    view.setIndexName("DESC");
    const FindResult keyed = FindByWords(data.PartsTable3, "DESC", "PARTID", "pipe copper", "DESC");
    view.setFilter(keyed.filter, keyed.records, keyed.counter, keyed.keys);
    view.setFiltered(true);
    EXPECT_EQ(view.visibleRecords(), listedInOrder(folder.path(), "DESC", expected));
}

// The parts list shows a find's matches in its order from the keys the find handed over with them:
// the rows are exactly those of the whole order, in every order of the file (descending and upper-cased
// ones, numbers, blanks, many equal keys kept in record order, long texts alike in their first bytes),
// soft-deleted and deleted records among them, a text the scan leaves to the full rule (ß) too; and
// once the file changed after the find, from the records as they are then.
TEST_F(FindTest, MatchesAreListedInTheOrderOfTheWholeFileFromTheKeysHandedOverWithThem)
{
    static const char* const codes[] = {"", "b-2", "A-1", "a-1", "B-2"};
    static const char* const vendors[] = {"Zeta", "", "alpha", "ALPHA", "Beta supply"};
    std::vector<int> deleted;
    for (int i = 1; i <= 60; ++i) {
        add(data.PartsTable3, [&](TableComponent& t) {
            t.setInteger("PARTID", i);
            t.setText("DESC", i % 7 == 0   ? QStringLiteral("Copper pipe coupling straße %1").arg(i % 3)
                              : i % 2 == 0 ? QStringLiteral("Copper pipe coupling 1/2 %1").arg(i % 4)
                                           : QStringLiteral("brass elbow %1").arg(i));
            t.setText("CODE", codes[i % 5]);
            t.setText("VENDOR", vendors[(i / 3) % 5]);
            if (i % 6 != 0)
                t.setNumber("PRICE", (i % 4) * 2.5 - 2.5);
            t.setInteger("TYPE", i % 3);
            t.setNumber("WEIGHTPER", i % 11 == 0 ? -1.0 : 0.25 * (i % 2));
            t.setInteger("ORDER", 100 - i % 9);
            t.setInteger("RN", i % 4 == 0 ? 0 : 61 - i);
            t.setBoolean("DELETEDX", i == 14 || i == 40);
        });
        if (i == 22 || i == 50)
            deleted.push_back(i);
    }
    for (int recno : deleted)
        data.PartsTable3.engineTable().markDeleted(recno);
    TableComponent& view = data.PartsTable;
    view.setFilter(data::LiveRecordsFilter);
    view.setFiltered(true);
    std::vector<std::string> tags;
    for (const dbf::TagDef& tag : data.PartsTable3.engineTable().tags())
        tags.push_back(tag.name);
    ASSERT_EQ(tags.size(), 10u);
    const auto showFound = [&](const std::string& tag) {
        view.setIndexName(QString::fromStdString(tag));
        const FindResult found =
            FindByWords(data.PartsTable3, "DESC", "PARTID", "pipe copper", QString::fromStdString(tag));
        view.setFilter(found.filter, found.records, found.counter, found.keys);
        return found;
    };
    for (const std::string& tag : tags) {
        const FindResult found = showFound(tag);
        ASSERT_EQ(found.matches, 30) << tag; // the even ones and the sevens, but 14, 22, 40 and 50
        EXPECT_EQ(view.visibleRecords(), listedInOrder(folder.path(), tag.c_str(), found.records)) << tag;
    }
    // Changed after the find: a match's keys rewritten (another match each time) and a match appended by
    // another table of the file. The list orders the matches by their keys as they are now.
    for (size_t changed = 0; changed < tags.size(); ++changed) {
        const std::string& tag = tags[changed];
        SCOPED_TRACE(tag);
        view.setFilter(data::LiveRecordsFilter);
        view.setIndexName(QString::fromStdString(tag));
        const FindResult found =
            FindByWords(data.PartsTable3, "DESC", "PARTID", "pipe copper", QString::fromStdString(tag));
        dbf::Table other;
        other.open(folder.path(), "parts.DBF");
        other.read(found.records[changed]);
        other.setText("CODE", "zz-9");
        other.setText("VENDOR", "zz");
        other.setNumber("PRICE", 1e6);
        other.setInteger("TYPE", 9);
        other.setNumber("WEIGHTPER", 9);
        other.setInteger("ORDER", 999);
        other.setInteger("RN", 999);
        other.setText("DESC", "ZZ copper pipe");
        other.write();
        other.clearBuffer();
        other.setInteger("PARTID", 99);
        other.setText("DESC", "copper pipe, new");
        other.append();
        view.setFilter(found.filter, found.records, found.counter, found.keys);
        EXPECT_EQ(view.visibleRecords(), listedInOrder(folder.path(), tag.c_str(), found.records));
    }
    // Keys for another order than the list's are not used.
    const FindResult byCode = FindByWords(data.PartsTable3, "DESC", "PARTID", "pipe copper", "CODE");
    view.setIndexName("RN");
    view.setFilter(byCode.filter, byCode.records, byCode.counter, byCode.keys);
    EXPECT_EQ(view.visibleRecords(), listedInOrder(folder.path(), "RN", byCode.records));
}

// Under Turkish casing an i of the phrase is upper-cased to a dotted capital, which an I of the text
// does not match: the find keeps to the locale's rule.
TEST_F(FindTest, TurkishCasingFollowsTheLocale)
{
    const std::pair<int, const char*> rows[] = {{1, "PIPE"}, {2, "pipe"}, {3, "Pipe"}, {4, "PUMP"}};
    for (const auto& [id, desc] : rows)
        add(data.PartsTable3, [&](TableComponent& t) {
            t.setInteger("PARTID", id);
            t.setText("DESC", QString::fromUtf8(desc));
        });
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const FindResult pipe = FindByWords(data.PartsTable3, "DESC", "PARTID", "pipe");
    const FindResult pump = FindByWords(data.PartsTable3, "DESC", "PARTID", "pump");
    QLocale::setDefault(previous);
    EXPECT_EQ(pipe.records, (std::vector<int>{2, 3}));
    EXPECT_EQ(pump.records, std::vector<int>{4});
}

TEST_F(FindTest, AVendorFilterMatchesOnlyTheVendorAsTyped)
{
    const QString sly = QStringLiteral("O'Brien' OR 'x'='x");
    add(data.PartsTable3, [&](TableComponent& t) {
        t.setInteger("PARTID", 1);
        t.setText("VENDOR", sly);
    });
    add(data.PartsTable3, [](TableComponent& t) {
        t.setInteger("PARTID", 2);
        t.setText("VENDOR", "x");
    });
    TableComponent& view = data.PartsTable;
    view.setFilter(data::LiveRecordsWithText("VENDOR", sly));
    view.setFiltered(true);
    view.refresh();
    ASSERT_EQ(view.recordCount(), 1);
    EXPECT_EQ(view.integer("PARTID"), 1);
}

TEST(FindFields, ByItemOfTheLookupGroup)
{
    EXPECT_EQ(FindField(0, "VENDOR"), "CODE");
    EXPECT_EQ(FindField(1, "VENDOR"), "DESC");
    EXPECT_EQ(FindField(2, "SUBC"), "SUBC");
}

} // namespace
} // namespace costrel::catalog::test
