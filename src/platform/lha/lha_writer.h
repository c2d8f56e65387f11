#pragma once

#include "platform/lha/lh5_encoder.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace costrel::lha {

// Writes an LHA archive: level 2 headers, plain file names, every non-empty file compressed with lh5
// a block at a time, so that memory stays the same whatever the files' sizes and each file is read
// once (its CRC and its compressed data come from the same bytes). Every failure throws LhaError.
class LhaWriter {
public:
    // Fills up to size bytes at data with the next bytes of the file; returns how many (0: no more).
    using Source = std::function<std::size_t(std::uint8_t* data, std::size_t size)>;
    // Bytes of the file read so far; called after each block and, with the same figure, while the
    // compression of what was read is waited for.
    using Progress = std::function<void(std::uint64_t done)>;

    // Creates (or replaces) the archive file; its entries are compressed with the given effort.
    explicit LhaWriter(const QString& archivePath, const Lh5Effort& effort = {});

    // Adds the file at sourcePath under name, which must be a plain file name.
    void addFile(const QString& sourcePath, const QString& name);
    // Adds size bytes read from source under name. A source that ends early is an error.
    void addStream(const QString& name, std::uint64_t size, const QDateTime& modified, const Source& source,
                   const Progress& progress = {});
    // Adds bytes under name, with the given modification time.
    void addData(const QString& name, const QByteArray& data, const QDateTime& modified);

    // Where the next entry begins; rewind() to it drops every entry added since (an entry whose source
    // turned out to be of no single moment, to be added again).
    qint64 position() const { return written_ + static_cast<qint64>(buffer_.size()); }
    void rewind(qint64 position);

    // Writes the end marker, puts the archive on the disk and closes it; without it the archive is
    // incomplete.
    void finish();

    ~LhaWriter();
    LhaWriter(const LhaWriter&) = delete;
    LhaWriter& operator=(const LhaWriter&) = delete;

private:
    void write(const char* data, qint64 size);
    // Writes the buffered bytes to the file.
    void drain();
    void writeAt(qint64 offset, const char* data, qint64 size);
    [[noreturn]] void fail(int error) const;

    QString path_;
    Lh5Effort effort_;
    int fd_ = -1;
    std::vector<char> buffer_;
    qint64 written_ = 0; // bytes in the file, before the buffer
};

} // namespace costrel::lha
