#include "platform/dbf/table.h"

#include "platform/dbf/codepage.h"
#include "platform/dbf/own_opens.h"
#include "platform/dbf/side_file_carry.h"
#include "platform/dbf/table_commit.h"
#include "platform/dbf/table_impl.h"
#include "platform/dbf/table_paths.h"
#include "platform/dbf/write_journal.h"
#include "platform/os/clock.h"
#include "platform/os/work_aside.h"

#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace costrel::dbf {

namespace {

constexpr int cacheBytes = 256 * 1024;

std::string_view trimmed(const char* p, int width)
{
    int b = 0, e = width;
    while (b < e && (p[b] == ' ' || p[b] == '\0'))
        ++b;
    while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\0'))
        --e;
    return {p + b, static_cast<size_t>(e - b)};
}

std::uint32_t memoBlock(std::string_view s)
{
    std::uint32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : 0;
}

void putRightAligned(char* dest, int width, const char* text, int length)
{
    std::memset(dest, ' ', static_cast<size_t>(width - length));
    std::memcpy(dest + width - length, text, static_cast<size_t>(length));
}

} // namespace

// ---- Impl helpers -------------------------------------------------------------------------

void Table::Impl::throwClosed()
{
    throw DbfError(ErrorCode::TableClosed);
}

void Table::Impl::throwBadField(int field) const
{
    requireOpen();
    throw DbfError(ErrorCode::FieldNotFound, QStringLiteral("field number %1").arg(field));
}

const char* Table::Impl::recordBytesSlow(int r)
{
    if (r < 1 || r > static_cast<int>(header.recordCount))
        throw DbfError(ErrorCode::RecordOutOfRange, QStringLiteral("%1 in %2").arg(r).arg(path));
    const int len = header.recordLength;
    if (r > flushedCount)
        return pendingAppends.data() + std::int64_t(r - flushedCount - 1) * len;
    // Mapping the whole file (and room to grow) serves reads anywhere at memory speed. A remap may
    // move the bytes the buffer lies in.
    ownBuffer();
    if (view.ensure(file, recordOffset(r) + len))
        return view.data() + recordOffset(r);
    if (r >= cacheFirst && r < cacheFirst + cacheCount)
        return cache.data() + std::int64_t(r - cacheFirst) * len;
    const int perChunk = std::max(1, cacheBytes / len);
    const int n = std::min(perChunk, flushedCount - r + 1);
    cache.resize(static_cast<size_t>(perChunk) * len);
    cacheCount = 0;
    const std::int64_t got = file.readSomeAt(recordOffset(r), cache.data(), std::int64_t(n) * len);
    if (got < len) {
        checkNotCut(); // names a file another program cut short as such
        throw DbfError(ErrorCode::ReadFailed, path + QStringLiteral(": record %1").arg(r));
    }
    cacheFirst = r;
    cacheCount = static_cast<int>(got / len);
    return cache.data();
}

void Table::Impl::invalidateOrders()
{
    for (auto& [name, order] : orders)
        order.built = false;
    live.built = false;
}

bool Table::Impl::noteFileState(bool counterMoved)
{
    const FileStamp now = fileStamp(file);
    const bool outside = now != seenStamp && !counterMoved && file.writes() == seenWrites;
    seenStamp = now;
    seenWrites = file.writes();
    if (!outside)
        return false;
    ++outsideWrites;
    dropCache();
    invalidateOrders();
    for (auto& [name, order] : orders)
        order.kept = false;
    return true;
}

void Table::Impl::lockHeader()
{
    if (mode == OpenMode::Shared)
        file.lock(locks::header, 1, true, true);
}

void Table::Impl::unlockHeader()
{
    if (mode == OpenMode::Shared)
        file.unlock(locks::header, 1);
}

void Table::Impl::readCountAndCounter()
{
    unsigned char head[20];
    file.readAt(0, head, 20);
    header.recordCount = head[4] | (head[5] << 8) | (head[6] << 16) | (std::uint32_t(head[7]) << 24);
    header.changeCounter = head[16] | (head[17] << 8) | (head[18] << 16) | (std::uint32_t(head[19]) << 24);
}

