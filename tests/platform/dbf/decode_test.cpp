#include "platform/dbf/codepage.h"
#include "platform/dbf/field_decode.h"
#include "platform/dbf/stored_text.h"
#include "platform/dbf/table.h"
#include "support/temp_folder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace costrel::dbf;
using costrel::test::TempFolder;

namespace {

// Writes raw bytes into field `field` of record 1 of a table of the given fields, as another program
// might have left them.
void patchField(const QString& path, const std::vector<FieldDef>& fields, int field, const QByteArray& raw)
{
    int offset = 1;
    for (int i = 0; i < field; ++i)
        offset += fields[static_cast<size_t>(i)].width;
    const int headerLength = 32 + 32 * static_cast<int>(fields.size()) + 1;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(headerLength + offset);
    f.write(raw);
}

} // namespace

// Numbers are read the same way by the one-field accessors and by readValues(), whatever form the
// writer left them in.
TEST(DbfDecode, NumericFieldsReadAsStored)
{
    struct Case {
        int width, decimals;
        QByteArray raw; // right-padded to the width with blanks when shorter
        bool blank;
        double number;
        std::int64_t integer;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(); // "compare with strtod of the text"
    const std::vector<Case> cases{
        {12, 4, "    250.0000", false, 250, 250},
        {12, 4, "    -12.5000", false, -12.5, -13},
        {12, 4, "      2.5000", false, 2.5, 3},
        {12, 4, "     -0.5000", false, -0.5, -1},
        {12, 4, "            ", true, 0, 0},
        {12, 4, QByteArray(12, '\0'), true, 0, 0},
        {12, 4, "12.5", false, 12.5, 13},  // left-aligned, blanks after
        {12, 4, "+7", false, 7, 7},        // a plus sign
        {12, 4, "1e3", false, 1000, 1000}, // an exponent
        // Unreadable text is blank, for every accessor alike (never its readable prefix).
        {12, 4, "  abc", true, 0, 0},
        {12, 4, "   - 5", true, 0, 0},    // a sign apart from its digits
        {12, 4, "  9.66+28", true, 0, 0}, // junk after the number
        {12, 4, "   ++3", true, 0, 0},
        {12, 4, "   1e999", true, 0, 0}, // beyond a double
        {12, 4, "  1.5e", true, 0, 0},
        {12, 4, "  1,5", true, 0, 0},
        {12, 4, "************", true, 0, 0}, // how other programs show a value too wide for the field
        {4, 0, "****", true, 0, 0},
        {8, 2, "  ***.**", true, 0, 0},
        {12, 4, "  -2.5E+1", false, -25, -25},
        {12, 4, "    .5", false, 0.5, 1}, // no digit before the point
        {12, 4, "   5.", false, 5, 5},    // none after it
        {8, 2, " 1234.56", false, 1234.56, 1235},
        {8, 2, "99999.99", false, 99999.99, 100000},
        {4, 0, "  -5", false, -5, -5},
        {2, 0, " 7", false, 7, 7},
        {2, 0, "  ", true, 0, 0},
        {10, 0, "1000000000", false, 1e9, 1000000000},
        {20, 4, "  123456789012.3456", false, nan, 123456789012},
        {20, 4, "   -0.1000", false, -0.1, 0},
        {20, 0, "    9007199254740993", false, nan, 9007199254740993}, // beyond a double, exact as integer
        {20, 0, "-9223372036854775807", false, nan, -9223372036854775807},
        {20, 0, "00000000000000000042", false, 42, 42}, // twenty digits, leading zeros
        {20, 0, "12345678901234567890", false, nan, 0}, // too large for an integer
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        const std::vector<FieldDef> fields{{"L", FieldType::Character, 3, 0},
                                           {"N", FieldType::Numeric, c.width, c.decimals},
                                           {"R", FieldType::Character, 3, 0}};
        createTable(dir.path(), "n", TableDef{fields, {}});
        {
            Table t;
            t.open(dir.path(), "n");
            t.clearBuffer();
            t.setText("L", "abc");
            t.setText("R", "xyz");
            t.append();
        }
        QByteArray raw = c.raw.left(c.width);
        raw.append(QByteArray(c.width - raw.size(), ' '));
        patchField(dir.file("n.dbf"), fields, 1, raw);
        Table t;
        t.open(dir.path(), "n");
        t.read(1);
        const std::string text = c.raw.trimmed().toStdString();
        const double number = std::isnan(c.number) ? std::strtod(text.c_str(), nullptr) : c.number;
        EXPECT_EQ(t.isBlank(1), c.blank);
        EXPECT_EQ(t.value(1).isNull(), c.blank);
        EXPECT_EQ(t.text(1).isEmpty(), c.blank);
        EXPECT_EQ(t.number(1), number);
        EXPECT_EQ(t.integer(1), c.integer);
        std::vector<FieldValue> values;
        t.readValues(values);
        ASSERT_EQ(values.size(), 3u);
        EXPECT_EQ(values[1].blank, c.blank);
        EXPECT_EQ(values[1].number, number);
        EXPECT_EQ(values[1].integer, c.integer);
        EXPECT_EQ(values[0].text, "abc"); // neighbours untouched by the parse
        EXPECT_EQ(values[2].text, "xyz");
    }
}

TEST(DbfDecode, ReadValuesAgreesWithTheAccessors)
{
    TempFolder dir;
    createTable(dir.path(), "v",
                TableDef{{{"NAME", FieldType::Character, 20, 0},
                          {"LONGNAME", FieldType::Character, 40, 0},
                          {"PRICE", FieldType::Numeric, 12, 4},
                          {"ACTIVE", FieldType::Logical, 1, 0},
                          {"WHEN", FieldType::Date, 8, 0},
                          {"NOTES", FieldType::Memo, 10, 0},
                          {"LOGO", FieldType::Binary, 10, 0}},
                         {}});
    Table t;
    t.open(dir.path(), "v");
    t.clearBuffer();
    t.setText("NAME", QStringLiteral("Crème  "));
    const QString longName = QStringLiteral("Œuvre – “quoted” text past sixteen bytes");
    t.setText("LONGNAME", longName); // cp1252 bytes above 0x7F in a long value
    t.setNumber("PRICE", -3.25);
    t.setBoolean("ACTIVE", true);
    t.setDate("WHEN", QDate(2024, 2, 29));
    t.setText("NOTES", QStringLiteral("a note"));
    t.setBytes("LOGO", QByteArray("\0\1\2", 3));
    t.append();
    t.clearBuffer(); // all blank
    t.setText("NAME", QStringLiteral("  leading"));
    t.append();
    std::vector<FieldValue> all, some;
    for (int r = 1; r <= 2; ++r) {
        t.read(r);
        t.readValues(all);
        ASSERT_EQ(all.size(), 7u);
        for (int f = 0; f < 7; ++f)
            EXPECT_EQ(all[f].blank, t.isBlank(f)) << r << " " << f;
        EXPECT_EQ(all[0].text, t.text(0));
        EXPECT_EQ(all[1].text, r == 1 ? longName : QString());
        EXPECT_EQ(all[1].text, t.text(1));
        EXPECT_EQ(all[2].number, t.number(2));
        EXPECT_EQ(all[3].boolean, t.boolean(3));
        EXPECT_EQ(all[4].date, t.date(4));
        EXPECT_EQ(all[5].text, t.text(5));
        EXPECT_EQ(all[6].bytes, t.bytes(6));
        t.readValues({4, 0}, some);
        ASSERT_EQ(some.size(), 2u);
        EXPECT_EQ(some[0].date, t.date(4));
        EXPECT_EQ(some[1].text, t.text(0));
    }
    EXPECT_EQ(all[0].text, QStringLiteral("  leading"));
    EXPECT_THROW(t.readValues({0, 7}, some), DbfError);
    EXPECT_THROW(t.readValues({-1}, some), DbfError);
}

// Records are read in place from the file: growth by another handle, and its writes, are seen.
TEST(DbfDecode, ReadsFollowAnotherHandlesAppendsAndWrites)
{
    TempFolder dir;
    createTable(dir.path(), "g", TableDef{{{"ID", FieldType::Numeric, 9, 0}}, {}});
    Table reader, writer;
    reader.open(dir.path(), "g");
    writer.open(dir.path(), "g");
    writer.clearBuffer();
    writer.setInteger("ID", 1);
    writer.append();
    reader.refresh();
    reader.read(1);
    EXPECT_EQ(reader.integer("ID"), 1);
    for (int i = 2; i <= 20000; ++i) {
        writer.clearBuffer();
        writer.setInteger("ID", i);
        writer.append();
    }
    EXPECT_EQ(reader.recordCount(), 1); // appends show after refresh
    EXPECT_TRUE(reader.refresh());
    ASSERT_EQ(reader.recordCount(), 20000);
    for (int r : {20000, 2, 12345, 1}) {
        reader.read(r);
        EXPECT_EQ(reader.integer("ID"), r);
    }
    writer.lockRecord(12345);
    writer.read(12345);
    writer.setInteger("ID", -5);
    writer.write();
    writer.unlockRecord(12345);
    reader.refresh();
    reader.read(12345);
    EXPECT_EQ(reader.integer("ID"), -5);
    EXPECT_THROW(reader.read(20001), DbfError);
}

TEST(DbfDecode, OwnChangesAreToldApartFromOthers)
{
    TempFolder dir;
    createTable(dir.path(), "c", TableDef{{{"A", FieldType::Character, 5, 0}}, {}});
    Table a, b;
    a.open(dir.path(), "c");
    b.open(dir.path(), "c");
    EXPECT_EQ(a.lastOwnChangeCounter(), 0u);
    const std::uint32_t before = a.changeCounter();
    a.clearBuffer();
    a.append();
    EXPECT_EQ(a.lastOwnChangeCounter(), before + 1);
    EXPECT_EQ(a.changeCounter(), a.lastOwnChangeCounter());
    a.markDeleted(1);
    EXPECT_EQ(a.lastOwnChangeCounter(), before + 2);
    b.refresh();
    b.undelete(1); // someone else
    EXPECT_NE(a.changeCounter(), a.lastOwnChangeCounter());
    EXPECT_EQ(b.changeCounter(), b.lastOwnChangeCounter());
    a.markDeleted(1); // the counter skips the other's change
    EXPECT_EQ(a.lastOwnChangeCounter(), before + 4);

    a.close();
    b.close();
    Table x;
    x.open(dir.path(), "c", OpenMode::Exclusive);
    const std::uint32_t start = x.changeCounter();
    x.clearBuffer();
    x.append();
    EXPECT_EQ(x.lastOwnChangeCounter(), start + 1);
    EXPECT_EQ(x.changeCounter(), x.lastOwnChangeCounter());
}

// The eight-bytes-at-a-time numeric parser against the plain one, on many generated fields: values
// as writers leave them, and the odd forms other programs might.
TEST(DbfDecode, FastNumericParserAgreesWithThePlainOne)
{
    std::mt19937 random(11);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char junk[] = {' ', '\0', '+', '-', '.', 'e', 'x', '5', '9', '0'};
    for (int round = 0; round < 200000; ++round) {
        const int width = 1 + pick(24);
        const int decimals = width >= 3 ? pick(std::min(width - 1, 11)) : 0;
        std::string field(static_cast<size_t>(width), ' ');
        const int form = pick(10);
        if (form < 6) {
            // A right-aligned value with up to 15 significant digits.
            const int digits = 1 + pick(15);
            std::int64_t m = 0;
            for (int i = 0; i < digits; ++i)
                m = m * 10 + pick(10);
            char text[64];
            const double v = static_cast<double>(pick(4) == 0 ? -m : m) / std::pow(10.0, decimals);
            const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
            const auto n = static_cast<size_t>(r.ptr - text);
            if (n > field.size())
                continue;
            field.replace(field.size() - n, n, text, n);
            if (form == 5 && !field.empty()) // one byte changed
                field[static_cast<size_t>(pick(width))] = junk[pick(sizeof junk)];
        } else if (form < 8) {
            for (char& c : field) // anything from a small alphabet
                c = junk[pick(sizeof junk)];
        } else if (form == 8) {
            const std::string text = std::to_string(pick(100000) - 50000); // left-aligned
            field.replace(0, std::min(text.size(), field.size()), text.substr(0, field.size()));
        } // else blank
        // The field at offsets before and after the first eight bytes of a record.
        for (int offset : {1, 9}) {
            std::string record(static_cast<size_t>(offset), 'Z');
            record += field;
            record += "ZZZZZZZZ";
            double number = -1, plainNumber = -1;
            std::int64_t integer = -1, plainInteger = -1;
            const bool filled = decodeNumericIn(record.data(), offset, width, decimals, number, integer);
            const bool plainFilled = decodeNumberSlow(field.data(), width, plainNumber);
            decodeIntegerSlow(field.data(), width, plainInteger);
            ASSERT_EQ(filled, plainFilled) << '"' << field << "\" N(" << width << ',' << decimals << ')';
            ASSERT_EQ(number, plainNumber) << '"' << field << "\" N(" << width << ',' << decimals << ')';
            ASSERT_EQ(integer, plainInteger) << '"' << field << "\" N(" << width << ',' << decimals << ')';
            // The same through the plan a scan decodes with.
            const bool planned =
                NumericPlan::make(offset, width, decimals).decode(record.data(), number, integer);
            ASSERT_EQ(planned, plainFilled) << '"' << field << "\" N(" << width << ',' << decimals << ')';
            ASSERT_EQ(number, plainNumber) << '"' << field << "\" N(" << width << ',' << decimals << ')';
            ASSERT_EQ(integer, plainInteger) << '"' << field << "\" N(" << width << ',' << decimals << ')';
        }
    }
}

// Texts lose the blanks and NULs after them, whatever the width and wherever the last other byte is
// (the trimming reads many bytes at a time).
TEST(DbfDecode, TrailingBlanksAndNulsAreTrimmed)
{
    for (int width = 1; width <= 40; ++width) {
        for (int last = -1; last < width; ++last) {
            for (const char pad : {' ', '\0'}) {
                std::string field(static_cast<size_t>(width), pad);
                for (int i = 0; i <= last; ++i)
                    field[static_cast<size_t>(i)] = i % 3 == 1 ? ' ' : static_cast<char>('a' + i % 26);
                if (last >= 0)
                    field[static_cast<size_t>(last)] = '\xE9'; // a high byte is not a blank
                if (last + 1 < width)
                    field.back() = last % 2 ? ' ' : '\0'; // blanks and NULs mixed
                const std::string_view trimmed = trimmedFieldRight(field.data(), width);
                ASSERT_EQ(trimmed.size(), static_cast<size_t>(last + 1))
                    << "width " << width << ", last " << last;
                ASSERT_EQ(trimmed.data(), field.data());
            }
        }
    }
}

// The buffer is read in place and copied only when changed: a change stays in this handle until
// written, a record appended from a read one leaves that one alone, and a failed read keeps the buffer.
TEST(DbfDecode, ChangesStayInTheBufferUntilWritten)
{
    TempFolder dir;
    createTable(dir.path(), "w",
                TableDef{{{"ID", FieldType::Numeric, 9, 0}, {"NAME", FieldType::Character, 10, 0}}, {}});
    Table a, b;
    a.open(dir.path(), "w");
    b.open(dir.path(), "w");
    for (int i = 1; i <= 3; ++i) {
        a.clearBuffer();
        a.setInteger("ID", i);
        a.append();
    }
    b.refresh();

    a.read(2);
    a.setInteger("ID", 99);
    EXPECT_EQ(a.integer("ID"), 99);
    b.read(2);
    EXPECT_EQ(b.integer("ID"), 2);
    a.read(3);
    EXPECT_EQ(a.integer("ID"), 3);
    a.read(2);
    EXPECT_EQ(a.integer("ID"), 2); // the change was never written

    a.setText("NAME", "x");
    b.lockRecord(2);
    b.read(2);
    b.setInteger("ID", 7);
    b.write();
    b.unlockRecord(2);
    EXPECT_EQ(a.integer("ID"), 2); // a changed buffer is this handle's own
    a.write();
    b.read(2);
    EXPECT_EQ(b.integer("ID"), 2);
    EXPECT_EQ(b.text("NAME"), "x");

    a.read(1);
    a.setInteger("ID", 50);
    EXPECT_EQ(a.append(), 4);
    a.read(1);
    EXPECT_EQ(a.integer("ID"), 1);
    a.markDeleted(1);
    EXPECT_TRUE(a.isDeleted());
    a.read(4);
    EXPECT_EQ(a.integer("ID"), 50);
    EXPECT_FALSE(a.isDeleted());

    a.read(3);
    EXPECT_THROW(a.read(99), DbfError);
    EXPECT_EQ(a.integer("ID"), 3);
}

// Other programs leave an empty date as zeros; only an impossible date that is not empty is a value.
TEST(DbfDecode, ZeroDatesAreBlank)
{
    const struct {
        QByteArray raw;
        bool blank;
        QDate date;
    } cases[] = {{"00000000", true, {}},
                 {"        ", true, {}},
                 {QByteArray(8, '\0'), true, {}},
                 {"0000  00", true, {}},
                 {"20240229", false, QDate(2024, 2, 29)},
                 {"20230229", false, {}},
                 {"2024 1 2", false, {}}};
    TempFolder dir;
    const std::vector<FieldDef> fields{{"L", FieldType::Character, 3, 0}, {"D", FieldType::Date, 8, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        createTable(dir.path(), "d", TableDef{fields, {}});
        {
            Table t;
            t.open(dir.path(), "d");
            t.clearBuffer();
            t.append();
        }
        patchField(dir.file("d.dbf"), fields, 1, c.raw);
        Table t;
        t.open(dir.path(), "d");
        t.read(1);
        EXPECT_EQ(t.isBlank("D"), c.blank);
        EXPECT_EQ(t.value("D").isNull(), c.blank);
        EXPECT_EQ(t.date("D"), c.date);
        std::vector<FieldValue> values;
        t.readValues(values);
        EXPECT_EQ(values[1].blank, c.blank);
        t.readValues({1}, values);
        EXPECT_EQ(values[0].blank, c.blank);
    }
}

// UPPER() keys and case-insensitive sorts upper-case letters within the table's code page.
TEST(DbfDecode, UpperCaseStaysInTheCodePage)
{
    const struct {
        unsigned char driver;
        QString lower, upper;
    } cases[] = {{0x01, QStringLiteral("éüñ"), QStringLiteral("ÉÜÑ")},
                 {0x02, QStringLiteral("øàß"), QStringLiteral("ØÀß")},
                 {0x64, QStringLiteral("łźř"), QStringLiteral("ŁŹŘ")},
                 {0x65, QStringLiteral("привет"), QStringLiteral("ПРИВЕТ")},
                 {0xC8, QStringLiteral("łźř"), QStringLiteral("ŁŹŘ")},
                 {0xC9, QStringLiteral("привет"), QStringLiteral("ПРИВЕТ")},
                 {0x57, QStringLiteral("àšÿ"), QStringLiteral("ÀŠŸ")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        const CodePage* page = CodePage::forDriver(c.driver);
        ASSERT_NE(page, nullptr);
        QByteArray bytes = page->encode(c.lower);
        for (char& b : bytes)
            b = static_cast<char>(page->upper(static_cast<unsigned char>(b)));
        EXPECT_EQ(page->decode(std::string_view(bytes.constData(), bytes.size())), c.upper);
        // Every byte's capital is its character's capital, or the byte itself.
        for (int b = 0; b < 256; ++b) {
            const char in = static_cast<char>(b), out = static_cast<char>(page->upper(b));
            const QString from = page->decode(std::string_view(&in, 1));
            const QString to = page->decode(std::string_view(&out, 1));
            EXPECT_TRUE(to == from.toUpper() || to == from) << b;
        }
    }
}

// Scans that decide from stored bytes read them as the accessors do: a logical byte is true where
// boolean() says so, and in every code page the engine reads, only the bytes 0x00..0x20 decode to a
// blank or control character.
TEST(DbfDecode, StoredBytesAreReadAsTheAccessorsReadThem)
{
    const std::vector<FieldDef> fields{{"NAME", FieldType::Character, 3, 0},
                                       {"FLAG", FieldType::Logical, 1, 0}};
    TempFolder dir;
    createTable(dir.path(), "s", TableDef{fields, {}});
    int recordLength = 0;
    {
        Table t;
        t.open(dir.path(), "s");
        recordLength = t.recordLength();
        for (int b = 0; b < 256; ++b) {
            t.clearBuffer();
            t.append();
        }
    }
    // Record b + 1 holds byte b in its logical field.
    QFile file(dir.file("s.dbf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    const int headerLength = 32 + 32 * static_cast<int>(fields.size()) + 1;
    for (int b = 0; b < 256; ++b)
        bytes[headerLength + b * recordLength + 1 + 3] = static_cast<char>(b);

    for (const unsigned char driver : {0x00, 0x01, 0x02, 0x57, 0x64, 0x65, 0xC8, 0xC9}) {
        SCOPED_TRACE(int(driver));
        bytes[29] = static_cast<char>(driver);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        Table t;
        t.open(dir.path(), "s");
        const std::array<bool, 256> blankOrControl = blankOrControlBytes(t);
        for (int b = 0; b < 256; ++b)
            EXPECT_EQ(blankOrControl[static_cast<size_t>(b)], b <= 0x20) << b;
        const int flag = t.field("FLAG");
        const int at = storedLogicalOffset(t, flag);
        for (int r = 1; r <= 256; ++r) {
            t.read(r);
            EXPECT_EQ(storedTrue(storedRecord(t)[at]), t.boolean(flag)) << r - 1;
        }
        EXPECT_THROW(storedLogicalOffset(t, t.field("NAME")), DbfError);
    }
}

// A number is stored rounded as it reads, half away from zero, whatever the double just below or
// above it: hours ending on a half at the seventh decimal keep it in the sixth.
TEST(DbfDecode, NumbersAreStoredRoundedHalfAwayFromZeroAsTheyRead)
{
    TempFolder dir;
    createTable(dir.path(), "n",
                TableDef{{{"HOURS", FieldType::Numeric, 20, 6}, {"PRICE", FieldType::Numeric, 12, 2}}, {}});
    Table t;
    t.open(dir.path(), "n");
    const struct {
        int field;
        double value;
        const char* stored;
    } cases[] = {
        // clang-format off
        {0, 0.1234565, "0.123457"}, // held just below
        {0, 0.4999995, "0.500000"},
        {0, -0.1234565, "-0.123457"},
        {0, 12.5, "12.500000"},
        {0, 1e-200, "0.000000"},
        {0, -1e-200, "0.000000"},
        {1, 2.675, "2.68"}, // held just below
        {1, 1.005, "1.01"},
        {1, 0.1 + 0.2, "0.30"},
        {1, 99999999.995, "100000000.00"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        t.clearBuffer();
        t.setNumber(c.field, c.value);
        t.append();
        t.read(t.recordCount());
        EXPECT_EQ(t.text(c.field).trimmed().toStdString(), c.stored);
    }
    t.clearBuffer();
    EXPECT_THROW(t.setNumber(1, 999999999.995), DbfError); // 1000000000.00 does not fit N(12,2)
}
