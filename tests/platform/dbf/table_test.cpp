/*
 * Drives the table engine through its public calls against files in a temporary folder. Each test
 * makes a table with createTable, fills records through a Table's buffer, then reopens or rereads
 * it and checks values, blank states, orders, locks or the raw bytes on disk. Writes follow one
 * order: clearBuffer or read chooses the record, the setters fill the buffer, and append or write
 * stores it. Several tests edit the files' bytes, or put pipes, folders and links where files are
 * looked up, to check what opens accept, repair or refuse.
 */
#include "platform/dbf/read_ahead.h"
#include "platform/dbf/stored_text.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_paths.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

using namespace costrel::dbf;
using costrel::test::TempFolder;

namespace {

// One field of each type, with two tags: NAME on the upper-cased name, and BID on ID, whose true
// flag makes it descending (TagOrdersAndSeek relies on this).
TableDef allTypes()
{
    return TableDef{{{"NAME", FieldType::Character, 20, 0},
                     {"QTY", FieldType::Numeric, 4, 0},
                     {"ID", FieldType::Numeric, 9, 0},
                     {"PRICE", FieldType::Numeric, 12, 4},
                     {"ACTIVE", FieldType::Logical, 1, 0},
                     {"WHEN", FieldType::Date, 8, 0},
                     {"NOTES", FieldType::Memo, 10, 0},
                     {"LOGO", FieldType::Binary, 10, 0}},
                    {{"NAME", "UPPER(NAME)", false}, {"BID", "ID", true}}};
}

} // namespace

TEST(DbfTable, EveryTypeRoundTripsAndBlankDiffersFromZero)
{
    TempFolder dir;
    createTable(dir.path(), "things", allTypes());
    // One megabyte whose bytes are i * 7 cut to a char, so all 256 byte values occur and a shifted
    // or truncated copy would not compare equal.
    QByteArray binary(1024 * 1024, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 7);
    {
        Table t;
        // Opened by another case and with the extension, though created as "things": names are
        // resolved without case.
        t.open(dir.path(), "THINGS.DBF");
        t.clearBuffer();
        t.setText("NAME", QStringLiteral("Crème brûlée €"));
        t.setInteger("QTY", -12);
        t.setInteger("ID", 123456789);
        t.setNumber("PRICE", 3.1416);
        t.setBoolean("ACTIVE", false);
        t.setDate("WHEN", QDate(2024, 2, 29));
        t.setText("NOTES", QStringLiteral("line 1\r\nline 2"));
        t.setBytes("LOGO", binary);
        EXPECT_EQ(t.append(), 1);
        t.clearBuffer(); // a second record left blank everywhere, but zero and false are values
        t.setInteger("QTY", 0);
        t.setBoolean("ACTIVE", false);
        // An empty byte array is still a value, so this NOTES is not blank (checked below), unlike
        // LOGO, which is never set.
        t.setBytes("NOTES", QByteArray());
        t.append();
    }
    Table t;
    t.open(dir.path(), "things");
    ASSERT_EQ(t.recordCount(), 2);
    t.read(1);
    EXPECT_EQ(t.text("NAME"), QStringLiteral("Crème brûlée €"));
    // The stored bytes as they are: cp1252, trailing blanks gone; only text fields have them.
    EXPECT_EQ(storedText(t, t.field("NAME")), std::string_view("Cr\xE8me br\xFBl\xE9"
                                                               "e \x80"));
    // storedText is only for text fields; asking it for a numeric field throws.
    EXPECT_THROW(storedText(t, t.field("QTY")), DbfError);
    EXPECT_EQ(t.integer("QTY"), -12);
    EXPECT_EQ(t.integer("ID"), 123456789);
    EXPECT_DOUBLE_EQ(t.number("PRICE"), 3.1416);
    EXPECT_FALSE(t.boolean("ACTIVE"));
    EXPECT_FALSE(t.isBlank("ACTIVE"));
    EXPECT_EQ(t.date("WHEN"), QDate(2024, 2, 29));
    EXPECT_EQ(t.text("NOTES"), QStringLiteral("line 1\r\nline 2"));
    EXPECT_EQ(t.bytes("LOGO"), binary);
    EXPECT_EQ(t.value("QTY").toLongLong(), -12);

    t.read(2);
    EXPECT_FALSE(t.isBlank("QTY"));
    // QTY was set to 0 explicitly, so it reads as a zero qlonglong, while ID, never set, reads as
    // a null QVariant.
    EXPECT_EQ(t.value("QTY"), QVariant(qlonglong(0)));
    EXPECT_TRUE(t.isBlank("ID"));
    EXPECT_TRUE(t.value("ID").isNull());
    EXPECT_FALSE(t.isBlank("ACTIVE"));
    EXPECT_TRUE(t.isBlank("WHEN"));
    EXPECT_FALSE(t.date("WHEN").isValid());
    EXPECT_FALSE(t.isBlank("NOTES")); // an empty memo is a value
    EXPECT_TRUE(t.isBlank("LOGO"));
    EXPECT_TRUE(t.isBlank("NAME"));
    EXPECT_TRUE(storedText(t, t.field("NAME")).empty());

    // The header: dBASE IV with memo, cp1252 driver, end marker after the records.
    const QByteArray raw = costrel::test::BytesOf(t.filePath());
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0x8B);
    EXPECT_EQ(static_cast<unsigned char>(raw[29]), 0x57);
    EXPECT_EQ(static_cast<unsigned char>(raw.back()), 0x1A);
    // Header, eight 32-byte field entries, the byte ending them, two records and the end marker.
    // recordLength counts one byte per record beyond the field widths (the later test makes 9 + 91
    // into 101), so here 1 + 74 = 75 and the file is 32 + 256 + 1 + 150 + 1 = 440 bytes.
    EXPECT_EQ(raw.size(), 32 + 8 * 32 + 1 + 2 * t.recordLength() + 1);
    // Writing stamps today's date into the header.
    EXPECT_EQ(t.lastUpdate(), QDate::currentDate());
}

