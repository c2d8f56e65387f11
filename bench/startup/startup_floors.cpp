/*
 * Times the bare file work that start-up steps do on dBASE tables, using plain POSIX reads, writes
 * and syncs, so the program's own figures can be set beside it. Tables are found by
 * case-insensitive name. readLayout parses each table's fixed header and field descriptors, and
 * forEachRecord streams the records after that header to a visitor in blocks of whole records. The
 * timed functions and countRecords build on these two. Every copy is written with a .floor suffix,
 * synced, then unlinked before the next table.
 */
#include "startup/startup_floors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace costrel::bench {

namespace {

// Every read and write uses blocks of 1 MiB; forEachRecord trims this to a whole number of
// records.
constexpr size_t blockBytes = 1 << 20;

// The tables a pack start packs, in its order.
const char* const packedTables[] = {
    "mycomp.dbf",   "company.dbf", "projects.dbf", "parts.dbf",   "labor.dbf", "iparts.dbf",
    "ilabor.dbf",   "iproj.dbf",   "estimate.dbf", "assy.dbf",    "rates.dbf", "estnames.dbf",
    "bid.dbf",      "bidfrmt.dbf", "fields.dbf",   "cfields.dbf", "other.dbf", "iother.dbf",
    "hourssum.dbf", "matssum.dbf", "locssum.dbf",  "cest.dbf",    "wo1.dbf",   "wo2.dbf",
};

// Owns one descriptor for its scope, so a throw further on still closes it. A failed open throws
// rather than leaving -1, and the 0644 mode matters only with O_CREAT.
struct Fd {
    int fd = -1;
    Fd(const QString& path, int flags)
        : fd(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0644))
    {
        if (fd < 0)
            throw std::runtime_error("cannot open " + path.toStdString());
    }
    ~Fd() { ::close(fd); }
};

// Loops because write may accept fewer bytes than asked; a return of 0 or less throws.
void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            throw std::runtime_error("write failed");
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Stops only when size bytes have arrived or the file ends, so a shorter result means end of file
// and 0 means nothing was left.
size_t readSome(int fd, char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0)
            throw std::runtime_error("read failed");
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// A file of the folder by its name without regard to case; empty when there is none.
QString findFile(const QString& folder, const QString& name)
{
    // Returns the first match in the listing's order, and scans the whole listing on every call.
    for (const QString& entry : QDir(folder).entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    return {};
}

// For .../Estimate.DBF and "ctg" this looks for estimate.ctg in the same folder,
// case-insensitively; completeBaseName keeps all dots but the last, so a.b.dbf gives a.b.ctg.
QString companion(const QString& tablePath, const char* extension)
{
    const QFileInfo info(tablePath);
    return findFile(info.path(), info.completeBaseName() + QLatin1Char('.') + QLatin1String(extension));
}

struct Layout {
    std::uint32_t records = 0;
    std::uint16_t headerLength = 0, recordLength = 0;
    int deletedX = -1; // offset of DELETEDX in the record
};

Layout readLayout(int fd, std::string& header)
{
    char fixed[32];
    if (::pread(fd, fixed, 32, 0) != 32)
        throw std::runtime_error("short table header");
    Layout l;
    std::memcpy(&l.records, fixed + 4, 4);
    std::memcpy(&l.headerLength, fixed + 8, 2);
    std::memcpy(&l.recordLength, fixed + 10, 2);
    header.resize(l.headerLength);
    if (::pread(fd, header.data(), l.headerLength, 0) != l.headerLength)
        throw std::runtime_error("short table header");
    // Offsets start at 1 because each record's first byte is the deletion flag.
    int offset = 1;
    // Descriptors are 32 bytes each after the 32-byte fixed part and end at a carriage return.
    // Byte 16 of each gives its field's width, so widths 1 and 10 put the third field at offset
    // 12.
    for (size_t at = 32; at + 32 <= header.size() && header[at] != '\r'; at += 32) {
        // strncmp stops at the name's NUL padding, so only a field named exactly DELETEDX matches.
        if (std::strncmp(header.data() + at, "DELETEDX", 11) == 0)
            l.deletedX = offset;
        offset += static_cast<unsigned char>(header[at + 16]);
    }
    return l;
}

bool kept(const char* record, const Layout& l, Survivors keep)
{
    if (keep == Survivors::All)
        return true;
    if (record[0] == '*')
        return false;
    // A table without DELETEDX falls back to the deletion flag alone.
    if (keep == Survivors::NotRemoved || l.deletedX < 0)
        return true;
    const char flag = record[l.deletedX];
    return !(flag == 'T' || flag == 't' || flag == 'Y' || flag == 'y');
}

// Calls visit(record) for every record of the table, reading it in blocks.
template <typename Visit> Layout forEachRecord(const QString& path, std::string& header, Visit visit)
{
    Fd in(path, O_RDONLY);
    const Layout l = readLayout(in.fd, header);
    // With 300-byte records, 1048576 % 300 is 76, so the block holds exactly 3495 records. max
    // keeps the modulo from dividing by zero.
    std::vector<char> block(blockBytes - blockBytes % std::max<size_t>(1, l.recordLength));
    std::uint32_t left = l.records;
    ::lseek(in.fd, l.headerLength, SEEK_SET);
    while (left > 0 && l.recordLength > 0) {
        const size_t want = std::min<size_t>(block.size() / l.recordLength, left) * l.recordLength;
        const size_t got = readSome(in.fd, block.data(), want);
        const size_t n = got / l.recordLength;
        for (size_t i = 0; i < n; ++i)
            visit(block.data() + i * l.recordLength);
        // A short read means the file ends before its header's count; any trailing partial record
        // is dropped.
        if (got < want)
            break;
        left -= static_cast<std::uint32_t>(n);
    }
    return l;
}

void copyWhole(const QString& from, const QString& to)
{
    Fd in(from, O_RDONLY);
    Fd out(to, O_WRONLY | O_CREAT | O_TRUNC);
    std::vector<char> block(blockBytes);
    while (const size_t n = readSome(in.fd, block.data(), block.size()))
        writeAll(out.fd, block.data(), n);
    ::fsync(out.fd);
}

} // namespace

