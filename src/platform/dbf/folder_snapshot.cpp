#include "platform/dbf/folder_snapshot.h"

#include "platform/dbf/file_handle.h"
#include "platform/dbf/table_header.h"
#include "platform/dbf/table_impl.h"
#include "platform/dbf/table_paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace costrel::dbf {

struct FolderSnapshot::File {
    QString name;
    QDateTime modified;
    FileHandle handle;
    std::uint64_t length = 0; // bytes taken from the file
    QByteArray head;          // put in place of the file's first bytes
    bool endMarker = false;   // an end-of-file marker follows the taken bytes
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

} // namespace

FolderSnapshot::FolderSnapshot(const QString& folder, const QStringList& names)
{
    const QDir dir(folder);
    for (const QString& name : names) {
        auto file = std::make_unique<File>();
        file->name = name;
        file->modified = QFileInfo(dir.filePath(name)).lastModified();
        try {
            file->handle.open(dir.filePath(name), FileHandle::Access::ReadOnly);
        } catch (const DbfError& error) {
            if (error.code() != ErrorCode::TableNotFound)
                throw;
            throw DbfError(ErrorCode::OpenFailed, dir.filePath(name) + QStringLiteral(": ") +
                                                      QString::fromLocal8Bit(std::strerror(ENOENT)));
        }
        file->length = static_cast<std::uint64_t>(file->handle.size());
        files_.push_back(std::move(file));
    }
    auto find = [this](const QString& path) -> File* {
        const QString name = QFileInfo(path).fileName();
        for (auto& f : files_)
            if (f->name.compare(name, Qt::CaseInsensitive) == 0)
                return f.get();
        return nullptr;
    };
    for (auto& table : files_) {
        if (!isTableName(table->name) || table->length < std::uint64_t(tableHeadBytes))
            continue;
        File* memo = find(companionPath(dir.filePath(table->name), memoExtension));
        FileHandle& f = table->handle;
        // Shared: several backups may note bounds at once; writers wait for the moment it takes.
        f.lock(locks::header, 1, false, true);
        try {
            table->head = readHead(f, tableHeadBytes);
            const auto* h = reinterpret_cast<const unsigned char*>(table->head.constData());
            const std::uint64_t headerLength = h[8] | (h[9] << 8);
            const std::uint64_t recordLength = h[10] | (h[11] << 8);
            const std::uint64_t end = headerLength + std::uint64_t(le32(h + 4)) * recordLength;
            const std::uint64_t size = static_cast<std::uint64_t>(f.size());
            if (headerLength >= std::uint64_t(tableHeadBytes) && recordLength > 0 && end <= size) {
                table->length = end;
                table->endMarker = true;
            } else {
                table->head.clear(); // not a table this engine writes: copied as it is
                table->length = size;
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
}

FolderSnapshot::~FolderSnapshot() = default;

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
