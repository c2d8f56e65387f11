#pragma once

#include "platform/dbf/file_handle.h"

#include <QByteArray>

#include <cstdint>

namespace costrel::dbf {

// The two kinds of .dbt, told apart by the table's version byte. dBASE IV (the kind we create):
// block 0 is the header (next free block, block size); a value starts on a block with FF FF 08 00
// and its length including those 8 bytes, so values are binary-safe. dBASE III (tables of version
// 0x83): blocks of 512 bytes, a value is plain text ended by 1A 1A, so it cannot hold 0x1A.
// New values go to the end; pack drops the unused blocks.
enum class MemoKind { DBase3, DBase4 };

// The memo kind of a table of the given version byte.
inline MemoKind memoKindOfTable(unsigned char version)
{
    return version == 0x83 ? MemoKind::DBase3 : MemoKind::DBase4;
}

class MemoFile {
public:
    static constexpr int defaultBlockSize = 512;
    // A memo value may not exceed this; larger lengths in a file mean damage.
    static constexpr std::int64_t maxValueLength = 256LL * 1024 * 1024;

    // Refuses (MemoDamaged) a file shorter than its header's next free block.
    void open(const QString& path, FileHandle::Access access, MemoKind kind = MemoKind::DBase4);
    void close() { file_.close(); }
    bool isOpen() const { return file_.isOpen(); }
    MemoKind kind() const { return kind_; }
    // Creates an empty memo file (header block only), flushed to disk.
    static void create(const QString& path, const QString& tableBaseName, MemoKind kind = MemoKind::DBase4);
    // Creates an empty memo file and keeps it open for appends, not yet flushed: for files that are
    // synced once when complete.
    void createOpen(const QString& path, const QString& tableBaseName, MemoKind kind);
    // The header block create() writes, with the next free block given.
    static QByteArray headerBlock(const QString& tableBaseName, MemoKind kind, std::uint32_t nextFree = 1);
    int blockSize() const { return blockSize_; }

    QByteArray read(std::uint32_t block) const;
    // Appends a value and returns its first block. The caller serialises appends (header lock).
    std::uint32_t append(const QByteArray& value);
    void sync() { file_.sync(); }
    FileHandle& file() { return file_; }

private:
    void checkLength(const unsigned char* head);
    QByteArray readText(std::int64_t offset, std::int64_t fileSize) const;
    FileHandle file_;
    int blockSize_ = defaultBlockSize;
    MemoKind kind_ = MemoKind::DBase4;
};

} // namespace costrel::dbf
