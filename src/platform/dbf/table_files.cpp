// Whole-table operations: create, copy, pack, sort, empty, delete, structure comparison. Each one that
// replaces files does it as one commit of all of them.

#include "platform/dbf/background_close.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_commit.h"

#include "platform/dbf/table_impl.h"
#include "platform/dbf/table_pack.h"
#include "platform/dbf/table_paths.h"
#include "platform/os/clock.h"
#include "platform/os/file_writes.h"
#include "platform/os/work_aside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

namespace costrel::dbf {

namespace {

std::function<void(std::string_view)>& stepHook()
{
    static std::function<void(std::string_view)> hook;
    return hook;
}

void writeWhole(const QString& path, const QByteArray& bytes)
{
    FileHandle f;
    f.open(path, FileHandle::Access::ReadWrite);
    f.writeAt(0, bytes.constData(), bytes.size());
    f.close();
}

void copyFile(const QString& from, const QString& to)
{
    FileHandle in;
    in.open(from, FileHandle::Access::ReadOnly);
    FileHandle out;
    out.open(to, FileHandle::Access::ReadWrite, FileHandle::Create::Truncate);
    std::vector<char> buffer(1 << 20);
    std::int64_t offset = 0;
    for (;;) {
        const std::int64_t n = in.readSomeAt(offset, buffer.data(), static_cast<std::int64_t>(buffer.size()));
        if (n == 0)
            break;
        out.writeAt(offset, buffer.data(), n);
        offset += n;
    }
    out.sync();
}

std::vector<FieldDef> normalized(std::vector<FieldDef> fields)
{
    for (FieldDef& f : fields) {
        if (f.width == 0 && f.type == FieldType::Logical)
            f.width = 1;
        if (f.width == 0 && f.type == FieldType::Date)
            f.width = 8;
        if (f.width == 0 && isMemoType(f.type))
            f.width = 10;
    }
    return fields;
}

// Opens an existing table exclusively so nobody else uses it while its files are replaced.
// A file that is not a readable table may be replaced all the same.
Table claimExisting(const QString& folder, const QString& name)
{
    Table t;
    if (!tableExists(folder, name))
        return t;
    try {
        t.open(folder, name, OpenMode::Exclusive);
    } catch (const DbfError& e) {
        if (e.code() == ErrorCode::TableBusy)
            throw;
    }
    return t;
}

// Writes records (already in their final order) to a new table file with the header of the old one.
class TableWriter {
public:
    TableWriter(const QString& path, const TableAccess::Impl& source, std::uint32_t count)
    {
        file_.open(path, FileHandle::Access::ReadWrite, FileHandle::Create::Truncate);
        std::vector<char> head(static_cast<size_t>(source.header.headerLength));
        source.file.readAt(0, head.data(), static_cast<std::int64_t>(head.size()));
        file_.writeAt(0, head.data(), static_cast<std::int64_t>(head.size()));
        offset_ = source.header.headerLength;
        count_ = count;
        counter_ = source.header.changeCounter + 1;
    }
    void add(const char* record, int length)
    {
        buffer_.append(record, static_cast<size_t>(length));
        if (static_cast<std::int64_t>(buffer_.size()) >= blockSize)
            drain();
    }
    // With the record count known only at the end.
    void finish(std::uint32_t count, const PassProgress& progress = {})
    {
        count_ = count;
        finish(progress);
    }
    // The blocks are waited for one at a time, so that the sync after them has only the header and
    // the size of the file left. Both wait for the disk, for as long as it takes: they run on a thread
    // of their own, which touches nothing but this new file, while the progress is told.
    void finish(const PassProgress& progress = {})
    {
        buffer_.push_back(static_cast<char>(header::endOfFile));
        drain();
        writeHeaderCounts(file_, count_, os::currentDateTime().date(), counter_);
        const std::int64_t size = offset_;
        os::runAside(
            [&](const os::AsideProgress& tell) {
                for (std::int64_t at = 0; at < size; at += blockSize) {
                    file_.waitWriteBack(at, std::min(blockSize, size - at));
                    tell(std::min(at + blockSize, size), size);
                }
                file_.sync();
            },
            progress ? os::AsideProgress([&](std::int64_t done, std::int64_t) { progress(done, size); })
                     : os::AsideProgress());
        file_.close();
    }

private:
    static constexpr std::int64_t blockSize = std::int64_t(4) << 20;
    // Each block's disk writes start as it leaves, so the sync at the end waits for little more
    // than the last block rather than for the whole file after the copy.
    void drain()
    {
        const auto n = static_cast<std::int64_t>(buffer_.size());
        file_.writeAt(offset_, buffer_.data(), n);
        file_.startWriteBack(offset_, n);
        offset_ += n;
        buffer_.clear();
    }
    FileHandle file_;
    std::string buffer_;
    std::int64_t offset_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t counter_ = 0;
};

} // namespace

void maintenanceStep(std::string_view step)
{
    if (stepHook())
        stepHook()(step);
}

void setMaintenanceStepHook(std::function<void(std::string_view)> hook)
{
    stepHook() = std::move(hook);
}

void createTable(const QString& folder, const QString& name, const TableDef& definition)
{
    const std::vector<FieldDef> fields = normalized(definition.fields);
    validateFields(fields);
    validateTags(definition.tags, fields);
    if (!QFileInfo(folder).isDir())
        throw DbfError(ErrorCode::OpenFailed, folder + QStringLiteral(": no such folder"));
    Table existing = claimExisting(folder, name);
    const QString path = resolveTablePath(folder, name);
    TableCommit change(path);
    bool memo = false;
    for (const FieldDef& f : fields)
        memo = memo || isMemoType(f.type);
    const QString memoPath = companionPath(path, memoExtension);
    if (memo)
        MemoFile::create(change.stage(memoPath), QFileInfo(path).completeBaseName());
    else
        change.remove(memoPath);
    const QString tagPath = companionPath(path, tagExtension);
    writeWhole(change.stage(tagPath), tagFileText(definition.tags));
    change.remove(companionPath(path, legacyIndexExtension));
    QByteArray head = buildTableHeader(fields, 0, os::currentDateTime().date(), 0);
    head.append(static_cast<char>(header::endOfFile));
    writeWhole(change.stage(path), head);
    change.commit();
}

TableDef readStructure(const QString& folder, const QString& name)
{
    const QString path = resolveTablePath(folder, name);
    FileHandle f;
    f.open(path, FileHandle::Access::ReadOnly);
    TableDef def;
    def.fields = readTableHeader(f).fields;
    const QString tagPath = companionPath(path, tagExtension);
    const QString mdx = companionPath(path, legacyIndexExtension);
    if (QFileInfo::exists(tagPath))
        def.tags = readTagFile(tagPath);
    else if (QFileInfo::exists(mdx))
        def.tags = readLegacyIndexTags(mdx);
    return def;
}

void checkTableLengths(const QString& folder, const QString& name)
{
    FileHandle f;
    f.open(resolveTablePath(folder, name), FileHandle::Access::ReadOnly);
    const TableHeader h = readTableHeader(f);
    // The header ends with the field list's terminator, or with zero bytes after it that some dBASE
    // programs leave there. A header length even one byte longer takes in the first record's deletion
    // flag (or the end-of-file marker), and every record would be read shifted.
    const std::int64_t terminatorAt = 32 + 32 * std::int64_t(h.fields.size());
    std::vector<char> rest(static_cast<size_t>(std::max<std::int64_t>(h.headerLength - terminatorAt, 0)));
    if (!rest.empty())
        f.readAt(terminatorAt, rest.data(), static_cast<std::int64_t>(rest.size()));
    if (rest.empty() || rest[0] != 0x0D ||
        std::any_of(rest.begin() + 1, rest.end(), [](char c) { return c != 0; }))
        throw DbfError(ErrorCode::HeaderDamaged,
                       f.path() + QStringLiteral(": its header length of %1 bytes does not agree with its %2 "
                                                 "fields, whose list ends at byte %3")
                                      .arg(h.headerLength)
                                      .arg(h.fields.size())
                                      .arg(terminatorAt + 1));
    const std::int64_t records = std::int64_t(h.headerLength) + std::int64_t(h.recordCount) * h.recordLength;
    const std::int64_t size = f.size();
    if (size != records && size != records + 1)
        throw DbfError(ErrorCode::HeaderDamaged,
                       f.path() + QStringLiteral(": its header (%1 bytes, %2 records of %3 bytes) does not "
                                                 "agree with the file's length of %4 bytes")
                                      .arg(h.headerLength)
                                      .arg(h.recordCount)
                                      .arg(h.recordLength)
                                      .arg(size));
}

int tagCount(const QString& folder, const QString& name)
{
    return static_cast<int>(readStructure(folder, name).tags.size());
}

namespace {

// The memo block a memo field's bytes point to; 0 for none (blank, or not a number).
std::uint32_t memoPointer(const char* field)
{
    const std::string_view s(field, 10);
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return 0;
    return static_cast<std::uint32_t>(
        QByteArray(field + b, static_cast<qsizetype>(10 - b)).trimmed().toUInt());
}

// A memo field's bytes as a pack writes them: the block number right-aligned in spaces.
void putMemoPointer(char* field, std::uint32_t block)
{
    const std::string digits = std::to_string(block);
    std::memset(field, ' ', 10);
    std::memcpy(field + 10 - digits.size(), digits.data(), digits.size());
}

// Reads a file front to back in large blocks for a pass that looks at a few bytes at increasing
// offsets: one read for many values rather than one each.
class ForwardReader {
public:
    explicit ForwardReader(const FileHandle& file) : file_(file) {}
    // The n bytes at offset, or nullptr where the file ends before them.
    const unsigned char* at(std::int64_t offset, int n)
    {
        if (offset < start_ || offset + n > start_ + filled_) {
            buffer_.resize(std::max<size_t>(buffer_.size(), 1 << 20));
            start_ = offset;
            filled_ = file_.readSomeAt(offset, buffer_.data(), static_cast<std::int64_t>(buffer_.size()));
            if (filled_ < n)
                return nullptr;
        }
        return buffer_.data() + (offset - start_);
    }

private:
    const FileHandle& file_;
    std::vector<unsigned char> buffer_;
    std::int64_t start_ = 0;
    std::int64_t filled_ = 0;
};

// Follows the memo values a table's records point to, in record order, checking that they lie one
// after another from the first block with nothing between them: the layout a pack writes.
class MemoLayoutCheck {
public:
    explicit MemoLayoutCheck(MemoFile& memo) : memo_(memo), reader_(memo.file()) {}
    bool add(std::uint32_t block)
    {
        static constexpr unsigned char valueMark[4] = {0xFF, 0xFF, 0x08, 0x00};
        if (block != next_)
            return false;
        const unsigned char* head = reader_.at(std::int64_t(block) * MemoFile::defaultBlockSize, 8);
        if (!head || std::memcmp(head, valueMark, 4) != 0)
            return false;
        const std::uint32_t length =
            head[4] | (head[5] << 8) | (head[6] << 16) | (std::uint32_t(head[7]) << 24);
        if (length < 8 || length - 8 > MemoFile::maxValueLength)
            return false;
        next_ += (length + MemoFile::defaultBlockSize - 1) / MemoFile::defaultBlockSize;
        return true;
    }
    // Whether the file ends where the last value does, with the header a new memo file would have.
    bool finish(const QString& tableBaseName)
    {
        if (memo_.file().size() != std::int64_t(next_) * MemoFile::defaultBlockSize)
            return false;
        const QByteArray expected = MemoFile::headerBlock(tableBaseName, memo_.kind(), next_);
        QByteArray head(expected.size(), Qt::Uninitialized);
        memo_.file().readAt(0, head.data(), head.size());
        return head == expected;
    }

private:
    MemoFile& memo_;
    ForwardReader reader_;
    std::uint32_t next_ = 1;
};

// Whether a pack would give the table back as it is: no record carries the deletion mark and the
// memo file, if any, holds only the values the records point to, laid out as a pack lays them out.
// Read in blocks up to the first difference, so a table with removed records costs little here and
// one without is read once.
bool packedAlready(TableAccess::Impl& t, const QString& tableBaseName, const PassProgress& progress)
{
    std::vector<int> memoOffsets;
    for (size_t i = 0; i < t.header.fields.size(); ++i)
        if (isMemoType(t.header.fields[i].type))
            memoOffsets.push_back(t.header.offsets[i]);
    // Values of dBASE III memo files end at a mark rather than a length: those are always rewritten.
    if (t.memo.isOpen() &&
        (t.memo.kind() != MemoKind::DBase4 || t.memo.blockSize() != MemoFile::defaultBlockSize))
        return false;
    std::optional<MemoLayoutCheck> memo;
    if (t.memo.isOpen())
        memo.emplace(t.memo);
    const int len = t.header.recordLength;
    const int perBlock = std::max(1, (1 << 20) / len);
    const int total = static_cast<int>(t.header.recordCount);
    std::vector<char> block(static_cast<size_t>(perBlock) * len);
    char canonical[10];
    for (int first = 1; first <= total; first += perBlock) {
        const int n = std::min(perBlock, total - first + 1);
        t.file.readAt(t.recordOffset(first), block.data(), std::int64_t(n) * len);
        for (int i = 0; i < n; ++i) {
            const char* record = block.data() + static_cast<size_t>(i) * len;
            if (record[0] == '*')
                return false;
            if (!memo)
                continue;
            for (int offset : memoOffsets) {
                const std::uint32_t pointer = memoPointer(record + offset);
                if (pointer == 0)
                    continue;
                putMemoPointer(canonical, pointer);
                if (std::memcmp(canonical, record + offset, 10) != 0 || !memo->add(pointer))
                    return false;
            }
        }
        if (progress)
            progress(first + n - 1, total);
    }
    return !memo || memo->finish(tableBaseName);
}

} // namespace

namespace {

// The file a commit replaced is closed on a thread of its own: closing it here freed the pages and disk
// blocks of a large table in one long call that the pack had to wait for.
void releaseReplacedFile(TableAccess::Impl& t)
{
    if (!t.file.isOpen() || !t.file.unlinked())
        return;
    t.view.unmap();
    closeInBackground(std::move(t.file));
}

} // namespace

void packTable(const QString& folder, const QString& name, const PassProgress& progress)
{
    Table table;
    table.open(folder, name, OpenMode::Exclusive);
    TableAccess::Impl& t = TableAccess::impl(table);
    t.flushAppends();
    const QString path = t.path;
    maintenanceStep("begin");
    // A copy would be the same files (but for the header's date and change counter).
    if (packedAlready(t, QFileInfo(path).completeBaseName(), progress))
        return;
    std::vector<int> memoFields;
    for (size_t i = 0; i < t.header.fields.size(); ++i)
        if (isMemoType(t.header.fields[i].type))
            memoFields.push_back(static_cast<int>(i));
    TableCommit change(path);
    MemoFile newMemo;
    if (t.memo.isOpen()) {
        // Synced once, when complete.
        newMemo.createOpen(change.stage(t.memo.file().path()), QFileInfo(path).completeBaseName(),
                           t.memo.kind());
    }
    // The count goes into the header once the records are through: one pass over the file.
    TableWriter writer(change.stage(path), t, 0);
    std::string copy;
    std::uint32_t written = 0;
    const int total = static_cast<int>(t.header.recordCount);
    t.scan([&](int r, const char* rec) {
        if (progress && r % 8192 == 0)
            progress(r, total);
        if (rec[0] == '*')
            return;
        if (newMemo.isOpen() && !memoFields.empty()) {
            copy.assign(rec, static_cast<size_t>(t.header.recordLength));
            for (int fi : memoFields) {
                char* p = copy.data() + t.header.offsets[fi];
                const std::uint32_t block = memoPointer(p);
                if (block != 0)
                    putMemoPointer(p, newMemo.append(t.memo.read(block)));
            }
            writer.add(copy.data(), t.header.recordLength);
        } else {
            writer.add(rec, t.header.recordLength);
        }
        if (++written % 100000 == 0)
            maintenanceStep("copying");
    });
    writer.finish(written, progress);
    if (newMemo.isOpen()) {
        newMemo.sync();
        newMemo.close();
    }
    maintenanceStep("written");
    t.memo.close();
    change.commit();
    releaseReplacedFile(t);
}

void packTable(const QString& folder, const QString& name)
{
    packTable(folder, name, PassProgress());
}

// The width of the keys of up to four sort fields, checked against the table's fields.
static int sortKeysWidth(const TableAccess::Impl& t, const std::vector<SortKey>& keys)
{
    if (keys.size() > 4)
        throw DbfError(ErrorCode::InvalidDefinition, QStringLiteral("at most four sort fields"));
    int keyWidth = 0;
    for (const SortKey& k : keys) {
        if (k.field < 0 || k.field >= static_cast<int>(t.header.fields.size()))
            throw DbfError(ErrorCode::FieldNotFound, QStringLiteral("sort field %1").arg(k.field + 1));
        if (isMemoType(t.header.fields[k.field].type))
            throw DbfError(ErrorCode::InvalidDefinition, QStringLiteral("cannot sort on a memo field"));
        keyWidth += sortKeyWidth(t.header.fields[k.field]);
    }
    return keyWidth;
}

std::vector<int> sortRecords(Table& table, const std::vector<int>& records, const std::vector<SortKey>& keys)
{
    TableAccess::Impl& t = TableAccess::impl(table);
    t.requireOpen();
    const int keyWidth = sortKeysWidth(t, keys);
    if (keys.empty() || records.size() < 2)
        return records;
    std::string keyBytes;
    keyBytes.reserve(records.size() * static_cast<size_t>(keyWidth));
    for (int r : records) {
        const char* rec = t.recordBytes(r);
        for (const SortKey& k : keys)
            appendSortKey(keyBytes, rec + t.header.offsets[k.field], t.header.fields[k.field], true,
                          k.descending, *t.codePage);
    }
    const std::vector<int> order = sortByKeys(keyBytes, keyWidth, static_cast<int>(records.size()));
    std::vector<int> sorted;
    sorted.reserve(records.size());
    for (int position : order)
        sorted.push_back(records[static_cast<size_t>(position - 1)]);
    return sorted;
}

void sortTable(const QString& folder, const QString& name, const std::vector<SortKey>& keys)
{
    if (keys.size() > 4) // before the table is taken
        throw DbfError(ErrorCode::InvalidDefinition, QStringLiteral("at most four sort fields"));
    Table table;
    table.open(folder, name, OpenMode::Exclusive);
    TableAccess::Impl& t = TableAccess::impl(table);
    t.flushAppends();
    const int keyWidth = sortKeysWidth(t, keys);
    if (keys.empty() || t.header.recordCount < 2)
        return;
    maintenanceStep("begin");
    const int count = static_cast<int>(t.header.recordCount);
    const int len = t.header.recordLength;
    std::string records;
    records.reserve(static_cast<size_t>(count) * len);
    std::string keyBytes;
    keyBytes.reserve(static_cast<size_t>(count) * keyWidth);
    t.scan([&](int, const char* rec) {
        records.append(rec, static_cast<size_t>(len));
        for (const SortKey& k : keys)
            appendSortKey(keyBytes, rec + t.header.offsets[k.field], t.header.fields[k.field], true,
                          k.descending, *t.codePage);
    });
    const std::vector<int> order = sortByKeys(keyBytes, keyWidth, count);
    TableCommit change(t.path);
    TableWriter writer(change.stage(t.path), t, static_cast<std::uint32_t>(count));
    for (int r : order)
        writer.add(records.data() + std::int64_t(r - 1) * len, len);
    writer.finish();
    maintenanceStep("written");
    change.commit();
}

namespace {

// Stages a table's files (its companions, then the .dbf) as the new files of another table's with
// `put`; a companion the source lacks is removed.
void stageTableFiles(TableCommit& change, const QString& from, const QString& to,
                     const std::function<void(const QString& file, const QString& target)>& put)
{
    for (const QString& ext : companionExtensions) {
        const QString companion = companionPath(from, ext);
        const QString dest = companionPath(to, ext);
        if (QFileInfo::exists(companion))
            put(companion, dest);
        else
            change.remove(dest);
    }
    put(from, to);
}

} // namespace

void copyTable(const QString& fromFolder, const QString& fromName, const QString& toFolder,
               const QString& toName)
{
    Table source;
    source.open(fromFolder, fromName, OpenMode::Shared);
    TableAccess::Impl& s = TableAccess::impl(source);
    const QString to = resolveTablePath(toFolder, toName);
    if (QFileInfo(to).exists() && QFileInfo(to).canonicalFilePath() == QFileInfo(s.path).canonicalFilePath())
        return;
    Table target = claimExisting(toFolder, toName);
    TableCommit change(to);
    // Appends by others wait until the copy is complete, so the copy is one consistent state.
    s.lockHeader();
    try {
        stageTableFiles(change, s.path, to, [&change](const QString& file, const QString& target) {
            copyFile(file, change.stage(target));
        });
        maintenanceStep("written");
        // The old files stay claimed until the new ones are all in place: an open meanwhile is
        // refused rather than given part old, part new files, or the old file to write into.
        change.commit();
    } catch (const DbfError&) {
        s.unlockHeader();
        throw;
    }
    s.unlockHeader();
}

void moveTable(const QString& fromFolder, const QString& fromName, const QString& toFolder,
               const QString& toName)
{
    const QString from = resolveTablePath(fromFolder, fromName);
    if (!QFileInfo::exists(from))
        throw DbfError(ErrorCode::TableNotFound, from);
    const QString to = resolveTablePath(toFolder, toName);
    Table target = claimExisting(toFolder, toName);
    TableCommit change(to);
    stageTableFiles(change, from, to, [&change](const QString& file, const QString& target) {
        change.stageMove(file, target);
    });
    maintenanceStep("written");
    change.commit(); // with the old files claimed, as a copy
}

void emptyTable(const QString& folder, const QString& name)
{
    Table table;
    table.open(folder, name, OpenMode::Exclusive);
    TableAccess::Impl& t = TableAccess::impl(table);
    t.pendingAppends.clear();
    // New empty files replace the live ones as pack replaces them, so that a crash or a power loss
    // never leaves a truncated table or memo file.
    TableCommit change(t.path);
    if (t.memo.isOpen())
        MemoFile::create(change.stage(t.memo.file().path()), QFileInfo(t.path).completeBaseName(),
                         t.memo.kind());
    TableWriter writer(change.stage(t.path), t, 0);
    writer.finish();
    t.memo.close();
    change.commit();
}

void deleteTable(const QString& folder, const QString& name)
{
    if (!tableExists(folder, name))
        return;
    Table existing = claimExisting(folder, name);
    const QString path = resolveTablePath(folder, name);
    for (const QString& ext : companionExtensions)
        removeFileIfExists(companionPath(path, ext));
    existing.close();
    removeFileIfExists(path);
}

StructureComparison compareStructures(const TableDef& table, const TableDef& reference)
{
    auto hasField = [](const TableDef& def, const FieldDef& f) {
        for (const FieldDef& g : def.fields)
            if (g.name == f.name && logicalTypeOf(g) == logicalTypeOf(f))
                return true;
        return false;
    };
    for (const FieldDef& f : table.fields)
        if (!hasField(reference, f))
            return {StructureDifference::MissingInReference, f.name};
    for (const FieldDef& f : reference.fields)
        if (!hasField(table, f))
            return {StructureDifference::MissingInTable, f.name};
    if (table.tags.size() != reference.tags.size())
        return {StructureDifference::TagCount, {}};
    return {};
}

} // namespace costrel::dbf
