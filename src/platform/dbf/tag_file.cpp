/*
 * Reads, writes and checks the tag definitions of a table's indexes. Tags come from the program's
 * own text tag file (a title line, then one tab-separated name, expression and A or D per line) or
 * from the tag table of a legacy index file. validateTags and parseTagExpression check tags
 * against a table's fields, and writeTagFile writes the text that tagFileText builds.
 */
#include "platform/dbf/tag_file.h"

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/file_handle.h"
#include "platform/dbf/table_paths.h"
#include "platform/os/published_file.h"

#include <QByteArrayList>

#include <cstring>
#include <set>

namespace costrel::dbf {

namespace {

const QByteArray title = "COSTREL TAGS 1";

QString upperName(const std::string& s)
{
    return QString::fromStdString(s).toUpper();
}

} // namespace

TagExpression parseTagExpression(const std::string& expression, const std::vector<FieldDef>& fields)
{
    // Upper-casing and dropping every space first makes "upper( city )" and "UPPER(CITY)" alike. 6
    // is the length of "UPPER(" and 7 also counts the closing parenthesis, so "UPPER(CITY)" (11
    // characters) becomes mid(6, 4) = "CITY".
    QString e = QString::fromStdString(expression).toUpper().remove(QLatin1Char(' '));
    TagExpression result;
    if (e.startsWith(QStringLiteral("UPPER(")) && e.endsWith(QLatin1Char(')'))) {
        result.upper = true;
        e = e.mid(6, e.size() - 7);
    }
    // Field names compare without regard to case. If several fields match, the last match wins.
    for (size_t i = 0; i < fields.size(); ++i)
        if (upperName(fields[i].name) == e)
            result.field = static_cast<int>(i);
    const bool memo = result.field >= 0 && (fields[result.field].type == FieldType::Memo ||
                                            fields[result.field].type == FieldType::Binary);
    const bool upperOnText =
        !result.upper || (result.field >= 0 && fields[result.field].type == FieldType::Character);
    // Throws when no field matches, when the field is Memo or Binary, or when UPPER wraps a field
    // that is not Character.
    if (result.field < 0 || memo || !upperOnText)
        throw DbfError(ErrorCode::InvalidDefinition,
                       QStringLiteral("index expression \"%1\"").arg(QString::fromStdString(expression)));
    return result;
}

void validateTags(const std::vector<TagDef>& tags, const std::vector<FieldDef>& fields)
{
    std::set<QString> names;
    for (const TagDef& tag : tags) {
        const QString name = upperName(tag.name);
        // After upper-casing, a name must be 1 to 10 characters of A to Z, digits or underscore.
        // names.insert fails on a second tag with the same upper-cased name.
        bool ok = !name.isEmpty() && name.size() <= 10;
        for (QChar c : name)
            ok = ok &&
                 ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c.isDigit() || c == QLatin1Char('_'));
        if (!ok || !names.insert(name).second)
            throw DbfError(ErrorCode::InvalidDefinition, QStringLiteral("index tag \"%1\"").arg(name));
        // Called only for its throw; the parsed result is discarded.
        parseTagExpression(tag.expression, fields);
    }
}

// Any failure to open becomes TagFileDamaged, and a file over 1 MiB is refused before anything is
// read.
std::vector<TagDef> readTagFile(const QString& path)
{
    FileHandle file;
    try {
        file.open(path, FileHandle::Access::ReadOnly);
    } catch (const DbfError&) {
        throw DbfError(ErrorCode::TagFileDamaged, path);
    }
    const std::int64_t size = file.size();
    if (size > 1024 * 1024)
        throw DbfError(ErrorCode::TagFileDamaged, path);
    QByteArray text(static_cast<qsizetype>(size), Qt::Uninitialized);
    file.readAt(0, text.data(), size);
    const QList<QByteArray> lines = text.split('\n');
    // Lines are trimmed, so CRLF endings and padding are accepted. Blank lines are skipped, and
    // every other line must split into exactly three tab-separated parts ending in A or D.
    if (lines.isEmpty() || lines.first().trimmed() != title)
        throw DbfError(ErrorCode::TagFileDamaged, path);
    std::vector<TagDef> tags;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() != 3 || (parts[2] != "A" && parts[2] != "D"))
            throw DbfError(ErrorCode::TagFileDamaged, path);
        tags.push_back(TagDef{parts[0].toStdString(), parts[1].toStdString(), parts[2] == "D"});
    }
    return tags;
}

