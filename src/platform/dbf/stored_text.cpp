#include "platform/dbf/stored_text.h"

#include "platform/dbf/field_decode.h"
#include "platform/dbf/table_impl.h"

#include <algorithm>
#include <vector>

namespace costrel::dbf {

namespace {

// Small enough to stay in a core's second-level cache between its read and its scan.
constexpr int storedBlockBytes = 256 << 10;

} // namespace

std::string_view storedText(Table& table, int field)
{
    const TableAccess::Impl& t = TableAccess::impl(table);
    t.checkField(field);
    const FieldDef& f = t.header.fields[static_cast<size_t>(field)];
    if (f.type != FieldType::Character)
        throw DbfError(ErrorCode::InvalidDefinition,
                       QString::fromStdString(f.name) + QStringLiteral(" is not a character field"));
    return trimmedFieldRight(t.fieldBytes(field), f.width);
}

int storedFieldOffset(Table& table, int field)
{
    const TableAccess::Impl& t = TableAccess::impl(table);
    t.checkField(field);
    return t.header.offsets[static_cast<size_t>(field)];
}

void forEachStoredBlock(Table& table, int first, int last, const StoredBlockVisitor& visit)
{
    TableAccess::Impl& t = TableAccess::impl(table);
    t.requireOpen();
    if (!t.limitToTable(first, last))
        return;
    const int length = t.header.recordLength;
    const int perBlock = std::max(1, storedBlockBytes / length);
    std::vector<char> block(static_cast<size_t>(perBlock) * length + storedBlockSlack);
    const int onDisk = std::min(last, t.flushedCount);
    for (int start = first; start <= onDisk; start += perBlock) {
        const int n = std::min(perBlock, onDisk - start + 1);
        t.file.readAt(t.recordOffset(start), block.data(), std::int64_t(n) * length);
        visit(start, n, block.data());
    }
    // Appends of a batch not written yet, where they wait.
    for (int start = std::max(first, t.flushedCount + 1); start <= last; start += perBlock) {
        const int n = std::min(perBlock, last - start + 1);
        std::copy_n(t.pendingAppends.data() + std::int64_t(start - t.flushedCount - 1) * length,
                    std::int64_t(n) * length, block.data());
        visit(start, n, block.data());
    }
}

void loadStoredRecord(Table& table, int recno, const char* bytes)
{
    TableAccess::Impl& t = TableAccess::impl(table);
    t.requireOpen();
    t.loadBuffer(recno, bytes);
}

} // namespace costrel::dbf
