#pragma once

#include "exchange/source_rows.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>

namespace costrel::exchange {

// How a source file is taken apart. Chosen when the file is opened.
struct SourceFormat {
    QChar delimiter = u'\t';
    // Every field between two delimiters is a value, empty ones included.
    bool includeBlankFields = false;
    // Comma files: double quotes as spreadsheet programs write them. A quoted field keeps its commas
    // and line ends, and "" in it is one quote. Tab files drop every double quote.
    bool quotedFields() const { return delimiter == u','; }
};

// Reads the line that starts at position of text into line and moves position to the next line.
// Lines end at CR or LF; a CR or LF right after a line end belongs to it, so CR LF, LF CR, CR CR and
// LF LF each end one line. "$" never enters a line, nor does a double quote outside comma files. A
// line whose characters (CR and LF aside) are all one character reads as empty: a blank line, a row
// of delimiters only, a row of one character. Returns false when position is at the end of text.
// In comma files a quoted field may hold line ends; one still open at the end of the text gives an
// empty line, with the position of its opening quote in unclosedQuote (else -1).
bool ReadSourceLine(QStringView text, qsizetype& position, const SourceFormat& format, QString& line,
                    qsizetype* unclosedQuote = nullptr);

// The field of line that starts at position (0-based), with position moved past the delimiter that
// ends it. Without blank fields, delimiters at the start are skipped first and an empty result means
// that the line holds no further field; with them, a delimiter at the start gives an empty field. A
// start at or past the end gives an empty field.
QString NextSourceField(QStringView line, qsizetype& position, bool blankFieldsCount,
                        const SourceFormat& format);

// Why a source file gave no rows.
enum class SourceError {
    None,
    NoMemory,        // the file could not be held in memory
    CannotOpen,      // the file could not be read
    NoRecords,       // an empty file, or a first line that reads as empty
    NoFields,        // a header line without a name
    NoFieldData,     // a header line and no row
    DuplicateColumn, // two columns of one name
    NotText,         // a binary file
    UnclosedQuote,   // a quoted field open at the end of the file
};

struct SourceReadResult {
    SourceRows rows;
    SourceError error = SourceError::None;
    QString detail; // the column named twice; the system's reason a file could not be read; the line
                    // of an unclosed quote
    int linesRead = 0;
    // The line number (from 1) of the empty line that ended the rows when the file goes on with
    // another line after it; 0 when the rows ran to the end of the file.
    int continuesAfterEmptyLine = 0;
};

// Hears the progress of a read: characters processed and the length of the text.
using SourceProgress = std::function<void(qsizetype position, qsizetype size)>;

// Takes a decoded text apart: the first line names the columns, every further line up to the first
// empty one is a row.
SourceReadResult ReadSourceText(QStringView text, const SourceFormat& format,
                                const SourceProgress& progress = {});

// Reads a file whole, decodes it (DecodeSourceText) and takes it apart.
SourceReadResult ReadSourceFile(const QString& path, const SourceFormat& format,
                                const SourceProgress& progress = {});

// The box text of a read that gave no rows.
QString SourceErrorText(const SourceReadResult& result);

// What the rows read leave out: the text for a file that goes on after the empty line that ended
// its rows; empty when nothing was left.
QString SourceRestText(const SourceReadResult& result);

} // namespace costrel::exchange
