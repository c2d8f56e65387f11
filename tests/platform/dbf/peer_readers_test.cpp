// Independent readers and writers of dBASE files: what we write they read, and the reverse.
#include "platform/dbf/table.h"
#include "support/temp_folder.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace costrel::dbf;
using costrel::test::TempFolder;

namespace {

// Runs an outside program and returns what it printed on standard output; if it does not end
// within 60 seconds or exits with a nonzero code, the test fails with that program's standard
// error, but the output is still returned so that the caller's comparison also reports what was
// printed.
QByteArray run(const QString& program, const QStringList& args, const QString& folder = {})
{
    QProcess p;
    // An empty folder leaves the child in this process's working directory; the Perl tests pass a
    // folder so that XBase creates its files there.
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Three records without memo: text with cp1252 letters, numbers, logical, date, and a blank record.
void writePlainTable(const QString& folder)
{
    // The field widths here (20, 4, 10, 1, 8) decide the layout that the outside readers parse.
    createTable(folder, "plain",
                TableDef{{{"NAME", FieldType::Character, 20, 0},
                          {"QTY", FieldType::Numeric, 4, 0},
                          {"PRICE", FieldType::Numeric, 10, 2},
                          {"OK", FieldType::Logical, 1, 0},
                          {"WHEN", FieldType::Date, 8, 0}},
                         {}});
    Table t;
    t.open(folder, "plain");
    // Clearing the buffer before each record keeps values from the previous append out of it, so
    // every field not set below is blank.
    t.clearBuffer();
    t.setText("NAME", QStringLiteral("Größe à €"));
    t.setInteger("QTY", 7);
    t.setNumber("PRICE", -12.5);
    t.setBoolean("OK", true);
    t.setDate("WHEN", QDate(2023, 12, 31));
    t.append();
    t.clearBuffer();
    // The second record sets only QTY and OK, so NAME, PRICE and WHEN stay blank; the peer tests
    // expect these to come out as an empty string or None.
    t.setInteger("QTY", 0);
    t.setBoolean("OK", false);
    t.append();
    t.clearBuffer();
    // The third record is entirely blank and is only there to be marked deleted.
    t.append();
    // Marking record 3 deleted is what makes dbfread report "2 1": it leaves deleted records out
    // of `records` and puts them in `deleted`.
    t.markDeleted(3);
}

} // namespace

TEST(DbfPeers, DbfreadReadsOurTable)
{
    TempFolder dir;
    writePlainTable(dir.path());
    const QByteArray out = run("/usr/bin/python3", {"-c",
                                                    "import dbfread,sys\n"
                                                    "t = dbfread.DBF(sys.argv[1])\n"
                                                    "print(t.encoding, len(t.records), len(t.deleted))\n"
                                                    "for r in t: print(repr(list(r.values())))\n",
                                                    dir.file("plain.dbf")});
    // With no encoding given, dbfread picks cp1252 from the table's header, and the blank PRICE
    // and WHEN of record 2 read as None.
    EXPECT_EQ(QString::fromUtf8(out), "cp1252 2 1\n"
                                      "['Größe à €', 7, -12.5, True, datetime.date(2023, 12, 31)]\n"
                                      "['', 0, None, False, None]\n");
}

TEST(DbfPeers, OgrinfoReadsOurTable)
{
    TempFolder dir;
    writePlainTable(dir.path());
    // -ro opens the file read-only, -al lists every layer's features, and -q leaves out the
    // summary, so the output holds mostly the field lines the checks look for.
    const QString out = QString::fromUtf8(run("ogrinfo", {"-ro", "-al", "-q", dir.file("plain.dbf")}));
    // GDAL decodes driver 0x57 as ISO-8859-1, so the euro sign is not compared here.
    EXPECT_TRUE(out.contains("NAME (String) = Größe à ")) << out.toStdString();
    EXPECT_TRUE(out.contains("QTY (Integer) = 7")) << out.toStdString();
    EXPECT_TRUE(out.contains("PRICE (Real) = -12.50")) << out.toStdString();
    // The null PRICE comes from record 2, which never set it.
    EXPECT_TRUE(out.contains("PRICE (Real) = (null)")) << out.toStdString();
    EXPECT_TRUE(out.contains("WHEN (Date) = 2023/12/31")) << out.toStdString();
    EXPECT_TRUE(out.contains("QTY (Integer) = 0")) << out.toStdString();
}

TEST(DbfPeers, ShapelibDbfdumpReadsOurTable)
{
    TempFolder dir;
    writePlainTable(dir.path());
    const QByteArray out = run("dbfdump", {"-r", dir.file("plain.dbf")});
    // The output is compared as bytes, so this checks the NAME bytes exactly as they are stored in
    // the table.
    EXPECT_TRUE(out.contains("Gr\xf6\xdf"
                             "e \xe0 \x80"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("-12.50")) << out.toStdString();
    EXPECT_TRUE(out.contains("T  20231231")) << out.toStdString();
}

TEST(DbfPeers, PerlXBaseReadsOurMemoAndBinary)
{
    TempFolder dir;
    createTable(dir.path(), "memos",
                TableDef{{{"ID", FieldType::Numeric, 3, 0},
                          {"NOTE", FieldType::Memo, 10, 0},
                          {"LOGO", FieldType::Binary, 10, 0}},
                         {}});
    // The length is given explicitly because the bytes contain NULs, which would otherwise end the
    // array early.
    const QByteArray binary("\xff\xd8\x00\x01JPEG\x00\xff\xd9", 11);
    const QByteArray longNote(3000, 'x');
    {
        // The Table is scoped so that it is destroyed before dbf_dump reads the files.
        Table t;
        t.open(dir.path(), "memos");
        t.clearBuffer();
        t.setInteger("ID", 1);
        t.setText("NOTE", QStringLiteral("Café note"));
        t.setBytes("LOGO", binary);
        t.append();
        t.clearBuffer();
        t.setInteger("ID", 2);
        // The 3000-byte note is stored with setBytes, so no code page conversion applies to it.
        t.setBytes("NOTE", longNote);
        t.append();
    }
    // The field separator "|" and record separator "#\n" make the expected output below a plain
    // concatenation of the values.
    const QByteArray out = run("dbf_dump", {"--fs", "|", "--rs", "#\n", dir.file("memos.dbf")});
    // Record 2 has no LOGO, so nothing appears between its last "|" and "#\n".
    EXPECT_EQ(out, QByteArray("1|Caf\xe9 note|") + binary + "#\n2|" + longNote + "|#\n");
}

TEST(DbfPeers, WeReadWhatPerlXBaseWrites)
{
    TempFolder dir;
    // XBase creates perl.dbf in the folder given to run, because that folder is the child's
    // working directory; record 1 is all undef and then deleted.
    run("perl",
        {"-MXBase", "-e",
         "my $t = XBase->create(name => 'perl.dbf', version => 4,"
         " field_names => ['NAME','QTY','PRICE','OK','WHEN','NOTE'], field_types => "
         "['C','N','N','L','D','M'],"
         " field_lengths => [10,5,10,1,8,10], field_decimals => [0,0,2,0,0,0]) or die XBase->errstr;"
         "$t->set_record(0, \"Gr\\xf6\\xdfe\", 42, 3.25, 1, '20240131', \"memo\\x00with nul\") or die "
         "$t->errstr;"
         "$t->set_record(1, undef, undef, undef, undef, undef, undef);"
         "$t->delete_record(1); $t->close;"},
        dir.path());
    Table t;
    // The table is opened by the upper-case name "PERL" although XBase created perl.dbf.
    t.open(dir.path(), "PERL");
    ASSERT_EQ(t.recordCount(), 2);
    t.read(1);
    EXPECT_EQ(t.text("NAME"), QStringLiteral("Größe"));
    EXPECT_EQ(t.integer("QTY"), 42);
    EXPECT_DOUBLE_EQ(t.number("PRICE"), 3.25);
    EXPECT_TRUE(t.boolean("OK"));
    EXPECT_EQ(t.date("WHEN"), QDate(2024, 1, 31));
    // The length 13 keeps the embedded NUL and the text after it, so this checks that a memo is
    // not cut at a NUL.
    EXPECT_EQ(t.bytes("NOTE"), QByteArray("memo\0with nul", 13));
    t.read(2);
    EXPECT_TRUE(t.isDeleted());
    // Each field of the deleted, all-undef record must read as blank.
    for (const char* f : {"NAME", "QTY", "PRICE", "OK", "WHEN", "NOTE"})
        EXPECT_TRUE(t.isBlank(f)) << f;
}

// A dBASE III table (version 0x83) keeps its memos as text ended by 1A 1A: we read them, and what we
// write there (new values, changed values, after a pack) stays in that kind for other readers.
TEST(DbfPeers, DBaseIIIMemosAreReadAndWrittenInTheirOwnKind)
{
    TempFolder dir;
    run("perl",
        {"-MXBase", "-e",
         "my $t = XBase->create(name => 'old.dbf', version => 3, field_names => ['ID','NOTE'],"
         " field_types => ['N','M'], field_lengths => [3,10], field_decimals => [0,0]) or die XBase->errstr;"
         "$t->set_record(0, 1, \"first note\") or die $t->errstr;"
         "$t->set_record(1, 2, 'x' x 600) or die $t->errstr;"
         "$t->set_record(2, 3, undef) or die $t->errstr; $t->close;"},
        dir.path());
    // Checks that XBase really wrote a version-3 header before the engine touches the file.
    ASSERT_EQ(static_cast<unsigned char>(costrel::test::BytesOf(dir.file("old.dbf")).at(0)), 0x83);
    {
        Table t;
        t.open(dir.path(), "old");
        ASSERT_EQ(t.recordCount(), 3);
        t.read(1);
        EXPECT_EQ(t.text("NOTE"), "first note");
        t.read(2);
        EXPECT_EQ(t.bytes("NOTE"), QByteArray(600, 'x'));
        t.read(3);
        EXPECT_TRUE(t.isBlank("NOTE"));
        // The record is locked before it is rewritten and unlocked after the write, the same order
        // that the peer process's edit mode uses.
        t.lockRecord(1);
        t.read(1);
        t.setText("NOTE", QStringLiteral("changed here, Café"));
        t.write();
        t.unlockRecord(1);
        t.clearBuffer();
        t.setInteger("ID", 4);
        t.setText("NOTE", QString(700, QLatin1Char('y')));
        // The 700-character value is a new memo longer than the 600-byte one already in the file.
        t.append();
        t.clearBuffer();
        t.setInteger("ID", 5);
        t.setBytes("NOTE", QByteArray("no \x1A here"));
        EXPECT_THROW(t.append(), DbfError); // the kind cannot hold it: refused, not cut short
    }
    const QString dbfread =
        "import dbfread,sys\n"
        "for r in dbfread.DBF(sys.argv[1], encoding='cp1252'): print(r['ID'], r['NOTE'])\n";
    // Record 5 is absent because its append was refused. dbfread decodes the note as cp1252 and
    // Python prints UTF-8, while dbf_dump below prints the stored byte, so the same é appears in
    // two forms.
    const QByteArray expected = "1 changed here, Caf\xc3\xa9\n2 " + QByteArray(600, 'x') + "\n3 None\n4 " +
                                QByteArray(700, 'y') + "\n";
    EXPECT_EQ(run("/usr/bin/python3", {"-c", dbfread, dir.file("old.dbf")}), expected);
    EXPECT_EQ(run("dbf_dump", {"--fs", "|", dir.file("old.dbf")}), QByteArray("1|changed here, Caf\xe9\n2|") +
                                                                       QByteArray(600, 'x') + "\n3|\n4|" +
                                                                       QByteArray(700, 'y') + "\n");
    // The pack must leave both the records and the memo readers' output unchanged, and the memo
    // file must not contain the four-byte sequence checked next.
    packTable(dir.path(), "old");
    EXPECT_EQ(run("/usr/bin/python3", {"-c", dbfread, dir.file("old.dbf")}), expected);
    EXPECT_FALSE(costrel::test::BytesOf(dir.file("old.dbt")).contains(QByteArray("\xff\xff\x08\x00", 4)));
}

// Text is read and written in the code page the table's language driver byte names; a code page the
// engine cannot decode is refused with its number.
TEST(DbfPeers, TextFollowsTheLanguageDriver)
{
    // Each case pairs a language driver byte with the bytes that a text is stored as under it;
    // driver 0 is read as cp1252 on both sides.
    const struct {
        unsigned char driver;
        QByteArray stored;
        QString text;
    } cases[] = {
        {0x01, "Caf\x82 M\x81ller \xa5", QStringLiteral("Café Müller Ñ")},
        {0x02, "Caf\x82 M\x81ller \x9d", QStringLiteral("Café Müller Ø")},
        {0x64,
         "\x9d\xa2"
         "d\xab \xfc"
         "eka",
         QStringLiteral("Łódź Řeka")},
        {0x65, "\x8f\xe0\xa8\xa2\xa5\xe2 \xac\xa8\xe0", QStringLiteral("Привет мир")},
        {0xC8,
         "\xa3\xf3"
         "d\x9f \xd8"
         "eka",
         QStringLiteral("Łódź Řeka")},
        {0xC9, "\xcf\xf0\xe8\xe2\xe5\xf2 \xec\xe8\xf0", QStringLiteral("Привет мир")},
        {0x57, "Caf\xe9 \x80 \x8cuvre", QStringLiteral("Café € Œuvre")},
        {0x00,
         "Gr\xf6\xdf"
         "e",
         QStringLiteral("Größe")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        TempFolder dir;
        createTable(dir.path(), "cp",
                    TableDef{{{"NAME", FieldType::Character, 20, 0}, {"NOTE", FieldType::Memo, 10, 0}}, {}});
        QByteArray bytes = costrel::test::BytesOf(dir.file("cp.dbf"));
        // Offset 29 of the header holds the language driver byte, so patching it after createTable
        // switches the table's code page without touching anything else.
        bytes[29] = static_cast<char>(c.driver);
        dir.write("cp.dbf", bytes);
        {
            Table t;
            t.open(dir.path(), "cp");
            t.clearBuffer();
            // Record 1 is written as raw bytes and record 2 as text, so the loop below checks
            // decoding on the first and encoding on the second.
            t.setBytes("NAME", c.stored);
            t.setBytes("NOTE", c.stored);
            t.append();
            t.clearBuffer();
            t.setText("NAME", c.text);
            t.setText("NOTE", c.text);
            t.append();
            for (int r = 1; r <= 2; ++r) {
                t.read(r);
                EXPECT_EQ(t.text("NAME"), c.text);
                EXPECT_EQ(t.text("NOTE"), c.text);
                // Only NAME's bytes are compared directly; NOTE is checked through the outside
                // reader below.
                EXPECT_EQ(t.bytes("NAME"), c.stored);
            }
        }
        const QByteArray out =
            run("/usr/bin/python3",
                {"-c",
                 "import dbfread,sys\n"
                 "t = dbfread.DBF(sys.argv[1], encoding=None if sys.argv[2] != '0' else 'cp1252')\n"
                 "for r in t: print(r['NAME'], r['NOTE'].rstrip('\\0'))\n",
                 dir.file("cp.dbf"), QString::number(c.driver)});
        // Both records must print the same line, one for the raw write and one for the text write.
        const QByteArray line = (c.text + ' ' + c.text + '\n').toUtf8();
        EXPECT_EQ(out, line + line);
    }
    // Each of these driver bytes must make the open fail with NotATable, with a detail naming the
    // code page as the expectation below shows.
    for (const unsigned char driver : {0x13, 0x7F}) {
        TempFolder dir;
        createTable(dir.path(), "cp", TableDef{{{"NAME", FieldType::Character, 20, 0}}, {}});
        QByteArray bytes = costrel::test::BytesOf(dir.file("cp.dbf"));
        bytes[29] = static_cast<char>(driver);
        dir.write("cp.dbf", bytes);
        try {
            Table().open(dir.path(), "cp");
            ADD_FAILURE() << "opened";
        } catch (const DbfError& e) {
            EXPECT_EQ(e.code(), ErrorCode::NotATable);
            EXPECT_TRUE(e.detail().contains(driver == 0x13 ? "code page 932" : "code page unknown"))
                << e.detail().toStdString();
        }
        // readStructure reads only the field descriptors, so it still succeeds where opening the
        // table is refused.
        EXPECT_EQ(readStructure(dir.path(), "cp").fields.size(), 1u); // the structure needs no text
    }
}

// Blanks as other programs leave them: a number filled with '*' (a value too wide for the field) and
// a date of zeros read as blank here, as dbfread reads them.
TEST(DbfPeers, BlanksOfOtherWritersAreBlank)
{
    TempFolder dir;
    createTable(dir.path(), "blanks",
                TableDef{{{"QTY", FieldType::Numeric, 6, 0},
                          {"PRICE", FieldType::Numeric, 10, 2},
                          {"WHEN", FieldType::Date, 8, 0}},
                         {}});
    {
        Table t;
        t.open(dir.path(), "blanks");
        t.clearBuffer();
        t.append();
    }
    QByteArray bytes = costrel::test::BytesOf(dir.file("blanks.dbf"));
    // First record offset: a 32-byte header, three 32-byte field descriptors and one terminator
    // byte give 32 + 96 + 1 = 129.
    const int record = 32 + 3 * 32 + 1;
    // Skipping the record's deletion flag, these 24 bytes are QTY (6 stars), PRICE (3 spaces and 7
    // stars) and WHEN (8 zeros), matching widths 6 + 10 + 8.
    bytes.replace(record + 1, 24, "******   *******00000000");
    dir.write("blanks.dbf", bytes);
    Table t;
    t.open(dir.path(), "blanks");
    t.read(1);
    for (const char* f : {"QTY", "PRICE", "WHEN"})
        EXPECT_TRUE(t.isBlank(f)) << f;
    const QByteArray out =
        run("/usr/bin/python3", {"-c",
                                 "import dbfread,sys\n"
                                 "for r in dbfread.DBF(sys.argv[1]): print(list(r.values()))\n",
                                 dir.file("blanks.dbf")});
    // dbfread must read the same three fields as None, agreeing with isBlank above.
    EXPECT_EQ(out, "[None, None, None]\n");
}
