// Passes of Table over many records: reading and rewriting the file in blocks.
//
// A pass that reads every record of a large file in place from the map takes a page fault every
// few records, which costs ten times a plain read of the same bytes in blocks; a pass that writes
// many records one by one pays a lock, a write and a header update for each.

#include "platform/dbf/side_file_carry.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_impl.h"
#include "platform/dbf/write_journal.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace costrel::dbf {

namespace {

constexpr int blockBytes = 1 << 20;

} // namespace

void Table::Impl::forEachBlock(int first, int last, bool writing, const BlockVisitor& visit,
                               const std::vector<int>* only)
{
    const int len = header.recordLength;
    const int perBlock = std::max(1, blockBytes / len);
    const int onDisk = std::min(last, flushedCount);
    std::vector<char> block;
    size_t next = 0; // in *only
    if (only)
        while (next < only->size() && (*only)[next] < first)
            ++next;
    for (int start = first; start <= onDisk;) {
        if (only) {
            if (next == only->size() || (*only)[next] > onDisk)
                break;
            start = (*only)[next]; // blocks begin at a listed record: sparse lists read little
        }
        const int n = std::min(perBlock, onDisk - start + 1);
        block.resize(static_cast<size_t>(n) * len);
        file.readAt(recordOffset(start), block.data(), std::int64_t(n) * len);
        int low = n, high = -1; // changed records of the block
        for (int i = 0; i < n; ++i) {
            if (only) {
                if (next == only->size() || (*only)[next] != start + i)
                    continue;
                ++next;
            }
            if (visit(start + i, block.data() + std::int64_t(i) * len) && writing) {
                low = std::min(low, i);
                high = i;
            }
        }
        if (high >= low) {
            writeInPlace(recordOffset(start + low), block.data() + std::int64_t(low) * len,
                         std::int64_t(high - low + 1) * len);
            maintenanceStep("block rewritten");
        }
        start += n;
    }
    // Appends of a batch not written yet are read and changed where they wait.
    for (int r = std::max(first, flushedCount + 1); r <= last; ++r) {
        if (only) {
            while (next < only->size() && (*only)[next] < r)
                ++next;
            if (next == only->size() || (*only)[next] != r)
                continue;
        }
        visit(r, pendingAppends.data() + std::int64_t(r - flushedCount - 1) * len);
    }
}

bool Table::Impl::lockRecordRange(int first, int last)
{
    if (mode != OpenMode::Shared)
        return true;
    // Records this table holds locked already stay locked; only the gaps between them are taken,
    // since releasing a range over them would release them too.
    std::vector<std::pair<int, int>> taken;
    int from = first;
    auto lockGap = [&](int to) {
        if (to < from)
            return true;
        if (!file.lock(locks::record(from), std::int64_t(to) - from + 1, true, false))
            return false;
        taken.emplace_back(from, to);
        return true;
    };
    for (auto it = lockedRecords.lower_bound(first); it != lockedRecords.end() && *it <= last; ++it) {
        if (!lockGap(*it - 1)) {
            for (const auto& [a, b] : taken)
                file.unlock(locks::record(a), std::int64_t(b) - a + 1);
            return false;
        }
        from = *it + 1;
    }
    if (!lockGap(last)) {
        for (const auto& [a, b] : taken)
            file.unlock(locks::record(a), std::int64_t(b) - a + 1);
        return false;
    }
    return true;
}

void Table::Impl::unlockRecordRange(int first, int last)
{
    if (mode != OpenMode::Shared)
        return;
    int from = first;
    for (auto it = lockedRecords.lower_bound(first); it != lockedRecords.end() && *it <= last; ++it) {
        if (*it > from)
            file.unlock(locks::record(from), std::int64_t(*it) - from);
        from = *it + 1;
    }
    if (last >= from)
        file.unlock(locks::record(from), std::int64_t(last) - from + 1);
}