TEST(DbfTable, BlankIsToldApartFromZeroFalseAndEmptyForEveryType)
{
    // Each field gets a blank record and a record with its "nothing" value; after a reopen only the
    // first reads as blank (a null QVariant), the second as the value.
    struct Case {
        const char* field;
        QVariant nothing;
    } cases[] = {
        {"QTY", QVariant::fromValue<qlonglong>(0)},
        {"ID", QVariant::fromValue<qlonglong>(0)},
        {"PRICE", 0.0},
        {"ACTIVE", false},
        {"NOTES", QStringLiteral("")},
        {"LOGO", QByteArray("")},
        {"PRICE", -0.0},
    };
    TempFolder dir;
    createTable(dir.path(), "blanks", allTypes());
    {
        Table t;
        t.open(dir.path(), "blanks");
        // Each case adds two records, one left blank and one with only its field set to its
        // "nothing" value, so record 2k - 1 is blank and record 2k holds the value.
        for (const Case& c : cases) {
            t.clearBuffer();
            t.append();
            t.clearBuffer();
            t.setValue(c.field, c.nothing);
            t.append();
        }
    }
    Table t;
    t.open(dir.path(), "blanks");
    int r = 0;
    for (const Case& c : cases) {
        t.read(++r);
        EXPECT_TRUE(t.isBlank(c.field)) << c.field;
        EXPECT_TRUE(t.value(c.field).isNull()) << c.field;
        t.read(++r);
        EXPECT_FALSE(t.isBlank(c.field)) << c.field;
        EXPECT_FALSE(t.value(c.field).isNull()) << c.field;
        EXPECT_EQ(t.value(c.field), c.nothing) << c.field;
    }
    // A C field holds no empty text apart from blank, and a blank date reads as no date.
    t.read(1);
    // Record 1 is blank everywhere: the typed getters then give an empty string, an invalid date,
    // 0.0 and false, which only isBlank tells apart from stored values.
    EXPECT_TRUE(t.isBlank("NAME"));
    EXPECT_EQ(t.text("NAME"), QString());
    EXPECT_TRUE(t.isBlank("WHEN"));
    EXPECT_FALSE(t.date("WHEN").isValid());
    EXPECT_EQ(t.number("PRICE"), 0.0);
    EXPECT_FALSE(t.boolean("ACTIVE"));
}

