/*
 * Reads a table's records straight from its file without opening a Table and hands them to a
 * visitor in blocks of about 256 KiB. The file is stamped before it is opened, and the open
 * descriptor is then checked against the stamp's inode and device, so the returned stamp describes
 * the bytes that were read.
 */
#include "platform/dbf/unlocked_read.h"

#include "platform/dbf/dbf_error.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace costrel::dbf {

UnlockedRead readRecordsUnlocked(const QString& path, const UnlockedBlockVisitor& visit)
{
    UnlockedRead read;
    read.stamp = fileStamp(path);
    FileHandle file;
    file.open(path, FileHandle::Access::ReadOnly);
    // The stamp must be the opened file's: a rename between the two would make it another's.
    struct stat opened;
    if (::fstat(file.descriptor(), &opened) != 0 || opened.st_ino != read.stamp.inode ||
        opened.st_dev != read.stamp.device)
        throw DbfError(ErrorCode::ReadFailed, path + QStringLiteral(": replaced while it was opened"));
    read.header = readTableHeader(file);
    const int length = read.header.recordLength;
    // The number of records read is the smaller of the header's count and the whole records that
    // the stamped size holds past the header. For example, a size of 1000, a header of 200 and a
    // length of 100 give 8, so only 8 are read even if the header says 10. A length of 0 is
    // divided as 1.
    const std::int64_t stored = (read.stamp.size - read.header.headerLength) / std::max(length, 1);
    read.records =
        static_cast<int>(std::min<std::int64_t>(read.header.recordCount, std::max<std::int64_t>(stored, 0)));
    constexpr int blockBytes = 256 * 1024;
    // For a length of 100 this is 2621 records per block. A record longer than 256 KiB still gets
    // a block of one.
    const int perBlock = std::max(1, blockBytes / std::max(length, 1));
    std::vector<char> block;
    // first is the 1-based number of the block's first record. The last block may be short, so
    // count is what remains.
    for (int first = 1; first <= read.records; first += perBlock) {
        const int count = std::min(perBlock, read.records - first + 1);
        block.resize(static_cast<size_t>(count) * length);
        file.readAt(read.header.headerLength + std::int64_t(first - 1) * length, block.data(),
                    std::int64_t(count) * length);
        visit(read.header, first, count, block.data());
    }
    return read;
}

} // namespace costrel::dbf