QByteArray tagFileText(const std::vector<TagDef>& tags)
{
    // Writes the title and then one line per tag, in the order given, in the layout readTagFile
    // parses.
    QByteArray text = title + '\n';
    for (const TagDef& tag : tags)
        text += QByteArray::fromStdString(tag.name) + '\t' + QByteArray::fromStdString(tag.expression) +
                '\t' + (tag.descending ? "D" : "A") + '\n';
    return text;
}

void writeTagFile(const QString& path, const std::vector<TagDef>& tags)
{
    const QByteArray text = tagFileText(tags);
    // Leftovers of an earlier publish to path are removed first. Any failed step throws
    // WriteFailed with errno's text.
    os::PublishedFile::RemoveAbandoned(path);
    os::PublishedFile file(path);
    if (!file.create() || !file.keepModeOf(path) || !file.write(text.constData(), std::size_t(text.size())) ||
        !file.publish())
        throw DbfError(ErrorCode::WriteFailed,
                       path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
}

std::vector<TagDef> readLegacyIndexTags(const QString& path)
{
    // Header: tags in use at 28 (16 bits), entry length at 26; the tag table starts at 544 with
    // 32-byte entries (header page number, 11-byte name, key format); pages are 512 bytes.
    FileHandle f;
    f.open(path, FileHandle::Access::ReadOnly);
    const std::int64_t size = f.size();
    unsigned char head[48];
    if (f.readSomeAt(0, head, 48) != 48)
        throw DbfError(ErrorCode::TagFileDamaged, path);
    // used is a little-endian 16-bit count, and an entry length of zero means 32. The whole tag
    // table must fit in the file: for example, 3 entries of 32 bytes need 544 + 96 = 640 bytes.
    const int used = head[28] | (head[29] << 8);
    const int entryLength = head[26] ? head[26] : 32;
    if (used > 47 || entryLength < 16 || 544 + std::int64_t(used) * entryLength > size)
        throw DbfError(ErrorCode::TagFileDamaged, path);
    std::vector<TagDef> tags;
    for (int i = 0; i < used; ++i) {
        unsigned char entry[32] = {};
        // At most 32 bytes of each entry are read. A shorter entry leaves the rest of the buffer
        // zero.
        f.readAt(544 + std::int64_t(i) * entryLength, entry, std::min(entryLength, 32));
        TagDef tag;
        // The name is bytes 4 to 14, stopping at a zero byte, with trailing spaces trimmed. Bit
        // 0x08 of byte 15 sets descending.
        for (int k = 4; k < 15 && entry[k] != 0; ++k)
            tag.name += static_cast<char>(entry[k]);
        while (!tag.name.empty() && tag.name.back() == ' ')
            tag.name.pop_back();
        tag.descending = (entry[15] & 0x08) != 0;
        // The page number is a little-endian 32-bit value. The expression is the printable ASCII
        // from byte 24 of that 512-byte page up to the first other byte, at most 221 characters. A
        // page that cannot be read leaves the expression empty instead of throwing.
        const std::uint32_t page =
            entry[0] | (entry[1] << 8) | (entry[2] << 16) | (std::uint32_t(entry[3]) << 24);
        unsigned char tagHead[24 + 221] = {};
        if (page > 0 && std::int64_t(page) * 512 + 24 < size &&
            f.readSomeAt(std::int64_t(page) * 512, tagHead, sizeof tagHead) > 24) {
            for (size_t k = 24; k < sizeof tagHead && tagHead[k] >= ' ' && tagHead[k] < 0x7F; ++k)
                tag.expression += static_cast<char>(tagHead[k]);
        }
        tags.push_back(std::move(tag));
    }
    return tags;
}

} // namespace costrel::dbf