TEST(DbfTable, MemoAndBinaryValuesKeepNulBytesUpToOneMegabyte)
{
    TempFolder dir;
    createTable(dir.path(), "memos", allTypes());
    // One NUL, embedded NULs, lengths of 504 and 505 bytes (the second made of 0x1A, the byte the
    // table file ends with), and a full megabyte.
    std::vector<QByteArray> values = {QByteArray(1, '\0'), QByteArray("a\0b\0", 4), QByteArray(512 - 8, '\0'),
                                      QByteArray(512 - 7, '\x1a'), QByteArray(1024 * 1024, '\0')};
    // Marks every 4099th byte with the low byte of its offset, so a megabyte read back with its
    // chunks out of place would differ.
    for (int i = 0; i < 1024 * 1024; i += 4099)
        values.back()[i] = static_cast<char>(i);
    {
        Table t;
        t.open(dir.path(), "memos");
        for (const QByteArray& v : values) {
            t.clearBuffer();
            t.setBytes("NOTES", v);
            t.setBytes("LOGO", v);
            t.append();
        }
        // Rewriting a value in place leaves its neighbours intact.
        t.read(2);
        // Record 2's NOTES grows from 4 to 11 bytes while its LOGO is left alone; the check below
        // expects LOGO to keep the old "a\0b\0".
        t.setBytes("NOTES", QByteArray("\0\0rewritten", 11));
        t.write();
        values[1] = QByteArray("\0\0rewritten", 11);
    }
    // The comparison runs after the pack, so it checks the values as copied into the new memo file
    // rather than the ones first written.
    packTable(dir.path(), "memos"); // pack copies every value into a new .dbt
    Table t;
    t.open(dir.path(), "memos");
    ASSERT_EQ(t.recordCount(), static_cast<int>(values.size()));
    for (int r = 1; r <= t.recordCount(); ++r) {
        t.read(r);
        EXPECT_EQ(t.bytes("NOTES"), values[r - 1]) << r;
        EXPECT_EQ(t.bytes("LOGO"), r == 2 ? QByteArray("a\0b\0", 4) : values[r - 1]) << r;
    }
}

TEST(DbfTable, LogicalTypesFollowWidthAndDecimals)
{
    // Numeric fields without decimals map by width: up to 4 is SmallInt, 5 to 9 is Integer, 10 and
    // wider is Float; any decimals give Float.
    struct Case {
        FieldDef field;
        LogicalType expected;
    } cases[] = {
        {{"A", FieldType::Numeric, 4, 0}, LogicalType::SmallInt},
        {{"A", FieldType::Numeric, 5, 0}, LogicalType::Integer},
        {{"A", FieldType::Numeric, 9, 0}, LogicalType::Integer},
        {{"A", FieldType::Numeric, 10, 0}, LogicalType::Float},
        {{"A", FieldType::Numeric, 4, 1}, LogicalType::Float},
        {{"A", FieldType::Character, 4, 0}, LogicalType::String},
        {{"A", FieldType::Logical, 1, 0}, LogicalType::Boolean},
        {{"A", FieldType::Date, 8, 0}, LogicalType::Date},
        {{"A", FieldType::Memo, 10, 0}, LogicalType::Memo},
        {{"A", FieldType::Binary, 10, 0}, LogicalType::Binary},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logicalTypeOf(c.field), c.expected) << c.field.width << "," << c.field.decimals;
}

TEST(DbfTable, ValuesThatDoNotFitAreRefusedAndLeaveTheRecord)
{
    TempFolder dir;
    createTable(dir.path(), "small",
                TableDef{{{"C", FieldType::Character, 3, 0}, {"N", FieldType::Numeric, 5, 2}}, {}});
    Table t;
    t.open(dir.path(), "small");
    t.clearBuffer();
    t.setText("C", "abc");
    t.setNumber("N", 99.99);
    // Each refused setter throws DbfError and leaves the buffer as it was, which the read after
    // append confirms.
    EXPECT_THROW(t.setText("C", "abcd"), DbfError);
    EXPECT_THROW(t.setNumber("N", 100.0), DbfError);
    EXPECT_THROW(t.setNumber("N", std::nan("")), DbfError);
    // A logical setter on a numeric field is refused like a value that does not fit.
    EXPECT_THROW(t.setBoolean("N", true), DbfError);
    EXPECT_THROW(t.text("MISSING"), DbfError);
    t.append();
    t.read(1);
    EXPECT_EQ(t.text("C"), "abc");
    EXPECT_DOUBLE_EQ(t.number("N"), 99.99);
}

