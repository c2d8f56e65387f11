/*
 * Writes an LHA archive to a file descriptor, gathering output in a memory buffer that is written
 * out at the tracked file offset once it reaches 1 MiB. Each entry goes through addStream: its
 * level 2 header goes out first with a zero CRC and compressed size, the data is fed block by
 * block to Lh5Stream, whose output comes back through write(), and the finished header is then
 * written again over the first one at its recorded offset. addFile and addData only supply a
 * source reading a file or a byte array. position() and rewind() let a caller drop entries, and
 * finish() must come last.
 */
#include "platform/lha/lha_writer.h"

#include "platform/lha/crc16.h"
#include "platform/lha/lh5_encoder.h"
#include "platform/lha/lha_error.h"
#include "platform/lha/lha_header.h"
#include "platform/lha/lha_reader.h"
#include "platform/os/file_writes.h"
#include "platform/os/found_file.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace costrel::lha {

LhaWriter::LhaWriter(const QString& archivePath, const Lh5Effort& effort)
    : path_(archivePath), effort_(effort)
{
    do {
        // Retried while a signal interrupts the call; an existing file of that name is truncated
        // to nothing.
        fd_ = ::open(QFile::encodeName(archivePath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                     0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0)
        throw LhaError(QStringLiteral("Cannot create the archive %1: %2")
                           .arg(archivePath, QString::fromLocal8Bit(std::strerror(errno))));
    // Matches the drain threshold in write(), so the buffer need not reallocate before its first
    // drain.
    buffer_.reserve(std::size_t{1} << 20);
}

LhaWriter::~LhaWriter()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void LhaWriter::fail(int error) const
{
    throw LhaError(QStringLiteral("Cannot write the archive %1: %2")
                       .arg(path_, QString::fromLocal8Bit(std::strerror(error))));
}

void LhaWriter::write(const char* data, qint64 size)
{
    buffer_.insert(buffer_.end(), data, data + size);
    // One large write can leave more than 1 MiB in the buffer, and all of it goes out in this
    // single drain.
    if (buffer_.size() >= (std::size_t{1} << 20))
        drain();
}

void LhaWriter::drain()
{
    writeAt(written_, buffer_.data(), static_cast<qint64>(buffer_.size()));
    // written_ counts only bytes already in the file; position() adds the buffered bytes to it.
    written_ += static_cast<qint64>(buffer_.size());
    buffer_.clear();
}

void LhaWriter::writeAt(qint64 offset, const char* data, qint64 size)
{
    // Takes an explicit offset rather than the file position, which lets addStream write a header
    // over bytes it has already drained.
    if (!os::WriteAll(fd_, data, static_cast<std::size_t>(size), offset))
        fail(errno);
}

void LhaWriter::addFile(const QString& sourcePath, const QString& name)
{
    QFile in(sourcePath);
    QString reason;
    if (!os::OpenFoundFile(in, QIODevice::ReadOnly, &reason))
        throw LhaError(QStringLiteral("Cannot read %1").arg(reason));
    addStream(name, static_cast<std::uint64_t>(in.size()), QFileInfo(sourcePath).lastModified(),
              [&in, &sourcePath](std::uint8_t* data, std::size_t size) {
                  const qint64 n = in.read(reinterpret_cast<char*>(data), static_cast<qint64>(size));
                  // A short or zero count is not an error here; addStream treats a zero count
                  // before size bytes as the file getting shorter.
                  if (n < 0)
                      throw LhaError(QStringLiteral("Cannot read %1: %2").arg(sourcePath, in.errorString()));
                  return static_cast<std::size_t>(n);
              });
}

void LhaWriter::addData(const QString& name, const QByteArray& data, const QDateTime& modified)
{
    qsizetype at = 0;
    addStream(name, static_cast<std::uint64_t>(data.size()), modified,
              [&data, &at](std::uint8_t* out, std::size_t size) {
                  // For example, 10 bytes of data with at = 8 and a request for 262144 bytes
                  // copies 2 bytes.
                  const auto n = std::min<qsizetype>(static_cast<qsizetype>(size), data.size() - at);
                  std::memcpy(out, data.constData() + at, static_cast<std::size_t>(n));
                  at += n;
                  return static_cast<std::size_t>(n);
              });
}

void LhaWriter::addStream(const QString& name, std::uint64_t size, const QDateTime& modified,
                          const Source& source, const Progress& progress)
{
    // The header's size fields are 32-bit.
    if (size > 0xFFFFFFFFu)
        throw LhaError(QStringLiteral("%1 is too large for the archive").arg(name));
    EntryHeader header;
    header.name = name.toUtf8();
    header.originalSize = static_cast<std::uint32_t>(size);
    header.crc = 0;
    header.unixTime = modified.isValid() ? modified.toSecsSinceEpoch() : 0;
    // An empty file is stored with no data, so its header is final as written.
    header.method = size ? "-lh5-" : "-lh0-";
    header.compressedSize = 0;

    // The writer keeps to what the reader accepts: a plain, non-empty file name.
    LhaEntry probe;
    probe.rawName = header.name;
    probe.method = "-lh5-";
    // Only the name is tested: the probe's method is always accepted, so the entry's real sizes
    // and method do not matter here.
    const QString reason = UnsafeEntryReason(probe);
    if (!reason.isEmpty())
        throw LhaError(QStringLiteral("The file name \"%1\" %2").arg(name, reason));

    // Counts the buffered bytes, because the header may still be in the buffer when it has to be
    // rewritten.
    const qint64 headerAt = written_ + static_cast<qint64>(buffer_.size());
    const QByteArray head = BuildLevel2Header(header);
    write(head.constData(), head.size());
    if (size == 0)
        return;

    // The header's CRC and compressed size are known once the data is written; the header is then
    // written again in its place, with the same length.
    Lh5Stream stream(
        [this](const std::uint8_t* data, std::size_t n) {
            write(reinterpret_cast<const char*>(data), static_cast<qint64>(n));
        },
        effort_);
    std::uint64_t done = 0;
    if (progress)
        stream.setWaiting([&] { progress(done); });
    // Small enough that progress is reported several times a second, even on a busy machine.
    std::vector<std::uint8_t> block(std::size_t{1} << 18);
    std::uint16_t crc = 0;
    while (done < size) {
        const std::size_t n = source(
            block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - done)));
        // Without this check, a source that stops early would make this loop run forever.
        if (n == 0)
            throw LhaError(QStringLiteral("%1 became shorter while it was read").arg(name));
        crc = Crc16(block.data(), n, crc);
        stream.feed(block.data(), n);
        done += n;
        if (progress)
            progress(done);
    }
    stream.finish();
    if (stream.written() > 0xFFFFFFFFu)
        throw LhaError(QStringLiteral("%1 is too large for the archive").arg(name));
    header.crc = crc;
    header.compressedSize = static_cast<std::uint32_t>(stream.written());
    const QByteArray final = BuildLevel2Header(header);
    // The rewrite must cover exactly the first header's bytes; a different length would overwrite
    // or leave a gap before the entry's data.
    if (final.size() != head.size())
        throw LhaError(
            QStringLiteral("Cannot write the archive %1: the header of %2 changed length").arg(path_, name));
    // The old header must be in the file before it is overwritten; if it were still buffered, a
    // later drain would write it over the new one.
    drain();
    writeAt(headerAt, final.constData(), final.size());
}

void LhaWriter::rewind(qint64 position)
{
    // A position inside the buffer keeps only the bytes before it. For example, with written_ =
    // 1000 and 300 bytes buffered, a rewind to 1100 keeps 100 bytes. A position past the end
    // leaves the buffer unchanged.
    if (position >= written_) {
        buffer_.resize(
            static_cast<std::size_t>(std::min(position - written_, static_cast<qint64>(buffer_.size()))));
        return;
    }
    // A position already in the file drops the whole buffer and truncates the file there, retrying
    // when a signal interrupts.
    buffer_.clear();
    while (::ftruncate(fd_, position) != 0) {
        if (errno != EINTR)
            fail(errno);
    }
    written_ = position;
}

void LhaWriter::finish()
{
    // A single zero byte marks the end of the archive.
    write("\0", 1);
    drain();
    if (::fsync(fd_) != 0)
        fail(errno);
    const int fd = fd_;
    // Cleared before closing, so the destructor never closes this descriptor a second time, even
    // when close fails and throws.
    fd_ = -1;
    if (::close(fd) != 0)
        fail(errno);
}

} // namespace costrel::lha
