/*
 * Tests the reader that turns delimited source text into column names and rows. ReadSourceLine
 * cuts lines from a position it advances, and NextSourceField cuts fields from a line.
 * ReadSourceText builds the rows, column widths and error codes from those two, while
 * DecodeSourceText and ReadSourceFile bring bytes and files in. SourceErrorText and SourceRestText
 * turn a result into the user's message. The helpers linesOf and rowsOf flatten results into
 * QStringLists so each table of cases can be compared with one EXPECT_EQ and labelled by its name.
 */
#include "exchange/source_reader.h"
#include "exchange/source_text.h"
#include "support/pipe_in_place.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace costrel::exchange;

namespace {

// Tab-delimited format; the flag, passed second, makes blank fields count as fields instead of
// runs of delimiters collapsing into one.
SourceFormat tabs(bool blanks = false)
{
    return {u'\t', blanks};
}

SourceFormat commas(bool blanks = false)
{
    return {u',', blanks};
}

// The lines of a text as ReadSourceText takes them, up to the first empty one.
QStringList linesOf(const QString& text, const SourceFormat& format)
{
    QStringList lines;
    // ReadSourceLine moves position past each line it returns; the loop ends when it returns false
    // at the end of the text or when a line reads as empty.
    qsizetype position = 0;
    QString line;
    while (ReadSourceLine(text, position, format, line) && !line.isEmpty())
        lines.append(line);
    return lines;
}

// Rows as "a|b|c" per row.
QStringList rowsOf(const SourceRows& rows)
{
    QStringList out;
    // Every row is printed across columnCount, so a row with fewer fields shows trailing empties,
    // as "45|" does for two columns.
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList values;
        for (int c = 0; c < rows.columnCount(); ++c)
            values.append(rows.value(r, c));
        out.append(values.join(u'|'));
    }
    return out;
}

// One line-splitting case: a name printed on failure, the input text and the lines expected before
// the first empty one.
struct LineCase {
    const char* name;
    QString text;
    QStringList lines;
};

} // namespace

TEST(SourceLines, LineEndsAndEmptyLines)
{
    // A line of one character, or of one character repeated, reads as empty: the lines here are longer.
    const LineCase cases[] = {
        {"crlf", "A1\r\nB2\r\nC3", {"A1", "B2", "C3"}},
        {"lf", "A1\nB2\nC3\n", {"A1", "B2", "C3"}},
        {"cr", "A1\rB2\rC3\r", {"A1", "B2", "C3"}},
        {"lf cr pairs", "A1\n\rB2", {"A1", "B2"}},
        // One blank line ends the rows whatever ends the lines.
        {"lf lf stops", "A1\n\nB2\nC3", {"A1"}},
        {"lf lf lf stops", "A1\n\n\nB2", {"A1"}},
        {"crlf crlf stops", "A1\r\n\r\nB2", {"A1"}},
        {"cr cr stops", "A1\r\rB2", {"A1"}},
        {"lf cr lf cr stops", "A1\n\r\n\rB2", {"A1"}},
        {"delimiter-only line is empty", "A\t1\r\n\t\t\r\nB\t2", {"A\t1"}},
        {"one character repeated is empty", "AB\r\nxxx\r\nCD", {"AB"}},
        {"one character is empty", "AB\r\n5\r\nCD", {"AB"}},
        {"dollar and quotes never enter a line", "\"A\"\t$5\r\nB2", {"A\t5", "B2"}},
        {"a line of a dollar sign alone is empty", "A1\n$\nB2", {"A1"}},
        {"last line without line end", "A1\r\nBC", {"A1", "BC"}},
        {"one-character last field kept", "Pipe,Ea,5\r\n", {"Pipe,Ea,5"}},
    };
    // Every case uses the tab format; quoting rules of comma files are checked separately below.
    for (const LineCase& c : cases)
        EXPECT_EQ(linesOf(c.text, tabs()), c.lines) << c.name;
}

