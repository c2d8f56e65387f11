#pragma once

#include <QString>

#include <cstdint>

namespace costrel::dbf {

// An open file with positioned reads and writes and byte-range locks. Locks belong to this open
// file (not to the process), so two handles in one process exclude each other as two processes do.
// POSIX fcntl locks here; LockFileEx over the same ranges is the Windows counterpart.
class FileHandle {
public:
    enum class Access { ReadOnly, ReadWrite };
    // New: made here, refused when the name exists; Keep: made when missing, kept as it is when not.
    enum class Create { No, Truncate, New, Keep };

    FileHandle() = default;
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Throws OpenFailed (TableNotFound when the file does not exist and Create::No).
    void open(const QString& path, Access access, Create create = Create::No);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool writable() const { return writable_; }
    const QString& path() const { return path_; }
    int descriptor() const { return fd_; } // for FileMap

    std::int64_t size() const;
    // Reads exactly n bytes or throws ReadFailed.
    void readAt(std::int64_t offset, void* data, std::int64_t n) const;
    // Reads up to n bytes; returns how many were read (fewer at the end of the file).
    std::int64_t readSomeAt(std::int64_t offset, void* data, std::int64_t n) const;
    void writeAt(std::int64_t offset, const void* data, std::int64_t n);
    void truncate(std::int64_t size);
    // Starts writing a range to the disk without waiting, so that a later sync() has less left.
    void startWriteBack(std::int64_t offset, std::int64_t n);
    // Waits until a range is on the disk (its data only: sync() still follows for the file's size and
    // blocks). Throws WriteFailed with the system's reason.
    void waitWriteBack(std::int64_t offset, std::int64_t n);
    void sync();
    // Whether the file has been replaced or removed under this handle (no name leads to it any more).
    bool unlinked() const;
    // Writes and truncations made through this handle so far (tried ones too: a failed write may have
    // changed part of the file).
    std::uint64_t writes() const { return writes_; }

    // Byte-range locks; exclusive or shared, waiting or not. Returns false when not granted.
    bool lock(std::int64_t offset, std::int64_t length, bool exclusive, bool wait);
    void unlock(std::int64_t offset, std::int64_t length);

private:
    int fd_ = -1;
    bool writable_ = false;
    QString path_;
    std::uint64_t writes_ = 0;
};

// Removes a file when it exists; throws WriteFailed when it exists and cannot be removed.
void removeFileIfExists(const QString& path);
// What tells one state of a file from another without reading it: which file a path leads to, its size
// and the times of its last change. Any write through the system changes one of them.
struct FileStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0, changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at a path; size -1 when it cannot be read.
FileStamp fileStamp(const QString& path);
// The stamp of the file an open handle reads (it may have been replaced under the path since).
FileStamp fileStamp(const FileHandle& file);

} // namespace costrel::dbf
