// Tag orders kept up to date in place after single-record writes must equal a full rebuild.

#include "platform/dbf/stored_sort_key.h"
#include "platform/dbf/stored_text.h"
#include "platform/dbf/table.h"
#include "support/temp_folder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <stdexcept>
#include <string>

using namespace costrel::dbf;
using costrel::test::TempFolder;

namespace {

const char* const tagNames[] = {"NAME", "BID", "WHEN", "LIVE"};

TableDef keyed()
{
    return TableDef{{{"NAME", FieldType::Character, 6, 0},
                     {"ID", FieldType::Numeric, 7, 2},
                     {"WHEN", FieldType::Date, 8, 0},
                     {"LIVE", FieldType::Logical, 1, 0}},
                    {{"NAME", "UPPER(NAME)", false},
                     {"BID", "ID", true},
                     {"WHEN", "WHEN", false},
                     {"LIVE", "LIVE", false}}};
}

// Few distinct values, so that equal keys (kept in record order) are common; blanks too.
void fillRandom(Table& t, std::mt19937& rng)
{
    static const char* const names[] = {"", "apple", "Apple", "pear", "b", "zz", "APPLE"};
    std::uniform_int_distribution<int> pick(0, 6);
    t.setText("NAME", names[pick(rng)]);
    if (pick(rng) == 0)
        t.setBlank("ID");
    else
        t.setNumber("ID", (pick(rng) - 3) * 1.25);
    t.setDate("WHEN", pick(rng) == 0 ? QDate() : QDate(2024, 1, 1).addDays(pick(rng)));
    if (pick(rng) == 0)
        t.setBlank("LIVE");
    else
        t.setBoolean("LIVE", pick(rng) % 2 == 0);
}

// The orders as a table opened now builds them from the file.
std::vector<std::vector<int>> rebuiltOrders(const QString& folder)
{
    Table fresh;
    fresh.open(folder, "keyed");
    std::vector<std::vector<int>> orders;
    for (const char* tag : tagNames)
        orders.push_back(fresh.order(tag));
    return orders;
}

std::vector<std::vector<int>> ordersOf(Table& t)
{
    std::vector<std::vector<int>> orders;
    for (const char* tag : tagNames)
        orders.push_back(t.order(tag));
    return orders;
}

class OrderUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        createTable(dir.path(), "keyed", keyed());
        writer.open(dir.path(), "keyed");
        viewer.open(dir.path(), "keyed");
        for (int i = 0; i < 60; ++i) {
            writer.clearBuffer();
            fillRandom(writer, rng);
            writer.append();
        }
        ASSERT_EQ(ordersOf(writer), rebuiltOrders(dir.path()));
        ASSERT_EQ(ordersOf(viewer), rebuiltOrders(dir.path()));
    }

    TempFolder dir;
    std::mt19937 rng{1234};
    Table writer, viewer;
};

TEST_F(OrderUpdate, SingleWritesAppendsAndDeletionsKeepEveryOrderEqualToARebuild)
{
    // Kinds of change, at random: a record's keys rewritten, one key set equal to another record's, an
    // append, a deletion flag, a write that changes no key.
    std::uniform_int_distribution<int> kind(0, 4);
    for (int step = 0; step < 300; ++step) {
        const int count = writer.recordCount();
        std::uniform_int_distribution<int> record(1, count);
        const int r = record(rng);
        const int k = kind(rng);
        switch (k) {
        case 0:
            writer.read(r);
            fillRandom(writer, rng);
            writer.write();
            break;
        case 1: {
            writer.read(record(rng));
            const QString name = writer.text("NAME");
            writer.read(r);
            writer.setText("NAME", name);
            writer.write();
            break;
        }
        case 2:
            writer.clearBuffer();
            fillRandom(writer, rng);
            writer.append();
            break;
        case 3:
            if (writer.isDeleted(r))
                writer.undelete(r);
            else
                writer.markDeleted(r);
            break;
        default:
            writer.read(r);
            writer.write();
            break;
        }
        // Both the table that wrote and another one of this process follow in place; checking only
        // every few steps lets several changes pile up between two looks.
        if (step % 3 == 0 || k == 2) {
            const auto expected = rebuiltOrders(dir.path());
            ASSERT_EQ(ordersOf(writer), expected) << "step " << step << " kind " << k;
            ASSERT_EQ(ordersOf(viewer), expected) << "step " << step << " kind " << k;
        }
    }
}

