#include "platform/dbf/memo_file.h"

#include "platform/dbf/dbf_error.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cstring>

namespace costrel::dbf {

namespace {

constexpr unsigned char valueMark[4] = {0xFF, 0xFF, 0x08, 0x00};

std::uint32_t le32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

void putLe32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

void MemoFile::open(const QString& path, FileHandle::Access access, MemoKind kind)
{
    file_.open(path, access);
    kind_ = kind;
    unsigned char head[24];
    if (file_.readSomeAt(0, head, 24) != 24) {
        file_.close();
        throw DbfError(ErrorCode::MemoDamaged, path);
    }
    // dBASE III blocks are always 512 bytes, whatever the header holds there.
    int size = kind == MemoKind::DBase3 ? defaultBlockSize : head[20] | (head[21] << 8);
    if (size == 0)
        size = defaultBlockSize;
    if (size < 64 || size % 64 != 0) {
        file_.close();
        throw DbfError(ErrorCode::MemoDamaged, path + QStringLiteral(": block size"));
    }
    blockSize_ = size;
    checkLength(head);
}

// Every value is written before the header's next free block moves past it, so a file shorter than
// that block was cut (a copy broken off, a disk that lost its end): the values past the cut are gone
// and a new one would be written after a hole. dBASE III writers may leave the last block short.
void MemoFile::checkLength(const unsigned char* head)
{
    const std::int64_t next = le32(head);
    const std::int64_t expected = next * blockSize_;
    const std::int64_t least = kind_ == MemoKind::DBase3 ? expected - blockSize_ + 1 : expected;
    const std::int64_t size = file_.size();
    if (next == 0 || size >= least)
        return;
    const QString path = file_.path();
    file_.close();
    const QLocale grouped(QLocale::English);
    throw DbfError(ErrorCode::MemoDamaged,
                   QStringLiteral("%1: shorter than its header says (%2 of %3 bytes)")
                       .arg(QFileInfo(path).fileName(), grouped.toString(size), grouped.toString(expected)));
}

QByteArray MemoFile::headerBlock(const QString& tableBaseName, MemoKind kind, std::uint32_t nextFree)
{
    QByteArray head(defaultBlockSize, '\0');
    auto* p = reinterpret_cast<unsigned char*>(head.data());
    putLe32(p, nextFree);
    QByteArray name = tableBaseName.toLatin1().left(8).toUpper();
    std::memcpy(p + 8, name.constData(), static_cast<size_t>(name.size()));
    if (kind == MemoKind::DBase3)
        p[16] = 0x03;
    p[20] = defaultBlockSize & 0xFF;
    p[21] = defaultBlockSize >> 8;
    return head;
}

void MemoFile::create(const QString& path, const QString& tableBaseName, MemoKind kind)
{
    MemoFile f;
    f.createOpen(path, tableBaseName, kind);
    f.sync();
}

void MemoFile::createOpen(const QString& path, const QString& tableBaseName, MemoKind kind)
{
    file_.open(path, FileHandle::Access::ReadWrite, FileHandle::Create::Truncate);
    const QByteArray head = headerBlock(tableBaseName, kind);
    file_.writeAt(0, head.constData(), head.size());
    kind_ = kind;
    blockSize_ = defaultBlockSize;
}

QByteArray MemoFile::read(std::uint32_t block) const
{
    const std::int64_t fileSize = file_.size();
    const std::int64_t offset = std::int64_t(block) * blockSize_;
    unsigned char head[8] = {};
    if (block == 0 || offset + (kind_ == MemoKind::DBase3 ? 1 : 8) > fileSize ||
        file_.readSomeAt(offset, head, 8) < (kind_ == MemoKind::DBase3 ? 1 : 8))
        throw DbfError(ErrorCode::MemoDamaged,
                       QStringLiteral("%1: a record points to block %2, past the end of the file (%3 bytes)")
                           .arg(QFileInfo(file_.path()).fileName())
                           .arg(block)
                           .arg(fileSize));
    if (std::memcmp(head, valueMark, 4) != 0) {
        // Values of dBASE III tables have no block header; ones with it were written by other
        // programs as dBASE IV blocks, and are read as such.
        if (kind_ == MemoKind::DBase3)
            return readText(offset, fileSize);
        throw DbfError(ErrorCode::MemoDamaged, file_.path() + QStringLiteral(": block %1").arg(block));
    }
    const std::uint32_t length = le32(head + 4);
    if (length < 8 || length - 8 > maxValueLength || offset + length > fileSize)
        throw DbfError(ErrorCode::MemoDamaged,
                       file_.path() + QStringLiteral(": length at block %1").arg(block));
    QByteArray value(static_cast<qsizetype>(length - 8), Qt::Uninitialized);
    file_.readAt(offset + 8, value.data(), value.size());
    return value;
}

// A dBASE III value: the text up to the first 0x1A (1A 1A is the proper end, some writers leave
// one), or to the end of the file.
QByteArray MemoFile::readText(std::int64_t offset, std::int64_t fileSize) const
{
    QByteArray value;
    char chunk[defaultBlockSize];
    for (std::int64_t at = offset; at < fileSize; at += sizeof chunk) {
        const std::int64_t n =
            file_.readSomeAt(at, chunk, std::min<std::int64_t>(sizeof chunk, fileSize - at));
        const char* end = static_cast<const char*>(std::memchr(chunk, 0x1A, static_cast<size_t>(n)));
        value.append(chunk, end ? end - chunk : n);
        if (value.size() > maxValueLength)
            throw DbfError(ErrorCode::MemoDamaged,
                           file_.path() + QStringLiteral(": length at block %1").arg(offset / blockSize_));
        if (end || n < static_cast<std::int64_t>(sizeof chunk))
            break;
    }
    return value;
}

std::uint32_t MemoFile::append(const QByteArray& value)
{
    if (value.size() > maxValueLength)
        throw DbfError(ErrorCode::ValueOutOfRange, file_.path() + QStringLiteral(": memo too long"));
    unsigned char head[4];
    file_.readAt(0, head, 4);
    std::uint32_t next = le32(head);
    // The end of the file wins over a stale pointer, so a crash never makes two values share blocks.
    const std::int64_t endBlock = (file_.size() + blockSize_ - 1) / blockSize_;
    if (next < endBlock || next == 0)
        next = static_cast<std::uint32_t>(std::max<std::int64_t>(endBlock, 1));
    const bool text = kind_ == MemoKind::DBase3;
    if (text && value.contains('\x1A'))
        throw DbfError(ErrorCode::ValueOutOfRange,
                       file_.path() + QStringLiteral(": a dBASE III memo cannot hold the byte 1A"));
    const std::int64_t total = (text ? 2 : 8) + value.size();
    const std::int64_t blocks = (total + blockSize_ - 1) / blockSize_;
    QByteArray data(static_cast<qsizetype>(blocks * blockSize_), '\0');
    auto* p = reinterpret_cast<unsigned char*>(data.data());
    if (text) {
        std::memcpy(p, value.constData(), static_cast<size_t>(value.size()));
        p[value.size()] = p[value.size() + 1] = 0x1A;
    } else {
        std::memcpy(p, valueMark, 4);
        putLe32(p + 4, static_cast<std::uint32_t>(total));
        std::memcpy(p + 8, value.constData(), static_cast<size_t>(value.size()));
    }
    const std::int64_t before = file_.size();
    try {
        file_.writeAt(std::int64_t(next) * blockSize_, data.constData(), data.size());
    } catch (const DbfError&) {
        // A write refused part way (a full disk) leaves no bytes of it behind; no record points there.
        try {
            if (file_.size() > before)
                file_.truncate(before);
        } catch (const DbfError&) {
        }
        throw;
    }
    putLe32(head, static_cast<std::uint32_t>(next + blocks));
    file_.writeAt(0, head, 4);
    return next;
}

} // namespace costrel::dbf
