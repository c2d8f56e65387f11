#include "platform/lha/lha_writer.h"

#include "platform/lha/crc16.h"
#include "platform/lha/lh5_encoder.h"
#include "platform/lha/lha_error.h"
#include "platform/lha/lha_header.h"
#include "platform/lha/lha_reader.h"

#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace costrel::lha {

LhaWriter::LhaWriter(const QString& archivePath) : file_(archivePath)
{
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw LhaError(
            QStringLiteral("Cannot create the archive %1: %2").arg(archivePath, file_.errorString()));
}

void LhaWriter::write(const char* data, qint64 size)
{
    if (file_.write(data, size) != size)
        throw LhaError(
            QStringLiteral("Cannot write the archive %1: %2").arg(file_.fileName(), file_.errorString()));
}

void LhaWriter::addFile(const QString& sourcePath, const QString& name)
{
    QFile in(sourcePath);
    if (!in.open(QIODevice::ReadOnly))
        throw LhaError(QStringLiteral("Cannot read %1: %2").arg(sourcePath, in.errorString()));
    addStream(name, static_cast<std::uint64_t>(in.size()), QFileInfo(in).lastModified(),
              [&in, &sourcePath](std::uint8_t* data, std::size_t size) {
                  const qint64 n = in.read(reinterpret_cast<char*>(data), static_cast<qint64>(size));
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
                  const auto n = std::min<qsizetype>(static_cast<qsizetype>(size), data.size() - at);
                  std::memcpy(out, data.constData() + at, static_cast<std::size_t>(n));
                  at += n;
                  return static_cast<std::size_t>(n);
              });
}

void LhaWriter::addStream(const QString& name, std::uint64_t size, const QDateTime& modified,
                          const Source& source, const Progress& progress)
{
    if (size > 0xFFFFFFFFu)
        throw LhaError(QStringLiteral("%1 is too large for the archive").arg(name));
    EntryHeader header;
    header.name = name.toUtf8();
    header.originalSize = static_cast<std::uint32_t>(size);
    header.crc = 0;
    header.unixTime = modified.isValid() ? modified.toSecsSinceEpoch() : 0;
    header.method = size ? "-lh5-" : "-lh0-";
    header.compressedSize = 0;

    // The writer keeps to what the reader accepts: a plain, non-empty file name.
    LhaEntry probe;
    probe.rawName = header.name;
    probe.method = "-lh5-";
    const QString reason = UnsafeEntryReason(probe);
    if (!reason.isEmpty())
        throw LhaError(QStringLiteral("The file name \"%1\" %2").arg(name, reason));

    const qint64 headerAt = file_.pos();
    const QByteArray head = BuildLevel2Header(header);
    write(head.constData(), head.size());
    if (size == 0)
        return;

    // The header's CRC and compressed size are known once the data is written; the header is then
    // written again in its place, with the same length.
    Lh5Stream stream([this](const std::uint8_t* data, std::size_t n) {
        write(reinterpret_cast<const char*>(data), static_cast<qint64>(n));
    });
    std::vector<std::uint8_t> block(std::size_t{1} << 20);
    std::uint64_t done = 0;
    std::uint16_t crc = 0;
    while (done < size) {
        const std::size_t n = source(block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - done)));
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
    const qint64 end = file_.pos();
    if (final.size() != head.size() || !file_.seek(headerAt))
        throw LhaError(QStringLiteral("Cannot write the archive %1: %2").arg(file_.fileName(), file_.errorString()));
    write(final.constData(), final.size());
    if (!file_.seek(end))
        throw LhaError(QStringLiteral("Cannot write the archive %1: %2").arg(file_.fileName(), file_.errorString()));
}

void LhaWriter::finish()
{
    write("\0", 1);
    if (!file_.flush())
        throw LhaError(
            QStringLiteral("Cannot write the archive %1: %2").arg(file_.fileName(), file_.errorString()));
    if (::fsync(file_.handle()) != 0)
        throw LhaError(QStringLiteral("Cannot write the archive %1: %2")
                           .arg(file_.fileName(), QString::fromLocal8Bit(std::strerror(errno))));
    file_.close();
    if (file_.error() != QFileDevice::NoError)
        throw LhaError(
            QStringLiteral("Cannot write the archive %1: %2").arg(file_.fileName(), file_.errorString()));
}

} // namespace costrel::lha