int Table::Impl::rewriteRange(int first, int last, const BlockVisitor& edit, const std::vector<int>* only)
{
    if (!file.writable())
        throw DbfError(ErrorCode::WriteFailed, path + QStringLiteral(": read only"));
    if (!lockRecordRange(first, last))
        throw DbfError(ErrorCode::RecordLocked,
                       QStringLiteral("records %1 to %2 of %3").arg(first).arg(last).arg(path));
    int changed = 0, lastChanged = 0;
    // Side files of the table that this change leaves as they are go to its new state with it; only in
    // a shared open, whose header goes out with the change, and with every record in the file.
    std::optional<SideFileCarry> carried;
    const bool mayCarry =
        mode == OpenMode::Shared && flushedCount == static_cast<int>(header.recordCount) && !headerDirty;
    // A side file read from the table as it is now and still going out lands first, to be carried.
    if (mayCarry)
        waitForSideFileWrites(path);
    if (mayCarry && SideFileCarry::hasSideFiles(path))
        if (const std::optional<TableState> now = readTableState(path);
            now && now->stamp == fileStamp(file) && now->counter == header.changeCounter) {
            carried.emplace(path, header, *now);
            if (!carried->carries())
                carried.reset();
        }
    struct CarryInUse {
        SideFileCarry*& slot;
        ~CarryInUse() { slot = nullptr; }
    } inUse{carry};
    carry = carried ? &*carried : nullptr;
    auto finish = [&] {
        if (changed > 0) {
            dropCache();
            noteChange();
            // One step of the counter for many records: the journal cannot account for them, and its
            // gap sends an index over the file back to a full read, which a mass change needs anyway.
            if (changed == 1)
                WriteJournal::note(path, ownCounter, lastChanged);
        }
        unlockRecordRange(first, last);
    };
    try {
        forEachBlock(
            first, last, true,
            [&](int r, char* bytes) {
                if (carry)
                    carry->before(bytes);
                if (!edit(r, bytes))
                    return false;
                if (carry)
                    carry->after(bytes);
                ++changed;
                lastChanged = r;
                return true;
            },
            only);
        if (changed > 0)
            maintenanceStep("records rewritten");
    } catch (...) {
        // What was written stays written (each record whole): others must hear of the change. Side
        // files are not carried across a change that failed part-way.
        carry = nullptr;
        try {
            finish();
        } catch (...) {
        }
        throw;
    }
    finish();
    return changed;
}

bool Table::Impl::limitToTable(int& first, int& last) const
{
    first = std::max(first, 1);
    last = std::min(last, static_cast<int>(header.recordCount));
    return first <= last;
}

void Table::Impl::loadBuffer(int r, const char* bytes)
{
    std::memcpy(record.data(), bytes, record.size());
    current = record.data();
    inPlace = false;
    recno = r;
    clearPendingMemos();
}

void Table::forEachRecord(int first, int last, const std::function<void()>& visit)
{
    d->requireOpen();
    if (!d->limitToTable(first, last))
        return;
    Impl& t = *d;
    // The buffer shows each record where it lies in the block, as read() shows it in the map; the
    // record left in it is copied out while the block is still there.
    t.forEachBlock(first, last, false, [&](int r, char* bytes) {
        t.current = bytes;
        t.inPlace = true;
        t.recno = r;
        t.clearPendingMemos();
        try {
            visit();
        } catch (...) {
            t.ownBuffer();
            throw;
        }
        if (r == last)
            t.ownBuffer();
        return false;
    });
}

int Table::rewriteRecords(int first, int last, const std::function<bool()>& edit)
{
    d->requireOpen();
    if (!d->limitToTable(first, last))
        return 0;
    Impl& t = *d;
    return t.rewriteRange(first, last, [&](int r, char* bytes) {
        t.loadBuffer(r, bytes);
        if (!edit())
            return false;
        t.writeMemos();
        if (std::memcmp(bytes, t.record.data(), t.record.size()) == 0)
            return false;
        std::memcpy(bytes, t.record.data(), t.record.size());
        return true;
    });
}

void Table::setDeleted(bool deleted)
{
    d->requireOpen();
    d->writable()[0] = deleted ? '*' : ' ';
}

} // namespace costrel::dbf
