#include "platform/dbf/stored_text.h"

#include "platform/dbf/field_decode.h"
#include "platform/dbf/table_impl.h"

#include <algorithm>
#include <vector>

namespace costrel::dbf {

namespace {

// Small enough to stay in a core's second-level cache between its read and its scan.
constexpr int storedBlockBytes = 256 << 10;

// A field of the table that must be of one type; InvalidDefinition naming it otherwise.
const FieldDef& fieldOfType(const TableAccess::Impl& t, int field, FieldType type, const char* typeName)
{
    t.checkField(field);
    const FieldDef& f = t.header.fields[static_cast<size_t>(field)];
    if (f.type != type)
        throw DbfError(ErrorCode::InvalidDefinition,
                       QString::fromStdString(f.name) + QStringLiteral(" is not a %1 field").arg(typeName));
    return f;
}

} // namespace

std::string_view storedText(Table& table, int field)
{
    const TableAccess::Impl& t = TableAccess::impl(table);
    const FieldDef& f = fieldOfType(t, field, FieldType::Character, "character");
    return trimmedFieldRight(t.fieldBytes(field), f.width);
}

const CodePage& storedCodePage(Table& table)
{
    const TableAccess::Impl& t = TableAccess::impl(table);
    t.requireOpen();
    return *t.codePage;
}

int storedFieldOffset(Table& table, int field)
{
    const TableAccess::Impl& t = TableAccess::impl(table);
    t.checkField(field);
    return t.header.offsets[static_cast<size_t>(field)];
}

int storedLogicalOffset(Table& table, int field)
{
    const TableAccess::Impl& t = TableAccess::impl(table);
    fieldOfType(t, field, FieldType::Logical, "logical");
    return t.header.offsets[static_cast<size_t>(field)];
}

std::array<bool, 256> blankOrControlBytes(Table& table)
{
    const TableAccess::Impl& t = TableAccess::impl(table);
    t.requireOpen();
    return blankOrControlBytes(*t.codePage);
}

std::array<bool, 256> blankOrControlBytes(const CodePage& codePage)
{
    std::array<bool, 256> low{};
    QString decoded;
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        codePage.decode(std::string_view(&byte, 1), decoded);
        low[static_cast<size_t>(b)] = decoded.size() != 1 || decoded.at(0).unicode() <= 0x20;
    }
    return low;
}

const char* storedRecord(Table& table)
{
    const TableAccess::Impl& t = TableAccess::impl(table);
    t.requireOpen();
    return t.bytes();
}

void forEachStoredBlock(Table& table, int first, int last, const StoredBlockVisitor& visit)
{
    TableAccess::Impl& t = TableAccess::impl(table);
    t.requireOpen();
    if (!t.limitToTable(first, last))
        return;
    const int length = t.header.recordLength;
    const int perBlock = std::max(1, storedBlockBytes / length);
    // Read into one buffer, block after block: a mapped window of the file would cost a page fault
    // every few pages and, once unmapped, a halt of every other thread of the program to forget it,
    // far more than the copy; and the pages of a file read this way do not count against the program.
    // A file not in memory is read from the disk a block at a time, between the visits.
    std::vector<char> block(static_cast<size_t>(perBlock) * length + storedBlockSlack);
    const int onDisk = std::min(last, t.flushedCount);
    for (int start = first; start <= onDisk; start += perBlock) {
        const int n = std::min(perBlock, onDisk - start + 1);
        const std::int64_t bytes = std::int64_t(n) * length;
        if (t.file.readSomeAt(t.recordOffset(start), block.data(), bytes) < bytes)
            throw cutWhileOpenError(t.path, t.flushedCount, t.wholeRecordsInFile());
        visit(start, n, block.data());
    }
    // Appends of a batch not written yet, where they wait.
    for (int start = std::max(first, t.flushedCount + 1); start <= last; start += perBlock) {
        const int n = std::min(perBlock, last - start + 1);
        block.resize(static_cast<size_t>(perBlock) * length + storedBlockSlack);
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