TEST(SourceLines, CommaFilesKeepQuotedLineEnds)
{
    // In comma files a line end inside quotes stays part of the line, and the quotes stay in the
    // line text for NextSourceField to remove.
    EXPECT_EQ(linesOf("A,\"x\r\ny\",B\r\nC,D", commas()), (QStringList{"A,\"x\r\ny\",B", "C,D"}));
    // A quote that opens the next line is not lost.
    EXPECT_EQ(linesOf("A1\n\"B\"", commas()), (QStringList{"A1", "\"B\""}));
}

TEST(SourceLines, AQuoteInsideAFieldOpensNothing)
{
    // The quote in Bravo 2" is mid-field, so the CRLF after it still ends the line and C,Three is
    // read as its own line.
    EXPECT_EQ(linesOf("A,One\r\nBravo 2\" Pipe,Two\r\nC,Three", commas()),
              (QStringList{"A,One", "Bravo 2\" Pipe,Two", "C,Three"}));
    // After a closing quote a second one is a doubled quote and the field stays open.
    EXPECT_EQ(linesOf("A,\"x\"\"\r\ny\",B\r\nC,D", commas()), (QStringList{"A,\"x\"\"\r\ny\",B", "C,D"}));
    // "$" is no character of the line: the quote after it still starts the field.
    EXPECT_EQ(linesOf("A,$\"1,2\r\n5\",B\r\nC,D", commas()), (QStringList{"A,\"1,2\r\n5\",B", "C,D"}));
}

TEST(SourceLines, AQuotedFieldOpenAtTheEndIsReported)
{
    const struct {
        QString text;
        QString line;
    } cases[] = {
        {"Name,City\r\nAlpha,\"One\r\nBravo,Two\r\n", "2"},
        {"Name,City\nAlpha,One\n\"Bravo,Two\n", "3"},
        {"Name,City\rAlpha,One\rBravo,\"x\"\"", "3"},
        {"\"Name,City\r\nA,B", "1"},
    };
    for (const auto& c : cases) {
        // On this error no rows are kept, even those read before the open quote.
        const SourceReadResult result = ReadSourceText(c.text, commas());
        EXPECT_EQ(result.error, SourceError::UnclosedQuote) << c.text.toStdString();
        EXPECT_EQ(SourceErrorText(result),
                  "Unable to read the source file: the quoted field that starts on line " + c.line +
                      " is never closed.")
            << c.text.toStdString();
        EXPECT_EQ(result.rows.rowCount(), 0);
    }
    // Tab files have no quoted fields.
    EXPECT_EQ(ReadSourceText(u"Name\tCity\r\nA\t\"B\r\nC\tD", tabs()).error, SourceError::None);
}

TEST(SourceLines, NothingReadAtEnd)
{
    // Position 3 is already the size of "abc", so there is nothing left to read; empty text
    // likewise yields false.
    qsizetype position = 3;
    QString line;
    EXPECT_FALSE(ReadSourceLine(u"abc", position, tabs(), line));
    position = 0;
    EXPECT_FALSE(ReadSourceLine(u"", position, tabs(), line));
}

// The blank-field flag is passed to NextSourceField on its own, separate from the format.
struct FieldCase {
    const char* name;
    QString line;
    SourceFormat format;
    bool blanks;
    QStringList fields;
};

TEST(SourceFields, FieldRules)
{
    const FieldCase cases[] = {
        {"runs of delimiters count as one", "A,,B,", commas(), false, {"A", "B"}},
        {"blank fields count", "A,,B,", commas(), true, {"A", "", "B", ""}},
        {"tab file keeps commas", "1,250.00\tx", tabs(), false, {"1,250.00", "x"}},
        {"unquoted comma splits", "1,250.00", commas(), false, {"1", "250.00"}},
        {"quoted comma stays", "\"Smith, John\",5", commas(), false, {"Smith, John", "5"}},
        {"doubled quote is a quote", "\"12\"\" pipe\",x", commas(), false, {"12\" pipe", "x"}},
        {"empty quoted field is blank", "A,\"\",B", commas(), false, {"A", "B"}},
        {"empty quoted field counted", "A,\"\",B", commas(), true, {"A", "", "B"}},
        {"values not trimmed", " a , b", commas(), false, {" a ", " b"}},
        {"one-character last field", "Pipe,Ea,5", commas(), false, {"Pipe", "Ea", "5"}},
        {"inch mark in an unquoted field", "3/4\" Elbow,2\"", commas(), false, {"3/4\" Elbow", "2\""}},
        {"text after a closing quote", "\"3/4\" Elbow,x", commas(), false, {"3/4 Elbow", "x"}},
    };
    for (const FieldCase& c : cases) {
        QStringList fields;
        qsizetype at = 0;
        // Using <= lets a final delimiter yield one more empty field when blanks count, giving A,
        // "", B, "" for "A,,B,". Without blanks, runs of delimiters are skipped, so an empty field
        // means the line is used up and the loop breaks after A and B. With blanks the loop only
        // ends once NextSourceField moves at past the line's size.
        while (at <= c.line.size()) {
            QString field = NextSourceField(c.line, at, c.blanks, c.format);
            if (field.isEmpty() && !c.blanks)
                break;
            fields.append(field);
        }
        EXPECT_EQ(fields, c.fields) << c.name;
    }
}