QStringList packedTableFiles(const QString& folder)
{
    QStringList files;
    // Keeps packedTables order, returns names in their on-disk case and leaves out absent tables.
    for (const char* name : packedTables)
        if (const QString path = findFile(folder, QString::fromLatin1(name)); !path.isEmpty())
            files << QFileInfo(path).fileName();
    return files;
}

double readTablesAndWriteTagsSeconds(const QString& folder, const QStringList& files)
{
    QElapsedTimer timer;
    timer.start();
    std::string header;
    long long sum = 0;
    for (const QString& file : files) {
        const QString path = QDir(folder).filePath(file);
        // Summing first bytes gives the reads a result, so they cannot be optimised away.
        forEachRecord(path, header, [&](const char* record) { sum += record[0]; });
        if (const QString tags = companion(path, "ctg"); !tags.isEmpty()) {
            const QString copy = tags + QStringLiteral(".floor");
            copyWhole(tags, copy);
            ::unlink(QFile::encodeName(copy).constData());
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    return sum == -1 ? 0 : seconds; // the sum keeps the reads
}

double copyTablesSeconds(const QString& folder, const QStringList& files, Survivors keep)
{
    QElapsedTimer timer;
    timer.start();
    std::string header;
    for (const QString& file : files) {
        const QString path = QDir(folder).filePath(file);
        const QString copy = path + QStringLiteral(".floor");
        {
            Fd out(copy, O_WRONLY | O_CREAT | O_TRUNC);
            Fd in(path, O_RDONLY);
            // This layout serves the header write and the keep test; forEachRecord reopens the
            // table and refills header with the same bytes.
            Layout l = readLayout(in.fd, header);
            writeAll(out.fd, header.data(), header.size());
            std::vector<char> batch;
            // Since the batch is flushed once it reaches blockBytes, it peaks at blockBytes - 1 +
            // recordLength bytes, and this reserve means it never reallocates.
            batch.reserve(blockBytes + l.recordLength);
            forEachRecord(path, header, [&](const char* record) {
                if (!kept(record, l, keep))
                    return;
                batch.insert(batch.end(), record, record + l.recordLength);
                if (batch.size() >= blockBytes) {
                    writeAll(out.fd, batch.data(), batch.size());
                    batch.clear();
                }
            });
            writeAll(out.fd, batch.data(), batch.size());
            ::fsync(out.fd);
        }
        ::unlink(QFile::encodeName(copy).constData());
        // The memo file is copied whole, with no record filtering.
        if (const QString memo = companion(path, "dbt"); !memo.isEmpty()) {
            copyWhole(memo, memo + QStringLiteral(".floor"));
            ::unlink(QFile::encodeName(memo + QStringLiteral(".floor")).constData());
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

RecordCounts countRecords(const QString& folder, const QString& file)
{
    RecordCounts counts;
    std::string header;
    // The layout is read up front because the visitor needs DELETEDX's offset, and forEachRecord
    // returns its layout only after visiting.
    Layout l;
    {
        Fd in(QDir(folder).filePath(file), O_RDONLY);
        l = readLayout(in.fd, header);
    }
    forEachRecord(QDir(folder).filePath(file), header, [&](const char* record) {
        ++counts.records;
        // A record counts in at most one of removed and softDeleted. One flagged '*' is removed;
        // one with DELETEDX T, t, Y or y and no '*' is soft-deleted. Without a DELETEDX field,
        // softDeleted stays 0.
        counts.removed += record[0] == '*';
        counts.softDeleted += !kept(record, l, Survivors::NotSoftDeleted) && record[0] != '*';
    });
    return counts;
}

double rawReadSeconds(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    Fd in(path, O_RDONLY);
    std::vector<char> block(blockBytes);
    // readSome returns 0 only at end of file, so this reads the whole file and discards it.
    while (readSome(in.fd, block.data(), block.size()) > 0) {
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace costrel::bench