DbfError shortFileError(const QString& path, std::int64_t headerCount, std::int64_t inFile)
{
    return DbfError(ErrorCode::ReadFailed,
                    path + QStringLiteral(": the file is shorter than its header says (%1 records; the file "
                                          "holds %2)")
                               .arg(headerCount)
                               .arg(inFile));
}

DbfError cutWhileOpenError(const QString& path, std::int64_t headerCount, std::int64_t inFile)
{
    return DbfError(ErrorCode::ReadFailed,
                    path + QStringLiteral(": the file is shorter than its header says (%1 records; the file "
                                          "holds %2). Another program cut it short while it was open; "
                                          "nothing is written to it. Close the program and start it "
                                          "again: it offers to shorten the table to the records in its "
                                          "file.")
                               .arg(headerCount)
                               .arg(inFile));
}

std::int64_t Table::Impl::wholeRecordsInFile() const
{
    return std::max<std::int64_t>((file.size() - header.headerLength) / header.recordLength, 0);
}

void Table::Impl::checkCount()
{
    const std::int64_t complete = wholeRecordsInFile();
    std::int64_t count = header.recordCount;
    // Records cut off by another program are never dropped here: the user decides (shortenToFile()).
    if (complete < count)
        throw shortFileError(path, count, complete);
    // Records past the header's count are an append whose header update was lost: they start with a
    // deletion flag. The end-of-file marker, or padding after it, ends them.
    const int len = header.recordLength;
    const std::int64_t perChunk = std::max(1, (1 << 20) / len);
    std::vector<char> chunk;
    while (count < complete) {
        const std::int64_t n = std::min(perChunk, complete - count);
        chunk.resize(static_cast<size_t>(n * len));
        file.readAt(recordOffset(static_cast<int>(count + 1)), chunk.data(), n * len);
        std::int64_t i = 0;
        while (i < n &&
               (chunk[static_cast<size_t>(i * len)] == ' ' || chunk[static_cast<size_t>(i * len)] == '*'))
            ++i;
        count += i;
        if (i < n)
            break;
    }
    if (count == std::int64_t(header.recordCount))
        return;
    header.recordCount = static_cast<std::uint32_t>(count);
    if (file.writable()) {
        ownCounter = ++header.changeCounter;
        writeHeaderCounts(file, header.recordCount, header.lastUpdate, header.changeCounter);
        const char eof = static_cast<char>(header::endOfFile);
        file.writeAt(recordOffset(header.recordCount + 1), &eof, 1);
    }
}

void Table::Impl::noteChange()
{
    invalidateOrders();
    if (mode == OpenMode::Exclusive) {
        // The header goes out at the flush; the clock is read once for the changes until then,
        // not once for each of a million records.
        if (!headerDirty)
            header.lastUpdate = os::currentDateTime().date();
        ownCounter = ++header.changeCounter;
        headerDirty = true;
        return;
    }
    header.lastUpdate = os::currentDateTime().date();
    lockHeader();
    try {
        const std::uint32_t count = header.recordCount;
        readCountAndCounter();
        const std::uint32_t counterBefore = header.changeCounter;
        const FileStamp stampBefore = carry ? fileStamp(file) : FileStamp{};
        ownCounter = ++header.changeCounter;
        writeHeaderCounts(file, header.recordCount, header.lastUpdate, header.changeCounter);
        if (carry) {
            // Still under the header lock, with the records claimed: nobody else can write meanwhile.
            const TableState now{fileStamp(file), header.changeCounter, static_cast<int>(header.recordCount)};
            carry->ownWrite(stampBefore, now.stamp);
            if (header.recordCount == count)
                carry->restamp(counterBefore, now);
        }
        header.recordCount = std::max(header.recordCount, count);
    } catch (...) {
        unlockHeader();
        throw;
    }
    unlockHeader();
}

void Table::Impl::flushAppends()
{
    if (mode != OpenMode::Exclusive)
        return;
    if (!pendingAppends.empty()) {
        pendingAppends.push_back(static_cast<char>(header::endOfFile));
        const std::int64_t at = recordOffset(flushedCount + 1);
        const auto n = static_cast<std::int64_t>(pendingAppends.size());
        try {
            writeAppended(at, pendingAppends.data(), n);
            // A block this large is most often a table being built (a pack, an upgrade), which is
            // synced before it replaces the old one: its disk writes start now, beside the building.
            if (n >= std::int64_t(1) << 20)
                file.startWriteBack(at, n - 1);
        } catch (...) {
            pendingAppends.pop_back(); // the records stay for the next try
            throw;
        }
        pendingAppends.clear();
        flushedCount = static_cast<int>(header.recordCount);
        headerDirty = true;
    }
    if (headerDirty) {
        writeHeaderCounts(file, header.recordCount, header.lastUpdate, header.changeCounter);
        headerDirty = false;
    }
}