TEST_F(OrderUpdate, RecordsPutInTagOrderByTheirOwnKeysAreListedAsTheWholeOrderListsThem)
{
    // Every tag (upper, descending, date, logical; many equal keys and blanks), several choices of
    // records, before and after own writes to some of them.
    auto picked = [&](const std::vector<int>& order, const std::vector<int>& records) {
        std::vector<int> out;
        for (int r : order)
            if (std::find(records.begin(), records.end(), r) != records.end())
                out.push_back(r);
        return out;
    };
    const std::vector<std::vector<int>> choices = {{7},
                                                   {3, 1, 2},
                                                   {60, 2, 33, 2, 17, 45, 9, 10, 11},
                                                   {1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 45, 49, 53}};
    for (int round = 0; round < 2; ++round) {
        for (const char* tag : tagNames)
            for (const std::vector<int>& records : choices)
                EXPECT_EQ(viewer.inTagOrder(tag, records), picked(viewer.order(tag), records))
                    << tag << " round " << round << " first " << records.front();
        for (int r : {2, 9, 17, 33, 45}) {
            writer.read(r);
            fillRandom(writer, rng);
            writer.write();
        }
    }
    EXPECT_THROW(viewer.inTagOrder("NOSUCH", {1, 2}), DbfError);
}

TEST_F(OrderUpdate, RecordsPutInTagOrderByKeysHandedWithThemAreListedAsTheWholeOrderListsThem)
{
    // Keys built from the records' stored bytes, as a block pass hands them, for every tag and several
    // choices of rising records; none is read by the table that orders them.
    const std::vector<std::vector<int>> choices = {{7},
                                                   {1, 2, 3},
                                                   {2, 9, 10, 11, 17, 33, 45, 60},
                                                   {1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 45, 49, 53}};
    std::vector<std::string> stored(61);
    forEachStoredBlock(viewer, 1, 60, [&](int first, int count, const char* bytes) {
        for (int i = 0; i < count; ++i)
            stored[static_cast<size_t>(first + i)].assign(bytes + std::ptrdiff_t(i) * viewer.recordLength(),
                                                          static_cast<size_t>(viewer.recordLength()));
    });
    for (const char* tag : tagNames) {
        const StoredSortKey key(viewer, tag);
        for (const std::vector<int>& records : choices) {
            std::string keys;
            for (int recno : records)
                key.append(keys, stored[static_cast<size_t>(recno)].data());
            std::vector<int> expected;
            for (int recno : viewer.order(tag))
                if (std::binary_search(records.begin(), records.end(), recno))
                    expected.push_back(recno);
            EXPECT_EQ(viewer.inTagOrder(tag, records, keys), expected) << tag << " first " << records.front();
        }
        // Keys that do not fit the records named are refused, not read past.
        EXPECT_THROW(viewer.inTagOrder(tag, {1, 2}, std::string(3, 'x')), std::invalid_argument) << tag;
        EXPECT_THROW(viewer.inTagOrder(tag, {2, 1}, std::string(2 * key.width(), 'x')), std::invalid_argument)
            << tag;
    }
    EXPECT_THROW(StoredSortKey(viewer, "NOSUCH"), DbfError);
}

