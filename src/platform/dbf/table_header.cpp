/*
 * Reads, builds and updates the 32-byte header and the field descriptors of dBASE-style table
 * files, and checks field definitions. readTableHeader parses the fixed header, then walks 32-byte
 * descriptors up to the 0x0D terminator. It rejects anything inconsistent with NotATable or
 * HeaderDamaged and records each field's byte offset within the record. buildTableHeader produces
 * a whole new header and does not check its fields itself; validateFields does that.
 * writeHeaderCounts later rewrites only the date, record count and change counter in place.
 */
#include "platform/dbf/table_header.h"

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/file_handle.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace costrel::dbf {

namespace {

// Each field descriptor after the fixed header takes 32 bytes.
constexpr int descriptorLength = 32;

// Least significant byte first; the top byte is widened to uint32 before shifting so it cannot
// shift into an int's sign bit. Bytes 01 02 00 00 give 0x0201 = 513.
std::uint32_t readLe32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// The inverse of readLe32: byte i holds bits 8*i to 8*i+7.
void writeLe32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Stored as years since 1900, month, day. An invalid date is written as 1980-01-01, and the year
// is clamped to 0..255, so 2200 is stored as 255 and reads back as 2155.
void writeDate(unsigned char* p, const QDate& date)
{
    QDate d = date.isValid() ? date : QDate(1980, 1, 1);
    p[0] = static_cast<unsigned char>(std::clamp(d.year() - 1900, 0, 255));
    p[1] = static_cast<unsigned char>(d.month());
    p[2] = static_cast<unsigned char>(d.day());
}

} // namespace

bool knownTableVersion(unsigned char v)
{
    switch (v) {
    case 0x03: // dBASE III/IV without memo
    case 0x04: // dBASE IV/7
    case 0x05:
    case 0x83: // dBASE III with memo
    case 0x84: // dBASE IV with memo, as some libraries write it
    case 0x8B: // dBASE IV with memo
    case 0x8E: // dBASE IV with SQL table
    case 0x30: // FoxPro family, read for its plain fields
    case 0xF5:
        return true;
    default:
        return false;
    }
}

bool isMemoType(FieldType type)
{
    return type == FieldType::Memo || type == FieldType::Binary;
}

// True when any field is Memo or Binary, as decided by isMemoType.
bool TableHeader::hasMemo() const
{
    for (const auto& f : fields)
        if (isMemoType(f.type))
            return true;
    return false;
}

TableHeader readTableHeader(const FileHandle& file)
{
    const std::int64_t fileSize = file.size();
    unsigned char head[32];
    // Needs at least the fixed header plus a terminator byte; a short read is also treated as not
    // a table.
    if (fileSize < 32 + 1 || file.readSomeAt(0, head, 32) != 32)
        throw DbfError(ErrorCode::NotATable, file.path());
    if (!knownTableVersion(head[0]))
        throw DbfError(ErrorCode::NotATable, file.path());
    TableHeader h;
    h.version = head[0];
    // The date bytes are not checked; out-of-range values give an invalid QDate rather than an
    // error.
    h.lastUpdate = QDate(1900 + head[1], head[2], head[3]);
    h.recordCount = readLe32(head + header::countOffset);
    h.headerLength = head[8] | (head[9] << 8);
    h.recordLength = head[10] | (head[11] << 8);
    h.changeCounter = readLe32(head + header::counterOffset);
    h.languageDriver = head[header::languageDriverOffset];
    // The header must hold at least one descriptor plus the terminator (65 bytes) and fit in the
    // file. A record needs the deletion flag plus at least one data byte.
    if (h.headerLength < 32 + descriptorLength + 1 || h.headerLength > fileSize || h.recordLength < 2)
        throw DbfError(ErrorCode::HeaderDamaged, file.path());

    // Covers everything between the fixed header and headerLength: the descriptors and the
    // terminator.
    std::vector<unsigned char> desc(static_cast<size_t>(h.headerLength - 32));
    file.readAt(32, desc.data(), static_cast<std::int64_t>(desc.size()));
    // Starts at 1 because byte 0 of every record is the deletion flag.
    int offset = 1;
    std::set<std::string> names;
    size_t pos = 0;
    // Stops at the 0x0D terminator or when fewer than 32 bytes remain, so a missing terminator
    // ends the loop without reading past desc.
    for (; pos + descriptorLength <= desc.size() && desc[pos] != 0x0D; pos += descriptorLength) {
        const unsigned char* d = desc.data() + pos;
        FieldDef f;
        size_t nameLength = 0;
        // A name fills up to 11 bytes and ends at the first NUL if it is shorter.
        while (nameLength < 11 && d[nameLength] != 0)
            ++nameLength;
        f.name.assign(reinterpret_cast<const char*>(d), nameLength);
        // Spaces, control bytes and bytes from 0x7F up are rejected. Duplicates are compared
        // case-sensitively here, while fieldIndex folds case, so "Ab" and "AB" both pass and
        // lookups find only the first.
        for (char c : f.name)
            if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F)
                throw DbfError(ErrorCode::HeaderDamaged, file.path() + QStringLiteral(": field name"));
        if (f.name.empty() || !names.insert(f.name).second)
            throw DbfError(ErrorCode::HeaderDamaged, file.path() + QStringLiteral(": field name"));
        f.width = d[16];
        f.decimals = d[17];
        switch (d[11]) {
        case 'C':
            f.type = FieldType::Character;
            // The stored decimals byte is ignored for character fields.
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            f.type = FieldType::Numeric;
            // Nonzero decimals must be less than the width; for example, width 5 with decimals 5
            // is rejected.
            if (f.width > 32 || (f.decimals != 0 && f.decimals >= f.width))
                throw DbfError(ErrorCode::HeaderDamaged, file.path() + QStringLiteral(": numeric width"));
            break;
        case 'L':
            f.type = FieldType::Logical;
            break;
        case 'D':
            f.type = FieldType::Date;
            if (f.width != 8)
                throw DbfError(ErrorCode::HeaderDamaged, file.path() + QStringLiteral(": date width"));
            break;
        case 'M':
            f.type = FieldType::Memo;
            break;
        case 'B':
            f.type = FieldType::Binary;
            break;
        default:
            // An unknown type is reported as NotATable rather than HeaderDamaged, as is a memo or
            // binary width other than 10.
            throw DbfError(ErrorCode::NotATable,
                           file.path() + QStringLiteral(": field type %1").arg(QChar(d[11])));
        }
        if (isMemoType(f.type) && f.width != 10)
            throw DbfError(ErrorCode::NotATable, file.path() + QStringLiteral(": memo width"));
        if (f.width < 1)
            throw DbfError(ErrorCode::HeaderDamaged, file.path() + QStringLiteral(": field width"));
        // For example, widths 10 and 8 give offsets 1 and 11, and offset ends at 19, so
        // recordLength must be at least 19.
        h.offsets.push_back(offset);
        offset += f.width;
        h.fields.push_back(std::move(f));
    }
    if (h.fields.empty())
        throw DbfError(ErrorCode::HeaderDamaged, file.path() + QStringLiteral(": no fields"));
    // Only a record shorter than its fields is rejected; extra trailing bytes are accepted.
    if (offset > h.recordLength)
        throw DbfError(ErrorCode::HeaderDamaged, file.path() + QStringLiteral(": record length"));
    return h;
}