// One whole-text case: expected column names and each row as rowsOf prints it.
struct FileCase {
    const char* name;
    QString text;
    SourceFormat format;
    QStringList columns;
    QStringList rows;
};

TEST(SourceText, ColumnsAndValues)
{
    // Blank header fields give no column, so "Code,,Desc," names two columns. Without blank fields
    // A,,B collapses to A|B and leaves Z empty. The unquoted $1,250.00 loses its dollar sign and
    // splits at the comma, which is why that header has three columns.
    const FileCase cases[] = {
        {"header with blank names", "Code,,Desc,\r\nA,B", commas(), {"Code", "Desc"}, {"A|B"}},
        {"A,,B without blank fields", "X,Y,Z\r\nA,,B", commas(), {"X", "Y", "Z"}, {"A|B|"}},
        {"A,,B with blank fields", "X,Y,Z\r\nA,,B", commas(true), {"X", "Y", "Z"}, {"A||B"}},
        {"extra fields ignored, missing ones empty",
         "X,Y\r\n1,2,3\r\n45",
         commas(),
         {"X", "Y"},
         {"1|2", "45|"}},
        {"tab currency", "Item\tPrice\r\nPipe\t$1,250.00", tabs(), {"Item", "Price"}, {"Pipe|1,250.00"}},
        {"unquoted comma currency",
         "Item,Price,More\r\nPipe,$1,250.00",
         commas(),
         {"Item", "Price", "More"},
         {"Pipe|1|250.00"}},
        {"quoted comma currency",
         "Item,Price\r\nPipe,\"$1,250.00\"",
         commas(),
         {"Item", "Price"},
         {"Pipe|1,250.00"}},
        {"quoted name",
         "Name,City\r\n\"Smith, John\",Oslo",
         commas(),
         {"Name", "City"},
         {"Smith, John|Oslo"}},
        {"tab file drops quotes",
         "Name\tCity\r\n\"Smith, John\"\tOslo",
         tabs(),
         {"Name", "City"},
         {"Smith, John|Oslo"}},
        {"names kept as written", " Code \tdesc\nA\tB", tabs(), {" Code ", "desc"}, {"A|B"}},
    };
    for (const FileCase& c : cases) {
        const SourceReadResult result = ReadSourceText(c.text, c.format);
        EXPECT_EQ(result.error, SourceError::None) << c.name;
        EXPECT_EQ(result.rows.ColumnNames, c.columns) << c.name;
        EXPECT_EQ(rowsOf(result.rows), c.rows) << c.name;
    }
}

TEST(SourceText, ColumnWidthsAreTheLongestOfNameAndValues)
{
    // Each width is the longest of the name and the values: Code against ABCDEFG and A gives 7,
    // and Description against x and short gives 11.
    const SourceReadResult result = ReadSourceText(u"Code\tDescription\r\nABCDEFG\tx\r\nA\tshort", tabs());
    EXPECT_EQ(result.rows.ColumnWidths, (QList<int>{7, 11}));
}