TEST(InTagOrder, WideKeysSharingTheirFirstBytesKeepTheWholeOrdersPlaceWhetherReadOrTakenFromTheOrder)
{
    // Keys longer than eight bytes that mostly differ only after them, equal ones among them (kept in
    // record order), ascending and descending: compared from the record, from an order already built,
    // and with records appended by another table after that order was built.
    TempFolder dir;
    createTable(dir.path(), "wide",
                TableDef{{{"DESC", FieldType::Character, 14, 0}},
                         {{"UP", "UPPER(DESC)", false}, {"DOWN", "DESC", true}}});
    Table writer, viewer;
    writer.open(dir.path(), "wide");
    viewer.open(dir.path(), "wide");
    static const char* const texts[] = {"Coude 90 cuiv",  "COUDE 90 CUIV", "Coude 90 acie",
                                        "coude 45",       "Coude 90 cuiv", "",
                                        "Coude 90 cuivr", "Coude 9"};
    auto add = [&](const char* text) {
        writer.clearBuffer();
        writer.setText("DESC", text);
        writer.append();
    };
    for (int round = 0; round < 5; ++round)
        for (const char* text : texts)
            add(text);
    // The expected order worked out here: the text padded to its width (upper-cased for UP), bytes
    // compared, equal keys by record number.
    std::vector<std::string> stored;
    auto store = [&](const char* text) {
        std::string key(text);
        key.resize(14, ' ');
        stored.push_back(key);
    };
    for (int round = 0; round < 5; ++round)
        for (const char* text : texts)
            store(text);
    auto expected = [&](const char* tag, std::vector<int> records) {
        std::sort(records.begin(), records.end());
        records.erase(std::unique(records.begin(), records.end()), records.end());
        const bool up = std::string(tag) == "UP";
        auto key = [&](int r) {
            std::string k = stored[static_cast<size_t>(r - 1)];
            if (up)
                std::transform(k.begin(), k.end(), k.begin(),
                               [](unsigned char c) { return std::toupper(c); });
            return k;
        };
        std::stable_sort(records.begin(), records.end(),
                         [&](int a, int b) { return up ? key(a) < key(b) : key(a) > key(b); });
        return records;
    };
    const std::vector<std::vector<int>> choices = {
        {1, 2, 3, 4, 5, 6, 7, 8}, {40, 1, 5, 13, 21, 29, 37}, {2, 10, 18, 26, 34, 2, 7, 15}};
    for (const char* tag : {"UP", "DOWN"}) {
        Table reader; // no order built yet: every key is read from its record
        reader.open(dir.path(), "wide");
        for (const std::vector<int>& records : choices)
            EXPECT_EQ(reader.inTagOrder(tag, records), expected(tag, records)) << tag;
        (void)viewer.order(tag); // built: the keys are taken from it
        for (const std::vector<int>& records : choices)
            EXPECT_EQ(viewer.inTagOrder(tag, records), expected(tag, records)) << tag;
    }
    add("Coude 90 cuiu");
    store("Coude 90 cuiu");
    add("COUDE 90 CUIV");
    store("COUDE 90 CUIV");
    const std::vector<int> withNew = {41, 1, 42, 5, 6};
    for (const char* tag : {"UP", "DOWN"})
        EXPECT_EQ(viewer.inTagOrder(tag, withNew), expected(tag, withNew)) << tag;
}

TEST_F(OrderUpdate, ManyChangesAtOnceRebuild)
{
    for (int i = 0; i < 600; ++i) {
        writer.read(i % writer.recordCount() + 1);
        fillRandom(writer, rng);
        writer.write();
    }
    EXPECT_EQ(ordersOf(viewer), rebuiltOrders(dir.path()));
}