TEST(DbfTable, NamesResolveWithoutCaseAndGetDbfAdded)
{
    TempFolder dir;
    // An extension given in any case is kept as given; a name without one gets a lower-case ".dbf"
    // (checked next).
    createTable(dir.path(), "parts.DBF", TableDef{{{"A", FieldType::Character, 1, 0}}, {}});
    createTable(dir.path(), "wo1", TableDef{{{"A", FieldType::Character, 1, 0}}, {}});
    EXPECT_TRUE(QFile::exists(dir.file("wo1.dbf")));
    EXPECT_EQ(resolveTablePath(dir.path(), "PARTS.dbf"), dir.file("parts.DBF"));
    EXPECT_EQ(resolveTablePath(dir.path(), "Wo1"), dir.file("wo1.dbf"));
    Table t;
    t.open(dir.path(), "Parts");
    EXPECT_EQ(t.fileName(), "parts.DBF");
    try {
        Table missing;
        missing.open(dir.path(), "nothing");
        FAIL();
    } catch (const DbfError& e) {
        // A missing table is reported with its own code, and errorText gives a message for the
        // error's number.
        EXPECT_EQ(e.code(), ErrorCode::TableNotFound);
        EXPECT_FALSE(errorText(e.number()).isEmpty());
    }
}

TEST(DbfTable, AFileIsFoundWithoutCaseAmongOthersNamedAlike)
{
    // A folder's entries of every kind: the name asked for in another case, two names that differ only
    // in case, a name beyond ASCII, a folder, a link, a hidden file and a pipe bearing the name asked for.
    TempFolder dir;
    // Makes an empty file; an ASSERT in this lambda returns only from the lambda, so the test goes
    // on after a failure.
    const auto make = [&](const char* name) {
        QFile file(dir.file(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    for (const char* name :
         {"Memo.DBT", "b.tag", "B.TAG", "target.ctg", ".Hidden.dbt", "other.dbt", "Coud\xc3\xa9.ctg"})
        make(name);
    // A folder, a link, a FIFO and a hidden file all bear names the lookups below can match.
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub.dbt"));
    ASSERT_TRUE(QFile::link(dir.file("target.ctg"), dir.file("Link.ctg")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("Pipe.pord")).constData(), 0600), 0);
    struct Case {
        const char* asked;
        QString found;
    };
    const QString accented = dir.file(QString::fromUtf8("Coud\xc3\xa9.ctg")); // "Coudé.ctg"
    // A name is found whatever its case, even when given exactly. Of two names differing only in
    // case, B.TAG is the one expected. A folder is never returned, while a link, a hidden file and
    // a FIFO are. There is no match on a prefix, and none across accents (coude against Coudé),
    // though case is folded beyond ASCII (É against é).
    const Case cases[] = {{"memo.dbt", dir.file("Memo.DBT")},
                          {"Memo.DBT", dir.file("Memo.DBT")},
                          {"b.Tag", dir.file("B.TAG")},
                          {"SUB.DBT", QString()},
                          {"link.CTG", dir.file("Link.ctg")},
                          {".hidden.DBT", dir.file(".Hidden.dbt")},
                          {"pipe.PORD", dir.file("Pipe.pord")},
                          {"missing.dbt", QString()},
                          {"memo.db", QString()},
                          {"coud\xc3\xa9.CTG", accented},
                          {"COUD\xc3\x89.ctg", accented},
                          {"coude.ctg", QString()}};
    for (const Case& c : cases)
        EXPECT_EQ(findFileNoCase(dir.path(), QString::fromUtf8(c.asked)), c.found) << c.asked;
    // A folder that does not exist gives an empty result rather than an error.
    EXPECT_EQ(findFileNoCase(dir.file("no such folder"), "memo.dbt"), QString());
}

TEST(DbfTable, DeletionFlagAndUndelete)
{
    TempFolder dir;
    createTable(dir.path(), "d", TableDef{{{"A", FieldType::Numeric, 3, 0}}, {}});
    Table t;
    t.open(dir.path(), "d");
    for (int i = 1; i <= 3; ++i) {
        t.clearBuffer();
        t.setInteger("A", i);
        t.append();
    }
    // markDeleted takes a record number; isDeleted() without one reports the record last read.
    t.markDeleted(2);
    EXPECT_TRUE(t.isDeleted(2));
    t.read(2);
    EXPECT_TRUE(t.isDeleted());
    t.undelete(2);
    EXPECT_FALSE(t.isDeleted(2));
    t.markDeleted(3);
    t.close();
    // Reopening shows the flags reached the file: 3 stays deleted, 2 stays undeleted, and deleted
    // records still count.
    t.open(dir.path(), "d");
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_TRUE(t.isDeleted(3));
    EXPECT_FALSE(t.isDeleted(2));
}

// A count behind the records (an append whose header update was lost) is brought up to them by the
// open. A count ahead of them (records cut off) fails the open, naming both numbers, and changes
// nothing until the table is shortened to its file on request.
TEST(DbfTable, HeaderCountIsRepairedFromCompleteRecords)
{
    TempFolder dir;
    createTable(dir.path(), "r", TableDef{{{"A", FieldType::Character, 5, 0}}, {}});
    {
        Table t;
        t.open(dir.path(), "r");
        for (const char* s : {"one", "two", "three"}) {
            t.clearBuffer();
            t.setText("A", s);
            t.append();
        }
    }
    // Three 5-character records of 6 bytes each follow the 65-byte header and its field entry,
    // with one end marker after them: 84 bytes in all.
    const QString path = dir.file("r.dbf");
    QByteArray raw = costrel::test::BytesOf(path);
    struct Case {
        const char* what;
        int headerCount;
        int chop;       // bytes removed from the end
        QByteArray pad; // bytes added after the end marker, as some writers leave
        int expected;
    } cases[] = {{"count behind (crash before header update)", 1, 0, {}, 3},
                 {"count ahead, last record cut", 3, 4, {}, 2},
                 {"count ahead, no end marker", 5, 1, {}, 3},
                 {"padding after the end marker", 3, 0, QByteArray(18, ' '), 3},
                 {"count behind, padding after the marker", 2, 0, QByteArray(18, '\0'), 3},
                 {"padding of end markers", 3, 0, QByteArray(30, '\x1A'), 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = raw.left(raw.size() - c.chop) + c.pad;
        // Only byte 4 is overwritten; the count's higher bytes stay zero, which holds because
        // every count here is below 256.
        bytes[4] = static_cast<char>(c.headerCount);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
        // A count ahead of the records makes the open fail. The file must be left byte for byte
        // unchanged, and shortenToFile reports how many records it dropped: for example 5 - 3 = 2
        // when only the end marker was cut.
        if (c.headerCount > c.expected) {
            Table t;
            try {
                t.open(dir.path(), "r");
                ADD_FAILURE() << "opened";
            } catch (const DbfError& e) {
                EXPECT_EQ(e.detail(), path + QStringLiteral(": the file is shorter than its header says (%1 "
                                                            "records; the file holds %2)")
                                                 .arg(c.headerCount)
                                                 .arg(c.expected));
            }
            EXPECT_EQ(costrel::test::BytesOf(path), bytes);
            EXPECT_EQ(shortenToFile(dir.path(), "r").dropped(), c.headerCount - c.expected);
        }
        Table t;
        t.open(dir.path(), "r");
        EXPECT_EQ(t.recordCount(), c.expected);
        // The last record counted must be a whole one: its text is non-empty.
        t.read(c.expected);
        EXPECT_FALSE(t.text("A").isEmpty());
        t.close();
        // After close the header holds the repaired count, so a count that was behind (1 or 2) has
        // been raised to 3 in the file.
        EXPECT_EQ(static_cast<unsigned char>(costrel::test::BytesOf(path)[4]), c.expected);
    }
}

TEST(DbfTable, TagOrdersAndSeek)
{
    TempFolder dir;
    createTable(dir.path(), "things", allTypes());
    Table t;
    t.open(dir.path(), "things");
    const struct {
        const char* name;
        int id;
    } rows[] = {{"pear", 3}, {"Apple", 1}, {"apple", 2}, {"Banana", 2}, {"", 9}};
    for (const auto& r : rows) {
        t.clearBuffer();
        t.setText("NAME", r.name);
        t.setInteger("ID", r.id);
        t.append();
    }
    EXPECT_EQ(t.tagCount(), 2);
    // Upper keys, equal keys in record order; blank names first.
    EXPECT_EQ(t.order("name"), (std::vector<int>{5, 2, 3, 4, 1}));
    // Descending ids, equal ones still in record order.
    EXPECT_EQ(t.order("BID"), (std::vector<int>{5, 1, 3, 4, 2}));
    // seek returns a zero-based position in the tag's order, or -1 when no key is at or after the
    // value. "APP" gives position 1 (record 2, Apple). Lower-case "b" gives position 3 (Banana),
    // so the value is matched against the upper-cased keys.
    EXPECT_EQ(t.seek("NAME", QStringLiteral("APP")), 1);
    EXPECT_EQ(t.seek("NAME", QStringLiteral("b")), 3);
    EXPECT_EQ(t.seek("NAME", QStringLiteral("zzz")), -1);
    // In the descending BID order 9, 3, 2, 2, 1, the first of the two 2s is at position 2.
    EXPECT_EQ(t.seek("BID", 2), 2);
    // A change rebuilds the order.
    t.read(1);
    t.setText("NAME", "aardvark");
    t.write();
    // AARDVARK sorts after the blank name and before APPLE, so record 1 moves to position 1.
    EXPECT_EQ(t.order("NAME").at(1), 1);
    EXPECT_THROW(t.order("NOPE"), DbfError);
}

TEST(DbfTable, LegacyProductionIndexTagsAreCounted)
{
    TempFolder dir;
    createTable(dir.path(), "old", TableDef{{{"CODE", FieldType::Character, 10, 0}}, {}});
    // createTable wrote a .ctg; removing it leaves the .mdx written below as the only tag file
    // beside the table.
    QFile::remove(dir.file("old.ctg"));
    // A minimal .mdx: two tags in use, tag table at 544.
    QByteArray mdx(1024 + 512, '\0');
    mdx[0] = 2;
    mdx[26] = 32;
    mdx[28] = 2;
    const char* names[] = {"CODE", "BCODE"};
    for (int i = 0; i < 2; ++i) {
        mdx[544 + i * 32] = static_cast<char>(2 + i); // header page
        mdx.replace(544 + i * 32 + 4, static_cast<int>(strlen(names[i])), names[i]);
        mdx.replace((2 + i) * 512 + 24, 4, "CODE");
    }
    mdx[544 + 32 + 15] = 0x08; // BCODE descending
    // Written in upper case, so the tag file is found without case as well.
    dir.write("OLD.MDX", mdx);
    // tagCount works from the folder and name alone, without a Table open.
    EXPECT_EQ(tagCount(dir.path(), "old"), 2);
    Table t;
    t.open(dir.path(), "old");
    ASSERT_EQ(t.tags().size(), 2u);
    EXPECT_EQ(t.tags()[1].name, "BCODE");
    EXPECT_TRUE(t.tags()[1].descending);
    EXPECT_EQ(t.tags()[1].expression, "CODE");
}

TEST(DbfTable, DamagedFilesGiveEngineErrors)
{
    TempFolder dir;
    createTable(dir.path(), "good", allTypes());
    {
        Table t;
        t.open(dir.path(), "good");
        t.clearBuffer();
        t.setText("NOTES", "hello");
        t.append();
    }
    const QByteArray good = costrel::test::BytesOf(dir.file("good.dbf"));
    const QByteArray memo = costrel::test::BytesOf(dir.file("good.dbt"));
    struct Case {
        const char* what;
        QByteArray dbf;
        QByteArray dbt;
        ErrorCode code;
    };
    // Each damaged copy changes one thing: byte 0, the two-byte header length, the type letter of
    // the first field entry (which starts at offset 32), or one byte of the memo file.
    QByteArray badVersion = good;
    badVersion[0] = 0x42;
    QByteArray shortHeader = good;
    shortHeader[8] = 10;
    shortHeader[9] = 0;
    QByteArray badType = good;
    badType[32 + 11] = 'X';
    QByteArray badMemo = memo;
    badMemo[512] = 0;
    const Case cases[] = {{"empty", QByteArray(), memo, ErrorCode::NotATable},
                          {"version", badVersion, memo, ErrorCode::NotATable},
                          {"header length", shortHeader, memo, ErrorCode::HeaderDamaged},
                          {"field type", badType, memo, ErrorCode::NotATable},
                          {"memo block", good, badMemo, ErrorCode::MemoDamaged}};
    for (const Case& c : cases) {
        dir.write("bad.dbf", c.dbf);
        dir.write("bad.dbt", c.dbt);
        try {
            Table t;
            t.open(dir.path(), "bad");
            // Reading record 1 and its memo is part of each attempt, since a damaged memo block
            // can only show once the memo is read.
            t.read(1);
            t.bytes("NOTES");
            ADD_FAILURE() << c.what;
        } catch (const DbfError& e) {
            EXPECT_EQ(e.code(), c.code) << c.what;
        }
    }
    // A table with a memo field whose memo file is missing cannot be opened.
    QFile::remove(dir.file("bad.dbt"));
    dir.write("bad.dbf", good);
    Table t;
    EXPECT_THROW(t.open(dir.path(), "bad"), DbfError);
}

TEST(DbfTable, InvalidDefinitionsAreRefused)
{
    TempFolder dir;
    // Refused in order: no fields, a lower-case name, a name of 12 characters, a text width of
    // 255, 4 decimals in a width of 5, a repeated name, UPPER over a numeric field, and a tag on
    // an unknown field.
    const TableDef cases[] = {
        TableDef{{}, {}},
        TableDef{{{"lower", FieldType::Character, 5, 0}}, {}},
        TableDef{{{"TOOLONGNAME1", FieldType::Character, 5, 0}}, {}},
        TableDef{{{"A", FieldType::Character, 255, 0}}, {}},
        TableDef{{{"A", FieldType::Numeric, 5, 4}}, {}},
        TableDef{{{"A", FieldType::Character, 5, 0}, {"A", FieldType::Character, 5, 0}}, {}},
        TableDef{{{"A", FieldType::Numeric, 5, 0}}, {{"T", "UPPER(A)", false}}},
        TableDef{{{"A", FieldType::Character, 5, 0}}, {{"T", "B", false}}},
    };
    for (const TableDef& def : cases)
        EXPECT_THROW(createTable(dir.path(), "x", def), DbfError);
    // A refused definition leaves no table file behind.
    EXPECT_FALSE(QFile::exists(dir.file("x.dbf")));
}

TEST(DbfTable, SharedAndExclusiveOpensExcludeEachOther)
{
    TempFolder dir;
    createTable(dir.path(), "t", TableDef{{{"A", FieldType::Character, 5, 0}}, {}});
    Table a, b;
    a.open(dir.path(), "t");
    b.open(dir.path(), "t");
    Table c;
    // While shared opens exist, an exclusive open and a pack are both refused.
    EXPECT_THROW(c.open(dir.path(), "t", OpenMode::Exclusive), DbfError);
    EXPECT_THROW(packTable(dir.path(), "t"), DbfError);
    a.clearBuffer();
    a.append();
    a.lockRecord(1);
    EXPECT_THROW(b.lockRecord(1), DbfError);
    b.read(1);
    b.setText("A", "x");
    // Writing a record that another handle has locked throws, just as taking the lock does.
    EXPECT_THROW(b.write(), DbfError);
    a.unlockRecord(1);
    b.lockRecord(1);
    b.write();
    b.unlockRecord(1);
    // The other handle sees the change after refresh.
    EXPECT_TRUE(a.refresh());
    EXPECT_FALSE(a.refresh());
    a.read(1);
    EXPECT_EQ(a.text("A"), "x");
    a.close();
    b.close();
    // Once both shared handles are closed the exclusive open succeeds, and then it shuts out any
    // shared open.
    c.open(dir.path(), "t", OpenMode::Exclusive);
    Table d;
    EXPECT_THROW(d.open(dir.path(), "t"), DbfError);
}

// A FIFO, a device or a folder named like a table or one of its files is refused before it is read
// (opening a FIFO for reading would wait for a writer for ever).
TEST(DbfTable, OnlyRegularFilesAreOpened)
{
    TempFolder dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.dbf")).constData(), 0600), 0);
    QDir(dir.path()).mkdir("folder.dbf");
    for (const char* name : {"pipe", "folder"}) {
        SCOPED_TRACE(name);
        // Four ways in: the structure, the tag count, and shared and exclusive opens; each must
        // throw NotATable or OpenFailed, not hang.
        for (const auto& attempt : std::vector<std::function<void()>>{
                 [&] { readStructure(dir.path(), name); }, [&] { tagCount(dir.path(), name); },
                 [&] { Table().open(dir.path(), name); },
                 [&] { Table().open(dir.path(), name, OpenMode::Exclusive); }}) {
            try {
                attempt();
                ADD_FAILURE() << "opened";
            } catch (const DbfError& e) {
                EXPECT_TRUE(e.code() == ErrorCode::NotATable || e.code() == ErrorCode::OpenFailed)
                    << e.text().toStdString();
            }
        }
    }
    // A FIFO in place of a companion file.
    for (const char* companion : {"t.ctg", "t.dbt"}) {
        SCOPED_TRACE(companion);
        TempFolder sub;
        createTable(sub.path(), "t", allTypes());
        QFile::remove(sub.file(companion));
        ASSERT_EQ(::mkfifo(QFile::encodeName(sub.file(companion)).constData(), 0600), 0);
        // Only for the .ctg case is readStructure expected to fail too; with a FIFO in place of
        // the .dbt, only the open is checked.
        if (QByteArray(companion) == "t.ctg") {
            EXPECT_THROW(readStructure(sub.path(), "t"), DbfError);
        }
        EXPECT_THROW(Table().open(sub.path(), "t"), DbfError);
    }
}

// An exclusive open writes every append before append() returns, and a batch at its flush(); a write
// that fails is reported, and adds no record.
TEST(DbfTable, ExclusiveAppendsAreWrittenWhenMade)
{
    TempFolder dir;
    createTable(dir.path(), "x", TableDef{{{"A", FieldType::Character, 5, 0}}, {}});
    const QString path = dir.file("x.dbf");
    // Byte 4 of the header is read as the record count; its low byte is enough for the counts
    // here.
    auto countOnDisk = [&] { return static_cast<int>(costrel::test::BytesOf(path)[4]); };
    Table t;
    t.open(dir.path(), "x", OpenMode::Exclusive);
    auto add = [&](const char* text) {
        t.clearBuffer();
        t.setText("A", text);
        return t.append();
    };
    add("one");
    EXPECT_EQ(countOnDisk(), 1);
    EXPECT_TRUE(costrel::test::BytesOf(path).contains("one"));
    t.beginBatch();
    add("two");
    add("three");
    EXPECT_EQ(countOnDisk(), 1);
    t.flush();
    EXPECT_EQ(countOnDisk(), 3);
    EXPECT_TRUE(costrel::test::BytesOf(path).contains("three"));

    // The file may not grow: writes fail as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit full = before;
    // The limit is the file's present size, so any write that makes the file grow fails.
    full.rlim_cur = static_cast<rlim_t>(QFileInfo(path).size());
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    try {
        add("four");
        ADD_FAILURE() << "appended";
    } catch (const DbfError& e) {
        EXPECT_EQ(e.code(), ErrorCode::WriteFailed);
    }
    // The failed append adds no record.
    EXPECT_EQ(t.recordCount(), 3);
    t.beginBatch();
    // In a batch, append only stores the record in memory, so it returns 4 without writing; the
    // failure shows at flush.
    EXPECT_EQ(add("five"), 4);
    EXPECT_THROW(t.flush(), DbfError);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    // After the limit is restored, the same flush writes the record kept from the failed one, and
    // "five" lands as record 4.
    t.flush(); // the batch is still there to write
    t.close();
    t.open(dir.path(), "x");
    std::vector<QString> texts;
    for (int r = 1; r <= t.recordCount(); ++r) {
        t.read(r);
        texts.push_back(t.text("A"));
    }
    EXPECT_EQ(texts, (std::vector<QString>{"one", "two", "three", "five"}));
}

// A record whose page a busy disk dropped from memory is told as on the disk, where it lies in the
// file; read aside, it is at hand again, and so are records never dropped.
TEST(DbfTable, ARecordDroppedFromMemoryIsToldOnDiskUntilReadAside)
{
    TempFolder dir;
    createTable(dir.path(), "items",
                TableDef{{{"ID", FieldType::Numeric, 9, 0}, {"NAME", FieldType::Character, 91, 0}}, {}});
    Table t;
    t.open(dir.path(), "items", OpenMode::Exclusive);
    t.beginBatch();
    for (int id = 1; id <= 20000; ++id) { // 101-byte records: 2 MB
        t.clearBuffer();
        t.setInteger("ID", id);
        t.append();
    }
    t.flush();
    t.close();
    t.open(dir.path(), "items");
    {
        QFile file(t.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // fsync first so the pages are clean; the kernel only drops clean pages on
        // POSIX_FADV_DONTNEED.
        ASSERT_EQ(::fsync(file.handle()), 0);
        ASSERT_EQ(::posix_fadvise(file.handle(), 0, 0, POSIX_FADV_DONTNEED), 0);
    }
    const std::optional<Table::FileSpan> away = t.recordOnDisk(15001);
    if (!away)
        GTEST_SKIP() << "this file system keeps the file in memory";
    // 32-byte header, two 32-byte field entries and the end mark, then 15,000 records before it.
    EXPECT_EQ(away->offset, 32 + 2 * 32 + 1 + 15000 * 101);
    EXPECT_EQ(away->length, 101);
    // Record numbers outside 1 to recordCount give no span.
    EXPECT_FALSE(t.recordOnDisk(0));
    EXPECT_FALSE(t.recordOnDisk(20001));

    // Reading the two records aside brings their pages back into memory, so neither is reported as
    // on disk any more.
    readRecordsAside(t, {15001, 15002}, [] {});
    EXPECT_FALSE(t.recordOnDisk(15001));
    EXPECT_FALSE(t.recordOnDisk(15002));
    t.read(15001);
    EXPECT_EQ(t.integer("ID"), 15001);
}
