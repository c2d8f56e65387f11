#include "platform/dbf/folder_snapshot.h"

#include "platform/dbf/file_handle.h"
#include "platform/dbf/table_header.h"
#include "platform/dbf/table_impl.h"
#include "platform/dbf/table_paths.h"
#include "platform/os/file_writes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace costrel::dbf {

struct FolderSnapshot::File {
    QString name;
    QDateTime modified;
    FileHandle handle;
    std::uint64_t length = 0; // bytes taken from the file
    QByteArray head;          // put in place of the file's first bytes
    bool endMarker = false;   // an end-of-file marker follows the taken bytes
    File* memo = nullptr;     // a table's memo file
    File* table = nullptr;    // a memo file's table
    bool frozen = false;      // taken whole by freeze()
    int copy = -1;            // the copy of the table's bytes made by freeze(), until release()
    bool inPlace = false;     // no room for a copy: read in place under its locks until release()
    bool watched = false;     // taken in place under no lock by takeInPlace(), until release()
    struct stat taken {};     // the file's state then
    bool released = false;    // read into the archive and let go
    bool vanished = false;    // gone since the listing
    QString cut;              // a table whose file is shorter than its header says: why it is left out

    ~File()
    {
        if (copy >= 0)
            ::close(copy);
    }
};

namespace {

constexpr int tableHeadBytes = 32; // record count, date and change counter lie in here
constexpr int memoHeadBytes = 512; // the next free block and the block size

std::uint32_t le32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

bool isTableName(const QString& name)
{
    return QFileInfo(name).suffix().compare(QStringLiteral("dbf"), Qt::CaseInsensitive) == 0;
}

QByteArray readHead(const FileHandle& f, std::int64_t n)
{
    QByteArray head(static_cast<qsizetype>(std::min(n, f.size())), '\0');
    f.readAt(0, head.data(), head.size());
    return head;
}

QString systemReason(const QString& what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// A file without a name in a folder, gone when closed: nothing is left behind however the backup
// ends. -1 when none can be made there.
int openUnnamedFile(const QString& folder)
{
    if (folder.isEmpty())
        return -1;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    QByteArray name = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".costrel-XXXXXX")));
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.constData());
    return named;
}

// A copy that ran out of room where it was made (a full disk, a quota, a file size limit).
struct NoRoom {
    QString reason;
};

bool isNoRoom(int error)
{
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

// Copies the first n bytes of from into the file to, in the kernel where it can, calling step between
// blocks.
void copyBytes(const FileHandle& from, int to, std::int64_t n, const std::function<void()>& step)
{
    constexpr std::int64_t stepBytes = std::int64_t(2) << 20;
    loff_t in = 0, out = 0;
    while (in < n) {
        const ssize_t k = ::copy_file_range(from.descriptor(), &in, to, &out,
                                            static_cast<size_t>(std::min(n - in, stepBytes)), 0);
        if (k > 0) {
            if (step)
                step();
            continue;
        }
        if (k == 0)
            throw DbfError(ErrorCode::ReadFailed,
                           from.path() + QStringLiteral(": the file is shorter than its header says"));
        if (errno == EINTR)
            continue;
        if (isNoRoom(errno))
            throw NoRoom{systemReason(from.path())};
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            throw DbfError(ErrorCode::WriteFailed, systemReason(from.path()));
        // Not between these file systems: through a buffer.
        std::vector<char> block(static_cast<std::size_t>(stepBytes));
        while (in < n) {
            const auto m =
                static_cast<std::int64_t>(std::min<std::int64_t>(n - in, std::int64_t(block.size())));
            from.readAt(in, block.data(), m);
            if (!os::WriteAll(to, block.data(), static_cast<std::size_t>(m), out)) {
                if (isNoRoom(errno))
                    throw NoRoom{systemReason(from.path())};
                throw DbfError(ErrorCode::WriteFailed, systemReason(from.path()));
            }
            in += m;
            out += m;
            if (step)
                step();
        }
    }
}

// The records' end of a table from its first bytes; 0 when they are not a table this engine writes.
std::uint64_t recordsEnd(const QByteArray& head, std::uint64_t size)
{
    if (head.size() < tableHeadBytes)
        return 0;
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    const std::uint64_t headerLength = h[8] | (h[9] << 8);
    const std::uint64_t recordLength = h[10] | (h[11] << 8);
    const std::uint64_t end = headerLength + std::uint64_t(le32(h + 4)) * recordLength;
    if (headerLength < std::uint64_t(tableHeadBytes) || recordLength == 0 || end > size)
        return 0;
    return end;
}

// Why a table's file that holds fewer records than its sound header counts is left out, else empty.
QString shortfallOf(const QByteArray& head, std::uint64_t size)
{
    if (head.size() < tableHeadBytes)
        return {};
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    const std::uint64_t headerLength = h[8] | (h[9] << 8);
    const std::uint64_t recordLength = h[10] | (h[11] << 8);
    const std::uint64_t count = le32(h + 4);
    if (!knownTableVersion(h[0]) || headerLength <= std::uint64_t(tableHeadBytes) || recordLength == 0 ||
        size < headerLength || headerLength + count * recordLength <= size)
        return {};
    return QStringLiteral("the file is shorter than its header says (%1 records; the file holds %2)")
        .arg(count)
        .arg((size - headerLength) / recordLength);
}

void readCopy(int copy, const QString& name, std::uint64_t offset, std::uint8_t* data, std::size_t n)
{
    while (n > 0) {
        const ssize_t k = ::pread(copy, data, n, static_cast<off_t>(offset));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            throw DbfError(ErrorCode::ReadFailed,
                           k < 0 ? systemReason(QStringLiteral("the copy of ") + name)
                                 : QStringLiteral("the copy of %1 ends early").arg(name));
        data += k;
        n -= static_cast<std::size_t>(k);
        offset += static_cast<std::uint64_t>(k);
    }
}

} // namespace

