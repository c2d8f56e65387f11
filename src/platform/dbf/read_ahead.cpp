/*
 * Warms the system's cache for table files so that later reads on the window's thread do not wait
 * on the disk. readAheadInBackground only advises the kernel from the background reads lane, while
 * readHeadersAside and readRecordsAside read bytes on another thread and return once done, calling
 * `between` meanwhile. readRecordsAside turns record numbers into file spans through
 * Table::recordOnDisk and hands them to readPieces. The bytes read are never used, and a file that
 * cannot be opened is skipped.
 */
#include "platform/dbf/read_ahead.h"

#include "platform/dbf/table_impl.h"
#include "platform/dbf/table_paths.h"
#include "platform/os/background_tasks.h"
#include "platform/os/found_file.h"
#include "platform/os/work_aside.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace costrel::dbf {

void readAheadInBackground(const QString& folder, const QStringList& tables)
{
    // Resolved here on the calling thread; the lambda captures its own copy of the list by value.
    QStringList paths;
    for (const QString& table : tables)
        paths << resolveTablePath(folder, table);
    os::runInBackground(
        [paths] {
            for (const QString& path : paths) {
                // Its orders and live records are kept beside it: the start reads only what it shows.
                if (hasMatchingSideOrders(path))
                    continue;
                const int fd = os::OpenFoundFile(path, O_RDONLY);
                if (fd < 0)
                    continue;
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
                ::close(fd);
            }
        },
        os::BackgroundLane::Reads);
}

void readHeadersAside(const QStringList& folders, const std::function<void()>& between)
{
    // A header with its field list, or a tag file's header with its list of tags, fits in this.
    constexpr std::size_t headerBytes = 8192;
    os::runAside(
        [&folders] {
            // One buffer serves every file; its bytes are never looked at, since only the read
            // itself matters.
            char buffer[headerBytes];
            for (const QString& folder : folders) {
                if (folder.isEmpty())
                    continue;
                for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
                    const int fd = os::OpenFoundFile(QDir(folder).filePath(name), O_RDONLY);
                    if (fd < 0)
                        continue;
                    (void)!::pread(fd, buffer, sizeof buffer, 0);
                    ::close(fd);
                }
            }
        },
        between);
}

void readPieces(const QString& path, const std::vector<Table::FileSpan>& pieces)
{
    const int fd = os::OpenFoundFile(path, O_RDONLY);
    if (fd < 0)
        return;
    std::vector<char> buffer;
    for (const Table::FileSpan& piece : pieces) {
        // The buffer is reused across pieces, and its contents are thrown away after each read.
        buffer.resize(static_cast<size_t>(piece.length));
        (void)!::pread(fd, buffer.data(), buffer.size(), piece.offset);
    }
    ::close(fd);
}

void readRecordsAside(const Table& table, const std::vector<int>& recnos,
                      const std::function<void()>& between)
{
    std::vector<Table::FileSpan> onDisk;
    for (const int recno : recnos)
        if (const std::optional<Table::FileSpan> span = table.recordOnDisk(recno))
            onDisk.push_back(*span);
    // No wanted record waits on the disk, so nothing is run aside.
    if (onDisk.empty())
        return;
    const QString path = table.filePath();
    // The reference captures hold because this call returns only once the pieces are read.
    os::runAside([&] { readPieces(path, onDisk); }, between);
}

} // namespace costrel::dbf