void Table::Impl::writeAppended(std::int64_t at, const char* data, std::int64_t n)
{
    const std::int64_t before = file.size();
    if (before < at) // another program cut records off: the new ones would follow a hole
        throw cutWhileOpenError(path, (at - header.headerLength) / header.recordLength, wholeRecordsInFile());
    std::vector<char> old(static_cast<size_t>(std::clamp<std::int64_t>(before - at, 0, n)));
    if (!old.empty())
        file.readAt(at, old.data(), static_cast<std::int64_t>(old.size()));
    try {
        file.writeAt(at, data, n);
    } catch (...) {
        try {
            if (!old.empty())
                file.writeAt(at, old.data(), static_cast<std::int64_t>(old.size()));
            // Only bytes past the records' end go, which no reader of the table touches.
            if (file.size() > before)
                file.truncate(before);
        } catch (const DbfError&) {
        }
        throw;
    }
}

void Table::Impl::checkNotCut()
{
    const std::int64_t size = file.size();
    const bool cut = view.cut();
    if (cut || size < view.validLength()) {
        if (inPlace) {
            // The current record may lie in the part that was cut off.
            if (current - view.data() + header.recordLength <= size)
                ownBuffer();
            current = record.data();
            inPlace = false;
        }
        view.unmap();
    }
    if (cut)
        invalidateOrders(); // keys may have been read as zeros
    if (size < recordOffset(flushedCount + 1)) {
        dropCache();
        throw cutWhileOpenError(path, flushedCount, wholeRecordsInFile());
    }
}

void Table::Impl::writeMemos()
{
    if (!memoPending)
        return;
    if (!memo.isOpen())
        throw DbfError(ErrorCode::MemoMissing, path);
    lockHeader();
    try {
        for (size_t i = 0; i < pendingMemo.size(); ++i) {
            PendingMemo& m = pendingMemo[i];
            if (!m.set)
                continue;
            char* dest = writableField(static_cast<int>(i));
            if (m.blank) {
                std::memset(dest, ' ', 10);
            } else {
                char digits[16];
                auto r = std::to_chars(digits, digits + sizeof digits, memo.append(m.data));
                putRightAligned(dest, 10, digits, static_cast<int>(r.ptr - digits));
            }
            m = PendingMemo{};
        }
    } catch (...) {
        unlockHeader();
        throw;
    }
    unlockHeader();
    memoPending = false;
}

void Table::Impl::writeRecordBytes(int r, const char* bytes, std::int64_t n, int offsetInRecord)
{
    placeRecordBytes(r, bytes, n, offsetInRecord);
    noteChange();
    WriteJournal::note(path, ownCounter, r);
}

void Table::Impl::placeRecordBytes(int r, const char* bytes, std::int64_t n, int offsetInRecord)
{
    if (r > flushedCount) {
        std::memcpy(pendingAppends.data() + std::int64_t(r - flushedCount - 1) * header.recordLength +
                        offsetInRecord,
                    bytes, static_cast<size_t>(n));
    } else {
        writeInPlace(recordOffset(r) + offsetInRecord, bytes, n);
        if (r >= cacheFirst && r < cacheFirst + cacheCount)
            std::memcpy(cache.data() + std::int64_t(r - cacheFirst) * header.recordLength + offsetInRecord,
                        bytes, static_cast<size_t>(n));
    }
}

void Table::Impl::writeInPlace(std::int64_t offset, const char* bytes, std::int64_t n)
{
    // A record of a file cut short may have been read as zeros, with no fault, from the page the new
    // end lies in: nothing is written over it or past the end.
    checkNotCut();
    if (mode != OpenMode::Shared) {
        file.writeAt(offset, bytes, n);
        return;
    }
    // Held for the write alone, never while waiting for another lock.
    file.lock(locks::inPlace, 1, true, true);
    try {
        const FileStamp before = carry ? fileStamp(file) : FileStamp{};
        file.writeAt(offset, bytes, n);
        if (carry)
            carry->ownWrite(before, fileStamp(file));
    } catch (...) {
        file.unlock(locks::inPlace, 1);
        throw;
    }
    file.unlock(locks::inPlace, 1);
}