QByteArray buildTableHeader(const std::vector<FieldDef>& fields, std::uint32_t count, const QDate& date,
                            std::uint32_t counter)
{
    // For example, three fields give 32 + 96 + 1 = 129 bytes.
    const int headerLength = 32 + descriptorLength * static_cast<int>(fields.size()) + 1;
    int recordLength = 1;
    bool memo = false;
    for (const auto& f : fields) {
        recordLength += f.width;
        memo = memo || isMemoType(f.type);
    }
    QByteArray out(headerLength, '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    p[0] = memo ? header::versionWithMemo : header::versionPlain;
    writeDate(p + header::dateOffset, date);
    writeLe32(p + header::countOffset, count);
    p[8] = static_cast<unsigned char>(headerLength & 0xFF);
    p[9] = static_cast<unsigned char>(headerLength >> 8);
    p[10] = static_cast<unsigned char>(recordLength & 0xFF);
    p[11] = static_cast<unsigned char>(recordLength >> 8);
    writeLe32(p + header::counterOffset, counter);
    p[header::languageDriverOffset] = header::languageDriverCp1252;
    unsigned char* d = p + 32;
    for (const auto& f : fields) {
        // Copies at most 10 name bytes. The rest of the descriptor stays zero from the fill, so
        // byte 10 always ends the name.
        std::memcpy(d, f.name.data(), std::min<size_t>(f.name.size(), 10));
        d[11] = static_cast<unsigned char>(f.type);
        d[16] = static_cast<unsigned char>(f.width);
        d[17] = static_cast<unsigned char>(f.decimals);
        d += descriptorLength;
    }
    *d = 0x0D;
    return out;
}

void writeHeaderCounts(FileHandle& file, std::uint32_t count, const QDate& date, std::uint32_t counter)
{
    // The date (bytes 1-3) and count (4-7) are adjacent, so one 7-byte write covers both. The
    // counter at 16 needs its own write, and lengths and descriptors stay untouched.
    unsigned char head[7];
    writeDate(head, date);
    writeLe32(head + 3, count);
    file.writeAt(header::dateOffset, head, 7);
    unsigned char c[4];
    writeLe32(c, counter);
    file.writeAt(header::counterOffset, c, 4);
}

void validateFields(const std::vector<FieldDef>& fields)
{
    // The count is limited to 1 to 255 fields.
    if (fields.empty() || fields.size() > 255)
        throw DbfError(ErrorCode::InvalidDefinition, QStringLiteral("a table needs 1 to 255 fields"));
    std::set<std::string> names;
    int recordLength = 1;
    for (const auto& f : fields) {
        const QString name = QString::fromStdString(f.name);
        // A name has 1 to 10 characters from A-Z, 0-9 and underscore, and does not start with a
        // digit. Lowercase letters are rejected.
        bool nameOk = !f.name.empty() && f.name.size() <= 10 && !(f.name[0] >= '0' && f.name[0] <= '9');
        for (char c : f.name)
            nameOk = nameOk && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
        if (!nameOk)
            throw DbfError(ErrorCode::InvalidDefinition, QStringLiteral("field name \"%1\"").arg(name));
        if (!names.insert(f.name).second)
            throw DbfError(ErrorCode::InvalidDefinition, QStringLiteral("field %1 twice").arg(name));
        bool ok = true;
        switch (f.type) {
        case FieldType::Character:
            ok = f.width >= 1 && f.width <= 254 && f.decimals == 0;
            break;
        case FieldType::Numeric:
            // The width is capped at 20, below the reader's 32. Nonzero decimals leave at least
            // two other characters; for example, width 5 allows up to 3 decimals.
            ok = f.width >= 1 && f.width <= 20 && f.decimals >= 0 &&
                 (f.decimals == 0 || f.decimals <= f.width - 2);
            break;
        case FieldType::Logical:
            ok = f.width == 1 && f.decimals == 0;
            break;
        case FieldType::Date:
            ok = f.width == 8 && f.decimals == 0;
            break;
        case FieldType::Memo:
        case FieldType::Binary:
            ok = f.width == 10 && f.decimals == 0;
            break;
        default:
            ok = false;
        }
        if (!ok)
            throw DbfError(ErrorCode::InvalidDefinition, QStringLiteral("width of field %1").arg(name));
        recordLength += f.width;
    }
    // The total includes the deletion flag and must fit the header's 16-bit record length.
    if (recordLength > 65535)
        throw DbfError(ErrorCode::InvalidDefinition, QStringLiteral("record too long"));
}

int fieldIndex(const TableHeader& header, std::string_view name)
{
    const auto& fs = header.fields;
    // A linear scan that returns the first field whose name matches.
    for (size_t i = 0; i < fs.size(); ++i) {
        const std::string& n = fs[i].name;
        // Field names are ASCII: folded inline, as the locale's toupper per character cost more than
        // the rest of a pass that looks fields up by name for every record.
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                // Subtracting 32 maps 'a'..'z' onto 'A'..'Z'; all other bytes are compared as they
                // are.
                return (a >= 'a' && a <= 'z' ? a - 32 : a) == (b >= 'a' && b <= 'z' ? b - 32 : b);
            }))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace costrel::dbf
