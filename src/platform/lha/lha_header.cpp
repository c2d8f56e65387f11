/*
 * Reads the entries of an LHA archive held in memory, and writes the level-2 header of a new
 * entry. ParseHeaders walks the archive one header at a time until it meets a zero byte or the end
 * of the data, and rejects any header whose size, checksum or CRC does not hold. Levels 0 and 1
 * are read from fixed offsets with the name inline, and level 2 from fixed offsets followed by
 * extension headers. readExtensions walks those extensions, which may replace the name or add a
 * folder, attribute, mode or time. Each entry's data starts right after its header, and the next
 * header starts after that data. BuildLevel2Header lays out the same 26-byte fixed part and
 * extension chain that the level-2 reader expects.
 */
#include "platform/lha/lha_header.h"

#include "platform/lha/crc16.h"
#include "platform/lha/lha_error.h"

#include <QStringDecoder>
#include <QTimeZone>

namespace costrel::lha {

namespace {

// Little-endian, as every multi-byte header field is.
std::uint16_t u16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32(const std::uint8_t* p)
{
    // The top byte is widened before its shift, so that values of 128 and over do not shift into
    // the sign bit of an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

[[noreturn]] void damaged(std::size_t offset, const char* what)
{
    throw LhaError(
        QStringLiteral("Damaged archive header at offset %1 (%2)").arg(offset).arg(QLatin1String(what)));
}

// Packed DOS time: the year since 1980 is in bits 25 and up, the month in 21-24, the day in 16-20,
// the hour in 11-15, the minute in 5-10, and halved seconds in 0-4, so 5 there gives 10 seconds.
QDateTime fromDos(std::uint32_t v)
{
    const QDate date(1980 + int(v >> 25), int((v >> 21) & 15), int((v >> 16) & 31));
    const QTime time(int((v >> 11) & 31), int((v >> 5) & 63), int(v & 31) * 2);
    return QDateTime(date, time);
}

// A name is tried as UTF-8 first; any byte sequence that is not valid UTF-8 is read as Latin-1, so
// every name decodes to some text.
QString decodeName(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The extension headers of levels 1 and 2: each gives its type, data, and the size of the next.
void readExtensions(const std::uint8_t* data, std::size_t size, std::size_t at, std::size_t firstSize,
                    std::size_t limit, LhaEntry& e, QByteArray& folder, QByteArray& name, std::size_t& used,
                    std::size_t headerStart, bool level2)
{
    // Each extension's size counts its type byte, its body and the two-byte size of the next
    // extension at its end, hence bodySize = next - 3 and a size under 3 is refused. A next size
    // of zero ends the chain, and used sums the sizes walked.
    std::size_t next = firstSize;
    used = 0;
    while (next != 0) {
        if (next < 3 || at + next > limit || at + next > size)
            damaged(at, "extension header");
        const std::uint8_t* h = data + at;
        const std::uint8_t type = h[0];
        const std::uint8_t* body = h + 1;
        const std::size_t bodySize = next - 3;
        switch (type) {
        case 0x00:
            if (level2 && bodySize >= 2) {
                // Header check: the CRC-16 of the whole header with this field read as zero.
                const std::uint16_t stored = u16(body);
                // The copy spans headerStart to limit, which is the whole level-2 header, and the
                // check field is zeroed before the CRC, the same way BuildLevel2Header computes
                // it.
                QByteArray copy(reinterpret_cast<const char*>(data + headerStart), int(limit - headerStart));
                const std::size_t field = (body - data) - headerStart;
                copy[int(field)] = 0;
                copy[int(field) + 1] = 0;
                if (Crc16(reinterpret_cast<const std::uint8_t*>(copy.constData()), copy.size()) != stored)
                    damaged(headerStart, "header check");
            }
            break;
        case 0x01:
            name = QByteArray(reinterpret_cast<const char*>(body), int(bodySize));
            break;
        case 0x02:
            // Folder parts are separated by 0xFF bytes; ParseHeaders turns these into slashes for
            // the shown name.
            folder = QByteArray(reinterpret_cast<const char*>(body), int(bodySize));
            break;
        case 0x40:
            if (bodySize >= 2)
                e.directoryAttribute = (u16(body) & 0x10) != 0;
            break;
        case 0x50:
            if (bodySize >= 2)
                e.unixMode = u16(body);
            break;
        case 0x54:
            if (bodySize >= 4)
                e.modified = QDateTime::fromSecsSinceEpoch(u32(body), QTimeZone::utc()).toLocalTime();
            break;
        default:
            break;
        }
        used += next;
        at += next;
        next = u16(h + next - 2);
    }
}

} // namespace

std::vector<LhaEntry> ParseHeaders(const std::uint8_t* data, std::size_t size)
{
    std::vector<LhaEntry> entries;
    std::size_t at = 0;
    // A zero byte where a header would start marks the end of the archive, and running out of
    // bytes also ends the list.
    while (at < size && data[at] != 0) {
        if (size - at < 22)
            damaged(at, "short header");
        const std::uint8_t* h = data + at;
        LhaEntry e;
        e.level = h[20];
        e.method = QByteArray(reinterpret_cast<const char*>(h + 2), 5);
        e.originalSize = u32(h + 11);
        QByteArray name, folder;
        std::size_t dataStart = 0;
        if (e.level == 0 || e.level == 1) {
            // Levels 0 and 1 store the header size less two in the first byte and an 8-bit sum of
            // bytes 2 onward in the second. The minimum of 24 is the 22 fixed bytes plus the
            // two-byte CRC after an empty name.
            const std::size_t base = std::size_t(h[0]) + 2;
            if (base < 24 || at + base > size)
                damaged(at, "header size");
            unsigned sum = 0;
            for (std::size_t i = 2; i < base; ++i)
                sum += h[i];
            if ((sum & 0xFF) != h[1])
                damaged(at, "header checksum");
            const std::size_t nameLen = h[21];
            if (22 + nameLen + 2 > base)
                damaged(at, "name length");
            name = QByteArray(reinterpret_cast<const char*>(h + 22), int(nameLen));
            e.crc = u16(h + 22 + nameLen);
            e.modified = fromDos(u32(h + 15));
            e.directoryAttribute = (h[19] & 0x10) != 0;
            const std::uint64_t stored = u32(h + 7);
            if (e.level == 0) {
                e.compressedSize = stored;
                dataStart = at + base;
            } else {
                // Level 1 also needs the OS byte and the first extension's two-byte size, which
                // sits in the last two bytes of the base header.
                if (22 + nameLen + 5 > base)
                    damaged(at, "header size");
                std::size_t used = 0;
                readExtensions(data, size, at + base, u16(h + base - 2), size, e, folder, name, used, at,
                               false);
                if (used > stored)
                    damaged(at, "extension size");
                // In level 1 the stored size counts the extension headers after the base header,
                // so their size is taken off and the data starts after them.
                e.compressedSize = stored - used;
                dataStart = at + base + used;
            }
        } else if (e.level == 2) {
            // Level 2 stores the whole header size, extensions included; the fixed part is 26
            // bytes, with the first extension's size at offset 24.
            const std::size_t total = u16(h);
            if (total < 26 || at + total > size)
                damaged(at, "header size");
            e.compressedSize = u32(h + 7);
            e.modified = QDateTime::fromSecsSinceEpoch(u32(h + 15), QTimeZone::utc()).toLocalTime();
            e.crc = u16(h + 21);
            std::size_t used = 0;
            readExtensions(data, size, at + 26, u16(h + 24), at + total, e, folder, name, used, at, true);
            dataStart = at + total;
        } else {
            damaged(at, "header level");
        }
        // Each branch has bounded its header by size, so dataStart never exceeds size and this
        // subtraction cannot wrap.
        if (e.compressedSize > size - dataStart)
            throw LhaError(QStringLiteral("The archive is truncated: entry %1 needs %2 bytes, %3 are left")
                               .arg(decodeName(name))
                               .arg(e.compressedSize)
                               .arg(size - dataStart));
        // rawName keeps the archive's 0xFF between folder and name, while e.name uses slashes:
        // folder bytes a, 0xFF, b with name c give a/b/c.
        e.rawName = folder.isEmpty() ? name : folder + char(0xFF) + name;
        QByteArray shown = folder;
        shown.replace(char(0xFF), '/');
        e.name = decodeName(shown.isEmpty() ? name : shown + '/' + name);
        e.dataOffset = dataStart;
        entries.push_back(e);
        at = dataStart + e.compressedSize;
    }
    return entries;
}

QByteArray BuildLevel2Header(const EntryHeader& entry)
{
    QByteArray h;
    auto put16 = [&h](unsigned v) {
        h.append(char(v & 0xFF));
        h.append(char((v >> 8) & 0xFF));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(0); // total size, filled in below
    h.append(entry.method.left(5).leftJustified(5, '-'));
    put32(entry.compressedSize);
    put32(entry.originalSize);
    put32(static_cast<std::uint32_t>(entry.unixTime));
    h.append(char(0x20)); // archive attribute
    h.append(char(2));    // level
    put16(entry.crc);
    h.append('U');
    // The check extension is 5 bytes: its type byte, two CRC bytes and the next extension's size,
    // which is 3 plus the name length for the name extension.
    put16(5); // the header check comes first
    h.append(char(0x00));
    const int checkAt = h.size();
    put16(0);
    put16(3 + entry.name.size());
    h.append(char(0x01));
    h.append(entry.name);
    // A zero next-size ends the extension chain.
    put16(0);
    // A total whose low byte is zero would read as the end marker to some readers.
    if ((h.size() & 0xFF) == 0)
        h.append(char(0));
    // The total counts any padding byte. A 222-byte name gives 26 + 5 + 3 + 222 = 256 bytes, so
    // the header is padded to 257, and the reader skips the extra byte because the data starts at
    // the total.
    h[0] = char(h.size() & 0xFF);
    h[1] = char((h.size() >> 8) & 0xFF);
    // The CRC is taken while the check field still holds zero and after the size bytes are final,
    // matching the check in readExtensions.
    const std::uint16_t check = Crc16(reinterpret_cast<const std::uint8_t*>(h.constData()), h.size());
    h[checkAt] = char(check & 0xFF);
    h[checkAt + 1] = char(check >> 8);
    return h;
}

} // namespace costrel::lha
