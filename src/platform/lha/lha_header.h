#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace costrel::lha {

// One entry of an archive as its header describes it.
struct LhaEntry {
    QString name;       // folder part (if any) joined with "/", then the file name
    QByteArray rawName; // the name's bytes as stored (folder bytes, 0xFF, name bytes)
    QByteArray method;  // e.g. "-lh5-"
    int level = 0;      // header level 0, 1 or 2
    std::uint64_t compressedSize = 0;
    std::uint64_t originalSize = 0;
    std::uint16_t crc = 0;
    QDateTime modified;
    std::uint64_t dataOffset = 0; // where the entry's data starts in the archive
    bool directoryAttribute = false;
    int unixMode = -1; // the Unix mode extension, -1 when absent
};

// Reads every header of the archive bytes (levels 0, 1 and 2), in order, up to the end marker or
// the end of the data. Throws LhaError when a header is damaged or an entry's data runs past the end.
std::vector<LhaEntry> ParseHeaders(const std::uint8_t* data, std::size_t size);

// What the writer stores for one entry.
struct EntryHeader {
    QByteArray name;   // stored as it is
    QByteArray method; // "-lh0-" or "-lh5-"
    std::uint32_t compressedSize = 0;
    std::uint32_t originalSize = 0;
    std::uint16_t crc = 0;
    std::int64_t unixTime = 0;
};

// A level 2 header with the header check and the file name extensions.
QByteArray BuildLevel2Header(const EntryHeader& entry);

} // namespace costrel::lha
