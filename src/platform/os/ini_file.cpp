/*
 * Reads, caches, parses, serializes and writes INI documents. load first takes a document still
 * pending in SettingsWriter. Otherwise it stats the file and gives back the cached document when
 * device, inode, size and both times all match. Failing that, it opens the file with
 * OpenFoundFile, parses it, and caches the result only if a second stat still matches. serialize
 * writes names and values through escaped, whose %XX forms unescaped turns back on the next parse,
 * while verbatim lines pass through unchanged. The cache is one process-wide map guarded by
 * cacheMutex.
 */
#include "platform/os/ini_file.h"

#include "platform/os/file_replace.h"
#include "platform/os/found_file.h"
#include "platform/os/os_error.h"
#include "platform/os/settings_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

namespace costrel::os {

namespace {

enum class Part { Section, Name, Value };

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Every part escapes '%', control characters and blanks at either end. Sections also escape '['
// and ']'. Names also escape '=' anywhere and a leading '[', ';' or '#', which parse would take
// for a section or a comment. Each escaped character becomes '%' and two upper-case hex digits: a
// tab becomes %09, a leading space %20.
QString escaped(const QString& text, Part part)
{
    QString out;
    out.reserve(text.size() + 8);
    // Blanks at either end would be lost to the reader's trimming.
    qsizetype firstKept = 0;
    while (firstKept < text.size() && isBlank(text[firstKept]))
        ++firstKept;
    qsizetype lastKept = text.size() - 1;
    // For an all-blank text lastKept ends at firstKept - 1, so every character is escaped: "  "
    // becomes "%20%20".
    while (lastKept >= firstKept && isBlank(text[lastKept]))
        --lastKept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        bool escape = c == u'%' || c.unicode() < 0x20 || c.unicode() == 0x7f || i < firstKept || i > lastKept;
        if (part == Part::Section)
            escape = escape || c == u'[' || c == u']';
        if (part == Part::Name)
            escape = escape || c == u'=' || (i == 0 && (c == u'[' || c == u';' || c == u'#'));
        if (escape)
            out += u'%' + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
        else
            out += c;
    }
    return out;
}

// The value 0 to 15 of a hex digit in either case, or -1 for any other character.
int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

// Only a '%' followed by two hex digits is decoded ("a%3Db" gives "a=b"); any other '%' stays as
// it stands.
QString unescaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 2 < text.size()) {
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += QChar(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

namespace {

// What a file was when last read: a file replaced or written since differs in one of these.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    // Nanoseconds, so that two writes within the same second still give different states.
    std::int64_t modifiedNs = 0, changedNs = 0;
    bool operator==(const FileState&) const = default;
};

// Follows symbolic links; on failure it stores errno in *error and returns no state.
std::optional<FileState> stateOf(const QString& path, int* error)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        *error = errno;
        return std::nullopt;
    }
    return FileState{st.st_dev, st.st_ino, st.st_size,
                     std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// Each file's document as last read, while the file stays as it was: settings are read many times at a
// start, and a file is parsed once per change of it.
struct CachedRead {
    FileState state;
    IniDocument document;
};
std::mutex cacheMutex;
// Keyed by the path exactly as given, so two spellings of one file keep separate entries; callers
// lock cacheMutex around every use.
std::map<QString, CachedRead>& cache()
{
    static std::map<QString, CachedRead> files;
    return files;
}

} // namespace

IniDocument IniDocument::load(const QString& path)
{
    if (std::optional<IniDocument> pending = SettingsWriter::pending(path))
        return *std::move(pending);
    int error = 0;
    const std::optional<FileState> before = stateOf(path, &error);
    if (!before) {
        const std::lock_guard lock(cacheMutex);
        // The entry is dropped, so a file that comes back later is parsed afresh.
        cache().erase(path);
        if (error == ENOENT || error == ENOTDIR)
            return {}; // a missing file, or a folder of its path that is none
        throw OsError(
            OsError::Code::ReadFailed,
            QStringLiteral("Cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    {
        const std::lock_guard lock(cacheMutex);
        const auto it = cache().find(path);
        if (it != cache().end() && it->second.state == *before)
            return it->second.document; // shared, not copied
    }
    QFile file(path);
    QString reason;
    if (!OpenFoundFile(file, QIODevice::ReadOnly, &reason))
        throw OsError(OsError::Code::ReadFailed, QStringLiteral("Cannot read %1").arg(reason));
    const CachedRead read{*before, parse(file.readAll())};
    // Kept only when the file did not change while it was read.
    if (stateOf(path, &error) == *before) {
        const std::lock_guard lock(cacheMutex);
        cache()[path] = read;
    }
    return read.document;
}

// Splits the text on '\n', drops a trailing '\r' and numbers lines from 1. Because the loop runs
// while start <= size, the text after the last '\n' is one more (blank, skipped) line. Blank lines
// are not kept. An entry such as " key = a%20b " gives the name "key" and the value "a b".
IniDocument IniDocument::parse(const QByteArray& text)
{
    IniDocument doc;
    IniSection* current = nullptr;
    qsizetype start = 0;
    for (int number = 1; start <= text.size(); ++number) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView bytes(text.constData() + start, end - start);
        start = end + 1;
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // A line this long is no setting: it is left out before it is decoded and kept.
        if (bytes.size() > MaxLineBytes) {
            doc.ignoredLines_.append(number);
            continue;
        }
        const QString decoded = QString::fromUtf8(bytes);
        const QStringView line(decoded);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']') && trimmed.size() >= 2) {
            doc.sections_.append(IniSection{unescaped(trimmed.mid(1, trimmed.size() - 2).trimmed()), {}});
            // current is taken again after each append, since appending can move the list's
            // elements and leave an older pointer dangling.
            current = &doc.sections_.last();
            continue;
        }
        if (!current) {
            // Lines before the first header go into one nameless section, created at the first
            // non-blank line.
            doc.sections_.append(IniSection{});
            current = &doc.sections_.last();
        }
        const qsizetype equals = trimmed.indexOf(u'=');
        // A line with no '=' or with '=' first is kept whole, untrimmed, as a verbatim entry.
        if (trimmed.startsWith(u';') || trimmed.startsWith(u'#') || equals <= 0) {
            current->entries.append(IniEntry{{}, decoded, true});
            continue;
        }
        current->entries.append(IniEntry{unescaped(trimmed.left(equals).trimmed()),
                                         unescaped(trimmed.mid(equals + 1).trimmed()), false});
    }
    return doc;
}