namespace {

// Opens a file of the snapshot; false when it vanished since the listing.
bool openListed(FileHandle& handle, const QString& path)
{
    try {
        handle.open(path, FileHandle::Access::ReadOnly);
        return true;
    } catch (const DbfError& error) {
        if (error.code() == ErrorCode::TableNotFound)
            return false;
        throw;
    }
}

} // namespace

void FolderSnapshot::openTogether(File& table, File* memo, const std::function<void()>& waiting)
{
    const QString path = QDir(folder_).filePath(table.name);
    for (;;) {
        if (!openListed(table.handle, path)) {
            table.vanished = true;
            break;
        }
        // Shared, as every user of the table holds it; a pack or sort holds it alone while it runs.
        while (!table.handle.lock(locks::open, 1, false, false)) {
            if (waiting)
                waiting();
            ::usleep(20000);
        }
        if (!table.handle.unlinked())
            break;
        table.handle.close(); // replaced while we waited: the new files are taken
    }
    maintenanceStep("snapshot table opened");
    if (memo && !openListed(memo->handle, QDir(folder_).filePath(memo->name)))
        memo->vanished = true;
    if (table.handle.isOpen())
        table.handle.unlock(locks::open, 1);
}

FolderSnapshot::FolderSnapshot(const QString& folder, const QStringList& names, const QString& spareFolder,
                               const std::function<void()>& waiting)
    : folder_(folder), spareFolder_(spareFolder)
{
    const QDir dir(folder);
    for (const QString& name : names) {
        auto file = std::make_unique<File>();
        file->name = name;
        file->modified = QFileInfo(dir.filePath(name)).lastModified();
        files_.push_back(std::move(file));
    }
    auto find = [this](const QString& path) -> File* {
        const QString name = QFileInfo(path).fileName();
        for (auto& f : files_)
            if (f->name.compare(name, Qt::CaseInsensitive) == 0)
                return f.get();
        return nullptr;
    };
    for (auto& file : files_) {
        if (!isTableName(file->name))
            continue;
        File* memo = find(companionPath(dir.filePath(file->name), memoExtension));
        openTogether(*file, memo != file.get() ? memo : nullptr, waiting);
    }
    for (auto& file : files_)
        if (!file->handle.isOpen() && !file->vanished && !openListed(file->handle, dir.filePath(file->name)))
            file->vanished = true;
    std::erase_if(files_, [](const std::unique_ptr<File>& f) { return f->vanished; });
    for (auto& file : files_)
        file->length = static_cast<std::uint64_t>(file->handle.size());
    for (auto& table : files_) {
        if (!isTableName(table->name) || table->length < std::uint64_t(tableHeadBytes))
            continue;
        File* memo = find(companionPath(dir.filePath(table->name), memoExtension));
        FileHandle& f = table->handle;
        // Shared: several backups may note bounds at once; writers wait for the moment it takes.
        f.lock(locks::header, 1, false, true);
        try {
            table->head = readHead(f, tableHeadBytes);
            const std::uint64_t end = recordsEnd(table->head, static_cast<std::uint64_t>(f.size()));
            if (end > 0) {
                table->length = end;
                table->endMarker = true;
                if (memo) {
                    table->memo = memo;
                    memo->table = table.get();
                }
            } else {
                table->cut = shortfallOf(table->head, static_cast<std::uint64_t>(f.size()));
                table->head.clear(); // not a table this engine writes: copied as it is
                table->length = static_cast<std::uint64_t>(f.size());
            }
            if (memo) {
                memo->head = readHead(memo->handle, memoHeadBytes);
                memo->length = static_cast<std::uint64_t>(memo->handle.size());
            }
        } catch (...) {
            f.unlock(locks::header, 1);
            throw;
        }
        f.unlock(locks::header, 1);
    }
    // A table cut short cannot be read whole: it is left out with its memo and tag files, so that a
    // restore of this backup never meets it, and the earlier backups that hold it stay the ones to use.
    for (auto& table : files_) {
        if (table->cut.isEmpty())
            continue;
        leftOut_ << QStringLiteral("%1 (%2)").arg(table->name, table->cut);
        const QString path = dir.filePath(table->name);
        for (const QString& ext : {memoExtension, tagExtension, legacyIndexExtension})
            if (File* companion = find(companionPath(path, ext)); companion && companion != table.get())
                companion->vanished = true;
        table->vanished = true;
    }
    for (auto& file : files_)
        if (file->vanished) {
            if (file->memo)
                file->memo->table = nullptr;
            if (file->table)
                file->table->memo = nullptr;
        }
    std::erase_if(files_, [](const std::unique_ptr<File>& f) { return f->vanished; });
}