QByteArray Table::Impl::readMemo(int field) const
{
    return readMemoAt(fieldBytes(field));
}

QByteArray Table::Impl::readMemoAt(const char* fieldBytes) const
{
    const std::uint32_t block = memoBlock(trimmed(fieldBytes, 10));
    if (block == 0)
        return {};
    if (!memo.isOpen())
        throw DbfError(ErrorCode::MemoMissing, path);
    return memo.read(block);
}

// ---- Opening and closing ------------------------------------------------------------------

Table::Table() : d(std::make_unique<Impl>()) {}
Table::~Table()
{
    close();
    own_opens::destroyed(*this);
}
Table::Table(Table&& other) noexcept : d(std::move(other.d))
{
    own_opens::moved(other, *this);
}
Table& Table::operator=(Table&& other) noexcept
{
    if (this != &other) {
        close();
        d = std::move(other.d);
        own_opens::moved(other, *this);
    }
    return *this;
}

namespace {

using OpenedTable = TableAccess::Impl;

// The table's path, a create or copy to it interrupted after its commit point finished first, and a
// change of it interrupted before its end carried out; `refused` tells of a record of a change that
// was not carried out.
QString pathAfterInterruptedCommits(const QString& folder, const QString& name, QString& refused)
{
    QString path = resolveTablePath(folder, name);
    if (!QFileInfo::exists(path)) {
        const QString unfinished = unfinishedCommitTable(folder, name);
        if (!unfinished.isEmpty()) {
            refused = recoverInterruptedCommit(unfinished);
            path = resolveTablePath(folder, name);
        }
        if (!QFileInfo::exists(path)) {
            recoverInterruptedCommit(path); // what a create or copy killed before its commit left
            throw DbfError(refused.isEmpty() ? ErrorCode::TableNotFound : ErrorCode::OpenFailed,
                           refused.isEmpty() ? path : refused);
        }
    }
    if (refused.isEmpty())
        refused = recoverInterruptedCommit(path);
    return path;
}

// Opens the file and takes its open lock (shared, or alone for an exclusive open). A file replaced
// between its open and its lock (by a change that held the table until then) is not the table any
// more: what was written to it would be lost. The new one is opened instead.
void openAndLock(OpenedTable& t, const QString& path, OpenMode mode)
{
    for (int attempt = 1;; ++attempt) {
        try {
            t.file.open(path, FileHandle::Access::ReadWrite);
        } catch (const DbfError& e) {
            if (mode == OpenMode::Exclusive || e.code() != ErrorCode::OpenFailed)
                throw;
            t.file.open(path, FileHandle::Access::ReadOnly);
        }
        if (!t.file.lock(locks::open, 1, mode == OpenMode::Exclusive, false))
            throw DbfError(ErrorCode::TableBusy, path);
        if (!t.file.unlinked())
            return;
        t.file.close();
        if (attempt == 5)
            throw DbfError(ErrorCode::TableBusy, beingReplaced(path));
        recoverInterruptedCommit(path);
    }
}

// The header, its code page and the record count, read under the header's lock.
void readHeader(OpenedTable& t)
{
    t.header = readTableHeader(t.file);
    t.codePage = CodePage::forDriver(t.header.languageDriver);
    if (!t.codePage) {
        const int number = CodePage::numberOfDriver(t.header.languageDriver);
        throw DbfError(ErrorCode::NotATable,
                       t.path + QStringLiteral(": text in code page %1 (language driver 0x%2) cannot be read")
                                    .arg(number ? QString::number(number) : QStringLiteral("unknown"))
                                    .arg(t.header.languageDriver, 2, 16, QLatin1Char('0')));
    }
    t.lockHeader();
    try {
        t.readCountAndCounter();
        t.checkCount();
    } catch (...) {
        t.unlockHeader();
        throw;
    }
    t.unlockHeader();
    t.flushedCount = static_cast<int>(t.header.recordCount);
    t.noteFileState(true);
}

void openMemo(OpenedTable& t)
{
    if (!t.header.hasMemo())
        return;
    const QString memoPath = companionPath(t.path, memoExtension);
    if (!QFileInfo::exists(memoPath))
        throw DbfError(ErrorCode::MemoMissing, memoPath);
    t.memo.open(memoPath, t.file.writable() ? FileHandle::Access::ReadWrite : FileHandle::Access::ReadOnly,
                memoKindOfTable(t.header.version));
}

// The index tags: this engine's tag file, or else those of a legacy index file.
void readTags(OpenedTable& t)
{
    t.tagPath = companionPath(t.path, tagExtension);
    if (QFileInfo::exists(t.tagPath)) {
        t.tags = readTagFile(t.tagPath);
        try {
            validateTags(t.tags, t.header.fields);
        } catch (const DbfError&) {
            throw DbfError(ErrorCode::TagFileDamaged, t.tagPath);
        }
        return;
    }
    const QString mdx = companionPath(t.path, legacyIndexExtension);
    if (QFileInfo::exists(mdx)) {
        t.tags = readLegacyIndexTags(mdx);
        t.legacyTags = true;
    }
}

// The record buffer, and the fields sorted by how their values are read.
void prepareRecord(OpenedTable& t)
{
    t.record.assign(static_cast<size_t>(t.header.recordLength), ' ');
    t.current = t.record.data();
    t.inPlace = false;
    for (size_t i = 0; i < t.header.fields.size(); ++i) {
        const FieldDef& f = t.header.fields[i];
        if (f.type == FieldType::Numeric) {
            t.numericFields.push_back(
                {static_cast<int>(i), NumericPlan::make(t.header.offsets[i], f.width, f.decimals)});
            continue;
        }
        (f.type == FieldType::Character ? t.textFields
         : f.type == FieldType::Logical ? t.logicalFields
                                        : t.otherFields)
            .push_back({static_cast<int>(i), t.header.offsets[i], f.width, f.decimals});
    }
    t.pendingMemo.assign(t.header.fields.size(), PendingMemo{});
}

} // namespace

