/*
 * Splits decoded source text into lines and fields and builds SourceRows from them. ReadSourceText
 * pulls lines with ReadSourceLine, takes the first as column names through NextSourceField, and
 * turns each further line into exactly one value per column, stopping at the first line that reads
 * as empty. ReadSourceFile opens, reads and decodes a file before handing the text on. Every
 * failure comes back as a SourceError in the result rather than an exception, and SourceErrorText
 * and SourceRestText turn a result into the text the user sees.
 */
#include "exchange/source_reader.h"

#include "exchange/import_checks.h"

#include "exchange/source_text.h"
#include "platform/os/found_file.h"

#include <QFile>
#include <QSet>

#include <new>

namespace costrel::exchange {

namespace {

// Only CR and LF end lines; any other Unicode line separator is an ordinary character of the line.
bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// The line of the file, counted from 1 as an editor shows it, that holds the character at position.
int lineNumberAt(QStringView text, qsizetype position)
{
    int number = 1;
    for (qsizetype i = 0; i < position; ++i)
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            ++number;
    return number;
}

// Whether a line that does not read as empty follows position.
bool goesOn(QStringView text, qsizetype position, const SourceFormat& format)
{
    // position is a copy, so this looks ahead without moving the caller. Lines that read as empty
    // are passed over; an unclosed quote ends the look with an empty line at the end of the text,
    // so the answer is false.
    QString line;
    while (position < text.size() && ReadSourceLine(text, position, format, line))
        if (!line.isEmpty())
            return true;
    return false;
}

} // namespace

bool ReadSourceLine(QStringView text, qsizetype& position, const SourceFormat& format, QString& line,
                    qsizetype* unclosedQuote)
{
    // Both outputs are reset before the end check, so a call at the end of the text leaves an
    // empty line and -1.
    line.clear();
    if (unclosedQuote)
        *unclosedQuote = -1;
    const qsizetype size = text.size();
    if (position >= size)
        return false;
    const bool quotes = format.quotedFields();
    // Each counted character is compared with the first one; when none differs (line ends aside)
    // the line reads as empty.
    const QChar reference = text[position];
    bool uniform = true;
    bool endSeen = false;
    QChar endCharacter;
    // A double quote opens a quoted field only where a field starts, and right after the quote that
    // closed one (a doubled quote inside the field); anywhere else it is a character of the field.
    bool inQuotes = false;
    bool fieldStart = true;
    bool quoteJustClosed = false;
    qsizetype openedAt = -1;
    // Stays at size when no character follows the line end, or when the line runs to the end of
    // the text.
    qsizetype next = size;
    for (qsizetype i = position; i < size; ++i) {
        const QChar c = text[i];
        // "$" and, in tab files, '"' are dropped before any other test, even between the two
        // characters of a line end, so "\r$\n" still ends one line. One that differs from the
        // reference character before the end still makes the line count as not uniform.
        if (c == u'$' || (c == u'"' && !quotes)) {
            if (!endSeen && c != reference)
                uniform = false;
            continue;
        }
        if (endSeen) {
            // CR LF and LF CR are one line end; any other second CR or LF ends an empty line of its own,
            // so that a blank line reads alike whatever ends the file's lines.
            next = isLineEnd(c) && c != endCharacter ? i + 1 : i;
            break;
        }
        if (c != reference && !isLineEnd(c))
            uniform = false;
        if (quotes && c == u'"') {
            if (inQuotes) {
                inQuotes = false;
                quoteJustClosed = true;
            } else if (fieldStart || quoteJustClosed) {
                inQuotes = true;
                quoteJustClosed = false;
                // A doubled quote reopens the field without moving openedAt, so an error names the
                // line where the field began.
                if (openedAt < 0 || fieldStart)
                    openedAt = i;
            }
            fieldStart = false;
        } else {
            quoteJustClosed = false;
            // A delimiter inside quotes starts no field.
            fieldStart = !inQuotes && c == format.delimiter;
        }
        // A line end inside quotes stays in the line, so the quoted field keeps its line break.
        if (isLineEnd(c) && !inQuotes) {
            endSeen = true;
            endCharacter = c;
        } else
            line.append(c);
    }
    // An open quote takes the rest of the text; a caller that passes no unclosedQuote sees only an
    // empty last line.
    if (inQuotes) {
        if (unclosedQuote)
            *unclosedQuote = openedAt;
        position = size;
        line.clear();
        return true;
    }
    position = next;
    // ",,,,", "x" and "\n" all come back empty here, which ends the rows in ReadSourceText.
    if (uniform)
        line.clear();
    return true;
}

QString NextSourceField(QStringView line, qsizetype& position, bool blankFieldsCount,
                        const SourceFormat& format)
{
    const qsizetype size = line.size();
    const QChar delimiter = format.delimiter;
    const bool quotes = format.quotedFields();
    for (;;) {
        if (!blankFieldsCount)
            while (position < size && line[position] == delimiter)
                ++position;
        if (position >= size) {
            // size + 1 marks the line as used up. position == size, after a trailing delimiter,
            // still gives one empty field when blank fields count. "a,,b" with blank fields gives
            // "a", "" and "b"; without them it gives "a" and "b".
            position = size + 1;
            return {};
        }
        QString field;
        qsizetype i = position;
        const bool quoted = quotes && line[i] == u'"';
        if (quoted) {
            for (++i; i < size; ++i) {
                if (line[i] != u'"') {
                    field.append(line[i]);
                } else if (i + 1 < size && line[i + 1] == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        }
        // What follows a closing quote up to the delimiter still belongs to the field, and a quote
        // inside a field that did not start with one is a character (an inch mark).
        for (; i < size && line[i] != delimiter; ++i)
            field.append(line[i]);
        // At the end of the line i is size, so position becomes size + 1 and the next call returns
        // an empty field.
        position = i + 1;
        // An empty quoted field is a blank field: passed over unless blank fields count.
        if (!field.isEmpty() || blankFieldsCount || !quoted)
            return field;
    }
}

SourceReadResult ReadSourceText(QStringView text, const SourceFormat& format, const SourceProgress& progress)
{
    SourceReadResult result;
    SourceRows& rows = result.rows;
    qsizetype position = 0;
    QString line;
    qsizetype unclosedQuote = -1;
    // lineStart is the start of the line just read (0 for the first), which gives the empty line
    // its number.
    for (qsizetype lineStart = 0; ReadSourceLine(text, position, format, line, &unclosedQuote);
         lineStart = position) {
        if (unclosedQuote >= 0) {
            // The rows read before the open quote are dropped with the rest of the result.
            result = {};
            result.error = SourceError::UnclosedQuote;
            result.detail = QString::number(lineNumberAt(text, unclosedQuote));
            return result;
        }
        if (line.isEmpty()) {
            // The rows end here; the user hears of any line after this one that was left unread.
            if (result.linesRead > 0 && goesOn(text, position, format))
                result.continuesAfterEmptyLine = lineNumberAt(text, lineStart);
            break;
        }
        // Called after each line that holds data, with position at the start of the following
        // line.
        if (progress)
            progress(position, text.size());
        ++result.linesRead;
        qsizetype at = 0;
        if (result.linesRead == 1) {
            // Names are read without blank fields, so repeated delimiters give no empty name and
            // the first empty result ends the header. Each width starts at the name's length.
            for (QString name = NextSourceField(line, at, false, format); !name.isEmpty();
                 name = NextSourceField(line, at, false, format)) {
                rows.ColumnNames.append(name);
                rows.ColumnWidths.append(static_cast<int>(name.size()));
            }
            if (rows.ColumnNames.isEmpty()) {
                result.error = SourceError::NoFields;
                return result;
            }
            QSet<QString> seen;
            for (const QString& name : std::as_const(rows.ColumnNames)) {
                // Trimmed and case-folded, so "Cost" and " cost" clash. detail holds the trimmed
                // later name, and the rows are cleared so that no partial header is kept.
                const QString key = name.trimmed().toCaseFolded();
                if (seen.contains(key)) {
                    result.error = SourceError::DuplicateColumn;
                    result.detail = name.trimmed();
                    rows.clear();
                    return result;
                }
                seen.insert(key);
            }
        } else {
            const int columns = rows.columnCount();
            int taken = 0;
            while (taken < columns) {
                // With blank fields, a position past the end means the line is used up; without
                // them, an empty value means it. Fields beyond the last column are never read.
                if (format.includeBlankFields && at > line.size())
                    break;
                QString value = NextSourceField(line, at, format.includeBlankFields, format);
                if (value.isEmpty() && !format.includeBlankFields)
                    break;
                int& width = rows.ColumnWidths[taken];
                width = std::max(width, static_cast<int>(value.size()));
                rows.SourceValues.append(std::move(value));
                ++taken;
            }
            // Short rows are padded so that each row holds exactly columnCount values, which
            // SourceRows::value relies on: with 3 columns, "a\tb" stores "a", "b", "".
            for (; taken < columns; ++taken)
                rows.SourceValues.append(QString());
        }
        if (position >= text.size())
            break;
    }
    // Each row adds at least one value, so NoFieldData means a header line with no row; the column
    // names stay in the result.
    if (result.linesRead == 0)
        result.error = SourceError::NoRecords;
    else if (rows.SourceValues.isEmpty())
        result.error = SourceError::NoFieldData;
    return result;
}

SourceReadResult ReadSourceFile(const QString& path, const SourceFormat& format,
                                const SourceProgress& progress)
{
    SourceReadResult result;
    QFile file(path);
    QString reason;
    if (!os::OpenFoundFile(file, QIODevice::ReadOnly, &reason)) {
        result.error = SourceError::CannotOpen;
        result.detail = reason;
        return result;
    }
    try {
        const QByteArray bytes = file.readAll();
        // A read that fails after the open also counts as CannotOpen, with the file's own error
        // text.
        if (file.error() != QFileDevice::NoError) {
            result.error = SourceError::CannotOpen;
            result.detail = file.errorString();
            return result;
        }
        file.close();
        const QString text = DecodeSourceText(bytes);
        // A NUL is no character of any text a spreadsheet writes (UTF-16 is decoded by now).
        if (text.contains(QChar(u'\0'))) {
            result.error = SourceError::NotText;
            return result;
        }
        return ReadSourceText(text, format, progress);
    } catch (const std::bad_alloc&) {
        // Memory can run out while reading, decoding or parsing; the result is reset so that no
        // partial rows are returned.
        result = {};
        result.error = SourceError::NoMemory;
        return result;
    }
}

QString SourceRestText(const SourceReadResult& result)
{
    if (result.continuesAfterEmptyLine == 0)
        return {};
    return QStringLiteral("The file continues after the empty line %1; rows after it were not read.")
        .arg(result.continuesAfterEmptyLine);
}

QString SourceErrorText(const SourceReadResult& result)
{
    switch (result.error) {
    case SourceError::None:
        return {};
    case SourceError::NoMemory:
        return QStringLiteral("Unable to allocate enough memory for record size");
    case SourceError::CannotOpen:
        return QStringLiteral("Unable to read the source file: %1").arg(result.detail);
    case SourceError::NotText:
        return QStringLiteral("Unable to read the source file: it is not a text file.");
    case SourceError::UnclosedQuote:
        return QStringLiteral("Unable to read the source file: the quoted field that starts on line %1 is "
                              "never closed.")
            .arg(result.detail);
    case SourceError::NoRecords:
        return QStringLiteral("No records in source file");
    case SourceError::NoFields:
        return QStringLiteral("No fields defined in source file");
    case SourceError::NoFieldData:
        return QStringLiteral("No field data found in source file");
    case SourceError::DuplicateColumn:
        return QStringLiteral("The column name %1 appears more than once in the first line of the "
                              "source file. Give each column its own name and open the file again.")
            .arg(QuotedValue(result.detail));
    }
    return {};
}

} // namespace costrel::exchange