TEST(SourceText, Messages)
{
    // A first line of delimiters alone reads as empty, so ",,," gives NoRecords like a truly empty
    // first line. "","" is not empty but has only blank names, giving NoFields. A header with no
    // row after it gives NoFieldData.
    struct Case {
        QString text;
        SourceError error;
        const char* message;
    } cases[] = {
        {"", SourceError::NoRecords, "No records in source file"},
        {"\r\nA,B", SourceError::NoRecords, "No records in source file"},
        {",,,\r\nA,B", SourceError::NoRecords, "No records in source file"},
        {"\"\",\"\"\r\nA,B", SourceError::NoFields, "No fields defined in source file"},
        {"Code,Desc\r\n", SourceError::NoFieldData, "No field data found in source file"},
        {"Code,Desc", SourceError::NoFieldData, "No field data found in source file"},
    };
    for (const Case& c : cases) {
        const SourceReadResult result = ReadSourceText(c.text, commas());
        EXPECT_EQ(result.error, c.error) << c.text.toStdString();
        EXPECT_EQ(SourceErrorText(result), QString::fromLatin1(c.message)) << c.text.toStdString();
    }
}

TEST(SourceText, DuplicateColumnIsNamed)
{
    // "price " clashes with "Price" despite the case and the trailing space, and the message
    // quotes it as "price". On this error the column names are cleared.
    const SourceReadResult result = ReadSourceText(u"Code,Price,price \r\nA,1,2", commas());
    EXPECT_EQ(result.error, SourceError::DuplicateColumn);
    EXPECT_TRUE(SourceErrorText(result).contains(u"\"price\""));
    EXPECT_TRUE(result.rows.ColumnNames.isEmpty());
}

TEST(SourceText, ProgressHearsEveryLine)
{
    QList<qsizetype> positions;
    // The callback is given the position after each line and the text size: 3 after A1\n, 6 after
    // B2\n and 8 at the end of C3.
    ReadSourceText(u"A1\nB2\nC3", tabs(), [&](qsizetype at, qsizetype size) {
        positions.append(at);
        EXPECT_EQ(size, 8);
    });
    EXPECT_EQ(positions, (QList<qsizetype>{3, 6, 8}));
}

TEST(SourceDecoding, Cp1252Utf8AndByteOrderMark)
{
    const QString expected = QStringLiteral("Jos\u00e9 \u20ac5");
    // The literal is split so that "5" is not swallowed into the \x80 hex escape. Bytes that are
    // not UTF-8 are read as Windows-1252, where E9 is é and 80 is €.
    EXPECT_EQ(DecodeSourceText(QByteArray("Jos\xe9 \x80"
                                          "5")),
              expected);
    EXPECT_EQ(DecodeSourceText(expected.toUtf8()), expected);
    // A leading UTF-8 byte order mark is dropped rather than kept as a character.
    EXPECT_EQ(DecodeSourceText(QByteArray("\xEF\xBB\xBF") + expected.toUtf8()), expected);
}

QString fixture(const char* name)
{
    // Fixtures are found under the folder named by COSTREL_TEST_SOURCE_DIR.
    return qEnvironmentVariable("COSTREL_TEST_SOURCE_DIR") + "/tests/exchange/fixtures/" + name;
}

TEST(SourceFiles, InchMarksKeepEveryRow)
{
    // Like the inline mid-field quote case, the inch mark in the Bravo row must not open a quoted
    // field that swallows the rows after it.
    const SourceReadResult result = ReadSourceFile(fixture("inch_marks.csv"), commas());
    EXPECT_EQ(result.error, SourceError::None);
    EXPECT_EQ(rowsOf(result.rows), (QStringList{"Alpha Co|One", "Bravo 2\" Pipe|Two", "Charlie Co|Three",
                                                "Delta Co|Four", "Echo Co|Five"}));
}

TEST(SourceFiles, UnicodeTextInBothByteOrders)
{
    // Both fixtures must read to the same columns and rows, non-ASCII characters included.
    for (const char* name : {"unicode_text_le.txt", "unicode_text_be.txt"}) {
        const SourceReadResult result = ReadSourceFile(fixture(name), tabs());
        EXPECT_EQ(result.error, SourceError::None) << name;
        EXPECT_EQ(result.rows.ColumnNames, (QStringList{"Code", "Description", "Price"})) << name;
        EXPECT_EQ(
            rowsOf(result.rows),
            (QStringList{"P-1|3/4 Elbow|1.25", QStringLiteral("P-2|Jos\u00e9\u2019s valve \u20ac|12.50")}))
            << name;
    }
}