void Table::open(const QString& folder, const QString& name, OpenMode mode)
{
    close();
    if (!d)
        d = std::make_unique<Impl>();
    QString refused;
    const QString path = pathAfterInterruptedCommits(folder, name, refused);
    Impl& t = *d;
    // Known as this thread's from before its lock: a step on another thread waits for the open to end
    // rather than take it for another workstation's.
    own_opens::opening(*this, path);
    try {
        openAndLock(t, path, mode);
        t.refusedChange = refused;
        t.path = path;
        t.mode = mode;
        readHeader(t);
        openMemo(t);
        readTags(t);
        prepareRecord(t);
        adoptParkedOrders(t);
        own_opens::opened(*this);
    } catch (...) {
        t.memo.close();
        t.file.close();
        d = std::make_unique<Impl>();
        own_opens::closed(*this);
        throw;
    }
}

void Table::close()
{
    if (!d || !d->file.isOpen())
        return;
    try {
        d->flushAppends();
    } catch (...) {
        // Closing never reports. Appends are written when they are made, or at the flush() that ends
        // their batch, so what is left here is a header count, which the next open repairs, or a
        // batch its owner gave up on.
    }
    for (int r : d->lockedRecords)
        d->file.unlock(locks::record(r), 1);
    outsideWrites(); // orders another program's write has made stale are not kept
    d->memo.close();
    d->file.close();
    std::unique_ptr<ParkedOrders> parked = parkOrders(*d);
    d = std::make_unique<Impl>();
    d->parkedOrders = std::move(parked);
    own_opens::closed(*this);
}

std::uint64_t Table::outsideWrites()
{
    if (!d || !d->file.isOpen())
        return 0;
    if (d->mode == OpenMode::Shared) {
        // Only the counter is read: the header as this table knows it changes at its refresh().
        std::uint32_t counter = d->header.changeCounter;
        try {
            unsigned char head[20];
            d->file.readAt(0, head, 20);
            counter = head[16] | (head[17] << 8) | (head[18] << 16) | (std::uint32_t(head[19]) << 24);
        } catch (const DbfError&) {
        }
        d->noteFileState(counter != d->header.changeCounter);
    }
    return d->outsideWrites;
}