FolderSnapshot::~FolderSnapshot() = default;

void FolderSnapshot::freeze(int file, const std::function<void()>& step)
{
    File& f = *files_[static_cast<size_t>(file)];
    File* table = f.endMarker ? &f : f.table;
    if (table && !table->frozen)
        freezeTable(*table, step);
}

namespace {

std::uint64_t checkedRecordsEnd(const FileHandle& f, const QByteArray& head)
{
    const std::uint64_t end = recordsEnd(head, static_cast<std::uint64_t>(f.size()));
    if (end == 0)
        throw DbfError(ErrorCode::ReadFailed,
                       f.path() + QStringLiteral(": the file is shorter than its header says"));
    return end;
}

} // namespace

// The table's bounds as its head gives them, and its memo file's end, noted at one moment.
void FolderSnapshot::noteBounds(File& table, const QByteArray& head, std::uint64_t end)
{
    if (table.memo) {
        table.memo->head = readHead(table.memo->handle, memoHeadBytes);
        table.memo->length = static_cast<std::uint64_t>(table.memo->handle.size());
    }
    table.head = head;
    table.length = end;
}

void FolderSnapshot::freezeTable(File& table, const std::function<void()>& step)
{
    FileHandle& f = table.handle;
    // The header lock first, as writers take it, then the in-place lock, which writers hold only for
    // the write itself: no order of waiting can close a circle.
    int copy = -1;
    f.lock(locks::header, 1, false, true);
    try {
        f.lock(locks::inPlace, 1, false, true);
        try {
            QByteArray head = readHead(f, tableHeadBytes);
            const std::uint64_t end = checkedRecordsEnd(f, head);
            // Where there is room: the data folder (cheapest), the spare folder, the temporary folder;
            // else read in place, the locks held until release().
            for (const QString& where : {folder_, spareFolder_, QDir::tempPath()}) {
                const int made = openUnnamedFile(where);
                if (made < 0)
                    continue;
                try {
                    copyBytes(f, made, static_cast<std::int64_t>(end), step);
                    copy = made;
                    break;
                } catch (const NoRoom&) {
                    ::close(made);
                } catch (...) {
                    ::close(made);
                    throw;
                }
            }
            noteBounds(table, head, end);
        } catch (...) {
            f.unlock(locks::inPlace, 1);
            throw;
        }
        if (copy >= 0)
            f.unlock(locks::inPlace, 1);
    } catch (...) {
        f.unlock(locks::header, 1);
        if (copy >= 0)
            ::close(copy);
        throw;
    }
    if (copy >= 0)
        f.unlock(locks::header, 1);
    table.copy = copy;
    table.inPlace = copy < 0;
    table.frozen = true;
}