TEST(SourceFiles, RefusedFilesSayWhy)
{
    // The binary fixture is refused with either delimiter, so the text check does not depend on
    // the format.
    const struct {
        const char* name;
        SourceFormat format;
        SourceError error;
        const char* message;
    } cases[] = {
        {"not_text.bin", commas(), SourceError::NotText,
         "Unable to read the source file: it is not a text file."},
        {"not_text.bin", tabs(), SourceError::NotText,
         "Unable to read the source file: it is not a text file."},
        {"unclosed_quote.csv", commas(), SourceError::UnclosedQuote,
         "Unable to read the source file: the quoted field that starts on line 3 is never closed."},
    };
    for (const auto& c : cases) {
        const SourceReadResult result = ReadSourceFile(fixture(c.name), c.format);
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(SourceErrorText(result), QString::fromLatin1(c.message)) << c.name;
        EXPECT_EQ(result.rows.rowCount(), 0) << c.name;
    }
}

// A named pipe chosen as the file to import is refused with its reason at once, not waited on.
TEST(SourceFiles, APipeChosenAsTheSourceIsRefusedWithoutWaiting)
{
    // A named pipe is made where prices.csv would be; the assertion stops the test if it could not
    // be made.
    costrel::test::TempFolder folder;
    costrel::test::PipeInPlace pipe(folder.file("prices.csv"));
    ASSERT_TRUE(pipe.made());
    const SourceReadResult result = ReadSourceFile(folder.file("prices.csv"), commas());
    EXPECT_EQ(result.error, SourceError::CannotOpen);
    // The detail names the path and the reason, and waitedOn shows that the reader never blocked
    // on the pipe.
    EXPECT_EQ(result.detail, folder.file("prices.csv") + ": a named pipe, not a file");
    EXPECT_EQ(result.rows.rowCount(), 0);
    EXPECT_FALSE(pipe.waitedOn());
}

TEST(SourceDecoding, UnstorableCharacters)
{
    // A null QChar means every character can be stored. In the second text U+2192 is reported
    // because it comes before the CJK character.
    EXPECT_TRUE(FirstUnstorableCharacter(u"Jos\u00e9 \u20ac").isNull());
    EXPECT_EQ(FirstUnstorableCharacter(u"a\u2192b\u4e2d"), QChar(0x2192));
}

// The rows end at the first empty line; when the file goes on after it, the user hears where.
TEST(SourceText, AFileThatGoesOnAfterAnEmptyLineSaysWhere)
{
    const struct {
        const char* name;
        QString text;
        int rows;
        int emptyLine; // 0: the rows ran to the end
    } cases[] = {
        {"crlf blank line in the middle", "Name\r\nA1\r\nB2\r\n\r\nC3\r\nD4\r\n", 2, 4},
        {"lf blank line in the middle", "Name\nA1\nB2\n\nC3\nD4\n", 2, 4},
        {"lf two blank lines", "Name\nA1\n\n\nB2\n", 1, 3},
        {"blank lines only at the end", "Name\r\nA1\r\n\r\n\r\n", 1, 0},
        {"a row of delimiters, then rows", "Name\tCity\r\nA1\tOslo\r\n\t\t\r\nB2\tRome\r\n", 1, 3},
        {"a row of delimiters at the end", "Name\tCity\r\nA1\tOslo\r\n\t\t\r\n", 1, 0},
        {"no empty line", "Name\r\nA1\r\nB2", 2, 0},
    };
    for (const auto& c : cases) {
        const SourceReadResult r = ReadSourceText(c.text, SourceFormat{});
        EXPECT_EQ(r.rows.rowCount(), c.rows) << c.name;
        EXPECT_EQ(r.continuesAfterEmptyLine, c.emptyLine) << c.name;
        EXPECT_EQ(SourceRestText(r),
                  c.emptyLine == 0 ? QString()
                                   : QStringLiteral("The file continues after the empty line %1; rows after "
                                                    "it were not read.")
                                         .arg(c.emptyLine))
            << c.name;
    }
}
