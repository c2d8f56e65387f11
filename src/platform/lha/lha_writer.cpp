#include "platform/lha/lha_writer.h"

#include "platform/lha/crc16.h"
#include "platform/lha/lh5_encoder.h"
#include "platform/lha/lha_error.h"
#include "platform/lha/lha_header.h"
#include "platform/lha/lha_reader.h"

#include <QFileInfo>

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
    const qint64 size = in.size();
    if (size > 0xFFFFFFFFll)
        throw LhaError(QStringLiteral("%1 is too large for the archive").arg(sourcePath));
    const QDateTime modified = QFileInfo(in).lastModified();
    if (size == 0) {
        addBytes(name, nullptr, 0, modified);
        return;
    }
    const uchar* data = in.map(0, size);
    if (!data)
        throw LhaError(QStringLiteral("Cannot read %1: %2").arg(sourcePath, in.errorString()));
    addBytes(name, data, static_cast<std::size_t>(size), modified);
}

void LhaWriter::addData(const QString& name, const QByteArray& data, const QDateTime& modified)
{
    addBytes(name, reinterpret_cast<const std::uint8_t*>(data.constData()),
             static_cast<std::size_t>(data.size()), modified);
}

void LhaWriter::addBytes(const QString& name, const std::uint8_t* data, std::size_t size,
                         const QDateTime& modified)
{
    if (size > 0xFFFFFFFFu)
        throw LhaError(QStringLiteral("%1 is too large for the archive").arg(name));
    EntryHeader header;
    header.name = name.toUtf8();
    header.originalSize = static_cast<std::uint32_t>(size);
    header.crc = size ? Crc16(data, size) : 0;
    header.unixTime = modified.isValid() ? modified.toSecsSinceEpoch() : 0;

    // The writer keeps to what the reader accepts: a plain, non-empty file name.
    LhaEntry probe;
    probe.rawName = header.name;
    probe.method = "-lh5-";
    const QString reason = UnsafeEntryReason(probe);
    if (!reason.isEmpty())
        throw LhaError(QStringLiteral("The file name \"%1\" %2").arg(name, reason));

    std::vector<std::uint8_t> packed;
    if (size > 0)
        packed = CompressLh5(data, size);
    const bool stored = size == 0 || packed.size() >= size;
    header.method = stored ? "-lh0-" : "-lh5-";
    header.compressedSize = static_cast<std::uint32_t>(stored ? size : packed.size());
    const QByteArray head = BuildLevel2Header(header);
    write(head.constData(), head.size());
    if (stored)
        write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    else
        write(reinterpret_cast<const char*>(packed.data()), static_cast<qint64>(packed.size()));
}

void LhaWriter::finish()
{
    write("\0", 1);
    if (!file_.flush())
        throw LhaError(
            QStringLiteral("Cannot write the archive %1: %2").arg(file_.fileName(), file_.errorString()));
    file_.close();
    if (file_.error() != QFileDevice::NoError)
        throw LhaError(
            QStringLiteral("Cannot write the archive %1: %2").arg(file_.fileName(), file_.errorString()));
}

} // namespace costrel::lha