namespace {

bool sameState(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

struct stat stateOf(const FileHandle& f)
{
    struct stat now {};
    if (::fstat(f.descriptor(), &now) != 0)
        throw DbfError(ErrorCode::ReadFailed, systemReason(f.path()));
    return now;
}

} // namespace

bool FolderSnapshot::takeInPlace(int file)
{
    File& table = *files_[static_cast<size_t>(file)];
    if (!table.endMarker || table.frozen || (table.memo && table.memo->released))
        return false;
    FileHandle& f = table.handle;
    // Under the header lock a moment: no append or memo write is half done while the bounds are noted.
    f.lock(locks::header, 1, false, true);
    try {
        QByteArray head = readHead(f, tableHeadBytes);
        const std::uint64_t end = checkedRecordsEnd(f, head);
        table.taken = stateOf(f);
        noteBounds(table, head, end);
    } catch (...) {
        f.unlock(locks::header, 1);
        throw;
    }
    f.unlock(locks::header, 1);
    table.watched = true;
    table.frozen = true;
    return true;
}

bool FolderSnapshot::stillAsTaken(int file) const
{
    const File& table = *files_[static_cast<size_t>(file)];
    if (!table.watched)
        return true;
    // Every write of a record or of the header changes the file's times (and the header's counter).
    return sameState(stateOf(table.handle), table.taken) &&
           readHead(table.handle, tableHeadBytes) == table.head;
}

void FolderSnapshot::retake(int file, const std::function<void()>& step)
{
    File& table = *files_[static_cast<size_t>(file)];
    table.watched = false;
    table.frozen = false;
    freeze(file, step);
}

void FolderSnapshot::release(int file)
{
    File& f = *files_[static_cast<size_t>(file)];
    f.released = true;
    f.watched = false;
    if (f.copy >= 0)
        ::close(f.copy);
    f.copy = -1;
    if (f.inPlace) {
        f.handle.unlock(locks::inPlace, 1);
        f.handle.unlock(locks::header, 1);
        f.inPlace = false;
    }
}

QString FolderSnapshot::name(int file) const
{
    return files_[static_cast<size_t>(file)]->name;
}

QDateTime FolderSnapshot::modified(int file) const
{
    return files_[static_cast<size_t>(file)]->modified;
}

std::uint64_t FolderSnapshot::size(int file) const
{
    const File& f = *files_[static_cast<size_t>(file)];
    return f.length + (f.endMarker ? 1 : 0);
}

std::size_t FolderSnapshot::read(int file, std::uint64_t offset, std::uint8_t* data, std::size_t n) const
{
    const File& f = *files_[static_cast<size_t>(file)];
    const std::uint64_t total = size(file);
    if (offset >= total)
        return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, total - offset));
    const std::size_t fromFile =
        static_cast<std::size_t>(std::min<std::uint64_t>(n, offset < f.length ? f.length - offset : 0));
    if (fromFile > 0) {
        if (f.copy >= 0)
            readCopy(f.copy, f.name, offset, data, fromFile);
        else
            f.handle.readAt(static_cast<std::int64_t>(offset), data, static_cast<std::int64_t>(fromFile));
        if (offset < std::uint64_t(f.head.size())) {
            const std::size_t k =
                std::min<std::size_t>(fromFile, static_cast<std::size_t>(f.head.size() - qsizetype(offset)));
            std::memcpy(data, f.head.constData() + offset, k);
        }
    }
    if (fromFile < n) // the end-of-file marker after the records
        data[fromFile] = header::endOfFile;
    return n;
}

} // namespace costrel::dbf