// A nameless section is written without a header, and one blank line separates sections. A comment
// "; c" before a section A holding x=1 gives "; c\n\n[A]\nx=1\n".
QByteArray IniDocument::serialize() const
{
    QString out;
    for (const IniSection& section : sections_) {
        if (!out.isEmpty())
            out += u'\n';
        if (!section.name.isEmpty())
            out += u'[' + escaped(section.name, Part::Section) + QStringLiteral("]\n");
        for (const IniEntry& entry : section.entries) {
            if (entry.verbatim)
                out += entry.value;
            else
                out += escaped(entry.name, Part::Name) + u'=' + escaped(entry.value, Part::Value);
            out += u'\n';
        }
    }
    return out.toUtf8();
}

void IniDocument::save(const QString& path) const
{
    // When SettingsWriter::handOver does not take the document, it is written here and now.
    if (!SettingsWriter::handOver(path, *this))
        saveNow(path);
}

// The cache is left as it is; the next load compares the file's state and reads the new file.
void IniDocument::saveNow(const QString& path) const
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw OsError(OsError::Code::WriteFailed, QStringLiteral("Cannot create the folder %1").arg(folder));
    QString reason;
    if (!ReplaceFileContents(path, serialize(), &reason))
        throw OsError(OsError::Code::WriteFailed, QStringLiteral("Cannot write %1: %2").arg(path, reason));
}

// Returns the first section matching without regard to case, or -1. An empty name finds the
// nameless section.
int IniDocument::sectionIndex(const QString& name) const
{
    for (int i = 0; i < sections_.size(); ++i) {
        if (sections_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A new section keeps the name's spelling as given.
int IniDocument::ensureSection(const QString& name)
{
    const int index = sectionIndex(name);
    if (index >= 0)
        return index;
    sections_.append(IniSection{name, {}});
    return int(sections_.size()) - 1;
}

// Verbatim entries are skipped, so a comment line never matches a name; the first match wins, and
// -1 means none.
int IniDocument::entryIndex(const IniSection& section, const QString& name)
{
    for (int i = 0; i < section.entries.size(); ++i) {
        const IniEntry& entry = section.entries[i];
        if (!entry.verbatim && entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace costrel::os
