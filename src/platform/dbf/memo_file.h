#pragma once

#include "platform/dbf/file_handle.h"

#include <QByteArray>

#include <cstdint>

namespace costrel::dbf {

// The .dbt of a table in the dBASE IV block format: block 0 is the header (next free block, block
// size); a value starts on a block with FF FF 08 00 and its length including those 8 bytes, so
// values are binary-safe. New values go to the end; pack drops the unused blocks.
class MemoFile {
public:
    static constexpr int defaultBlockSize = 512;
    // A memo value may not exceed this; larger lengths in a file mean damage.
    static constexpr std::int64_t maxValueLength = 256LL * 1024 * 1024;

    void open(const QString& path, FileHandle::Access access);
    void close() { file_.close(); }
    bool isOpen() const { return file_.isOpen(); }
    // Creates an empty memo file (header block only).
    static void create(const QString& path, const QString& tableBaseName);

    QByteArray read(std::uint32_t block) const;
    // Appends a value and returns its first block. The caller serialises appends (header lock).
    std::uint32_t append(const QByteArray& value);
    void sync() { file_.sync(); }
    FileHandle& file() { return file_; }

private:
    FileHandle file_;
    int blockSize_ = defaultBlockSize;
};

} // namespace costrel::dbf
