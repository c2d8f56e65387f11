// A table whose file holds fewer whole records than its header counts: found, and shortened to its
// file only when the user has agreed to lose the records cut off.

#include "platform/dbf/table.h"
#include "platform/dbf/table_impl.h"
#include "platform/dbf/table_paths.h"

#include <QFileInfo>

namespace costrel::dbf {

namespace {

RecordShortfall shortfallOf(const FileHandle& file, const TableHeader& header)
{
    RecordShortfall found;
    found.headerCount = header.recordCount;
    found.inFile = std::max<std::int64_t>((file.size() - header.headerLength) / header.recordLength, 0);
    return found;
}

} // namespace

std::optional<RecordShortfall> findRecordShortfall(const QString& folder, const QString& name)
{
    const QString path = resolveTablePath(folder, name);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    try {
        FileHandle file;
        file.open(path, FileHandle::Access::ReadOnly);
        const RecordShortfall found = shortfallOf(file, readTableHeader(file));
        if (found.inFile < found.headerCount)
            return found;
    } catch (const DbfError&) {
        // Not readable as a table at all: another failure, which its open reports.
    }
    return std::nullopt;
}

RecordShortfall shortenToFile(const QString& folder, const QString& name)
{
    const QString path = resolveTablePath(folder, name);
    FileHandle file;
    file.open(path, FileHandle::Access::ReadWrite);
    if (!file.lock(locks::open, 1, true, false))
        throw DbfError(ErrorCode::TableBusy, path);
    TableHeader header = readTableHeader(file);
    const RecordShortfall found = shortfallOf(file, header);
    if (found.inFile >= found.headerCount)
        return found;
    // The count first: should the rest fail, the header already agrees with the whole records.
    writeHeaderCounts(file, static_cast<std::uint32_t>(found.inFile), header.lastUpdate,
                      header.changeCounter + 1);
    const std::int64_t end = header.headerLength + found.inFile * header.recordLength;
    const char eof = static_cast<char>(header::endOfFile);
    file.writeAt(end, &eof, 1); // over the first bytes of a record cut part way, if any
    if (file.size() > end + 1)
        file.truncate(end + 1);
    file.sync();
    return found;
}

} // namespace costrel::dbf