void Table::forgetKeptOrders()
{
    if (d)
        d->parkedOrders.reset();
}

bool Table::isOpen() const
{
    return d && d->file.isOpen();
}
OpenMode Table::mode() const
{
    return d->mode;
}
QString Table::filePath() const
{
    return d->path;
}
QString Table::fileName() const
{
    return QFileInfo(d->path).fileName();
}

QString Table::refusedChange() const
{
    return d->refusedChange;
}

// ---- Structure and header -----------------------------------------------------------------

const std::vector<FieldDef>& Table::fields() const
{
    return d->header.fields;
}
int Table::fieldCount() const
{
    return static_cast<int>(d->header.fields.size());
}

int Table::fieldIndex(std::string_view name) const
{
    return dbf::fieldIndex(d->header, name);
}

int Table::field(std::string_view name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbfError(ErrorCode::FieldNotFound,
                       QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    return i;
}

const std::vector<TagDef>& Table::tags() const
{
    return d->tags;
}
int Table::tagCount() const
{
    return static_cast<int>(d->tags.size());
}
TableDef Table::definition() const
{
    return TableDef{d->header.fields, d->tags};
}
int Table::recordLength() const
{
    return d->header.recordLength;
}
int Table::recordCount() const
{
    return static_cast<int>(d->header.recordCount);
}
int Table::recordsInFile() const
{
    d->requireOpen();
    // Appends of a batch still in memory count: they follow the records on the disk.
    const std::int64_t onDisk = std::min<std::int64_t>(d->wholeRecordsInFile(), d->flushedCount);
    return static_cast<int>(onDisk + (std::int64_t(d->header.recordCount) - d->flushedCount));
}
QDate Table::lastUpdate() const
{
    return d->header.lastUpdate;
}

FileStamp Table::openFileStamp() const
{
    d->requireOpen();
    return fileStamp(d->file);
}

std::uint32_t Table::changeCounter() const
{
    d->requireOpen();
    if (d->mode == OpenMode::Exclusive)
        return d->header.changeCounter;
    unsigned char c[4];
    d->file.readAt(header::counterOffset, c, 4);
    return c[0] | (c[1] << 8) | (c[2] << 16) | (std::uint32_t(c[3]) << 24);
}

std::uint32_t Table::lastOwnChangeCounter() const
{
    return d->ownCounter;
}

bool Table::refresh()
{
    d->requireOpen();
    if (d->mode == OpenMode::Exclusive)
        return false;
    const std::uint32_t count = d->header.recordCount;
    const std::uint32_t counter = d->header.changeCounter;
    d->readCountAndCounter();
    // Counts only grow while the table is open shared (pack and empty need it exclusively).
    if (d->header.recordCount < count)
        d->header.recordCount = count;
    d->flushedCount = static_cast<int>(d->header.recordCount);
    d->checkNotCut();
    const bool changed = count != d->header.recordCount || counter != d->header.changeCounter;
    if (changed) {
        d->dropCache();
        d->invalidateOrders();
    }
    return d->noteFileState(changed) || changed;
}

void Table::beginBatch()
{
    d->requireOpen();
    d->batch = true;
}

void Table::flush()
{
    d->requireOpen();
    d->batch = false;
    d->flushAppends();
}

void Table::writeToDisk(const std::function<void()>& between)
{
    d->requireOpen();
    std::vector<FileHandle*> files{&d->file};
    if (d->memo.isOpen())
        files.push_back(&d->memo.file());
    // A few tens of milliseconds of a disk's writing, or less.
    constexpr std::int64_t piece = std::int64_t(8) << 20;
    os::runAside(
        [&] {
            for (FileHandle* file : files) {
                // Each piece's writes are started before the one ahead of it is waited for, so that
                // the disk always has the next piece to write.
                const std::int64_t size = file->size();
                if (size > 0)
                    file->startWriteBack(0, std::min(piece, size));
                for (std::int64_t at = 0; at < size; at += piece) {
                    if (at + piece < size)
                        file->startWriteBack(at + piece, std::min(piece, size - at - piece));
                    file->waitWriteBack(at, std::min(piece, size - at));
                }
            }
        },
        between);
}

} // namespace costrel::dbf