TEST_F(OrderUpdate, AChangeThisProcessDidNotMakeRebuilds)
{
    // Another program rewrites record 5's name and moves the header's change counter: nothing in
    // this process knows which record changed.
    writer.read(5);
    writer.setText("NAME", "apple");
    writer.write();
    ordersOf(viewer);
    writer.close();
    {
        QFile f(dir.file("keyed.dbf"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray head = f.read(32);
        const int headerLength = static_cast<unsigned char>(head[8]) | static_cast<unsigned char>(head[9])
                                                                           << 8;
        const int recordLength = static_cast<unsigned char>(head[10]) | static_cast<unsigned char>(head[11])
                                                                            << 8;
        f.seek(headerLength + 4 * recordLength + 1);
        f.write("ZZZZZZ");
        head[16] = static_cast<char>(head[16] + 1);
        f.seek(0);
        f.write(head);
    }
    const auto expected = rebuiltOrders(dir.path());
    EXPECT_EQ(expected[0].back(), 5);
    EXPECT_EQ(ordersOf(viewer), expected);
}

TEST_F(OrderUpdate, ExclusiveBatchAppendsAndWritesAreFollowed)
{
    writer.close();
    viewer.close();
    Table t;
    t.open(dir.path(), "keyed", OpenMode::Exclusive);
    ordersOf(t);
    t.beginBatch();
    for (int i = 0; i < 20; ++i) {
        t.clearBuffer();
        fillRandom(t, rng);
        t.append();
        t.read(i + 3);
        fillRandom(t, rng);
        t.write();
    }
    const auto kept = ordersOf(t); // appends still pending in the batch
    t.flush();
    t.close();
    EXPECT_EQ(kept, rebuiltOrders(dir.path()));
}

} // namespace

// A large table's orders (sorted on several threads, or a byte of the key at a time) are its records
// stably sorted by their keys: upper-cased names, numbers descending, dates and logicals ascending,
// equal keys in record order. Records already in a tag's order keep it.
TEST(LargeOrders, AreTheRecordsStablySortedByTheirKeys)
{
    for (const bool inOrder : {false, true}) {
        SCOPED_TRACE(inOrder);
        TempFolder dir;
        // Names wider than eight bytes, many alike in their first eight.
        TableDef wide = keyed();
        wide.fields[0].width = 20;
        createTable(dir.path(), "keyed", wide);
        constexpr int count = 70'000;
        struct Values {
            QByteArray name;
            double id;
            QDate when;
            int live; // 0 blank, 1 false, 2 true
        };
        std::vector<Values> values;
        std::mt19937 rng(99);
        static const char* const names[] = {"",           "apple pie", "Apple tart", "pear",
                                            "applesauce", "zz",        "APPLE PIE",  "apple"};
        {
            Table t;
            t.open(dir.path(), "keyed", OpenMode::Exclusive);
            t.beginBatch();
            for (int i = 0; i < count; ++i) {
                Values v{names[rng() % 8], (static_cast<int>(rng() % 2001) - 1000) * 0.25,
                         QDate(2024, 1, 1).addDays(static_cast<int>(rng() % 400)),
                         static_cast<int>(rng() % 3)};
                if (inOrder)
                    v = {"same", (count - i) * 0.01, QDate(2020, 1, 1).addDays(i / 7), 1 + i * 2 / count};
                t.clearBuffer();
                t.setText("NAME", QString::fromLatin1(v.name));
                t.setNumber("ID", v.id);
                t.setDate("WHEN", v.when);
                if (v.live == 0)
                    t.setBlank("LIVE");
                else
                    t.setBoolean("LIVE", v.live == 2);
                t.append();
                values.push_back(v);
            }
            t.flush();
        }
        auto stablyBy = [&](auto before) {
            std::vector<int> recnos(count);
            for (int i = 0; i < count; ++i)
                recnos[size_t(i)] = i + 1;
            std::stable_sort(recnos.begin(), recnos.end(), [&](int a, int b) {
                return before(values[size_t(a - 1)], values[size_t(b - 1)]);
            });
            return recnos;
        };
        Table t;
        t.open(dir.path(), "keyed");
        EXPECT_EQ(t.order("NAME"), stablyBy([](const Values& a, const Values& b) {
                      return a.name.toUpper().leftJustified(20, ' ') <
                             b.name.toUpper().leftJustified(20, ' ');
                  }));
        EXPECT_EQ(t.order("BID"), stablyBy([](const Values& a, const Values& b) { return a.id > b.id; }));
        EXPECT_EQ(t.order("WHEN"),
                  stablyBy([](const Values& a, const Values& b) { return a.when < b.when; }));
        EXPECT_EQ(t.order("LIVE"),
                  stablyBy([](const Values& a, const Values& b) { return a.live < b.live; }));
    }
}
