#include "platform/dbf/stored_text.h"

#include "platform/dbf/field_decode.h"
#include "platform/dbf/file_window.h"
#include "platform/dbf/table_impl.h"

#include <algorithm>
#include <vector>

namespace costrel::dbf {

namespace {

// Small enough to stay in a core's second-level cache between its read and its scan.
constexpr int storedBlockBytes = 256 << 10;
// Bytes of the file a pass holds mapped at a time: few enough that a pass over a large file counts
// little of it against the process, many enough that mapping costs next to nothing.
constexpr int storedWindowBytes = 8 << 20;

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
    const int perWindow = std::max(1, storedWindowBytes / length / perBlock) * perBlock;
    std::vector<char> block;
    auto readBlock = [&](int start, int n) {
        block.resize(static_cast<size_t>(perBlock) * length + storedBlockSlack);
        t.file.readAt(t.recordOffset(start), block.data(), std::int64_t(n) * length);
        return block.data();
    };
    const int onDisk = std::min(last, t.flushedCount);
    const std::int64_t fileSize = first <= onDisk ? t.file.size() : 0;
    for (int windowStart = first; windowStart <= onDisk; windowStart += perWindow) {
        // Read in place, but for a block whose loads past its end would reach beyond the file.
        const int windowLast = std::min(onDisk, windowStart + perWindow - 1);
        const std::int64_t mappedEnd = std::min(t.recordOffset(windowLast + 1) + storedBlockSlack, fileSize);
        const FileWindow window(t.file, t.recordOffset(windowStart), mappedEnd);
        for (int start = windowStart; start <= windowLast; start += perBlock) {
            const int n = std::min(perBlock, windowLast - start + 1);
            const bool inPlace = window.mapped() && t.recordOffset(start + n) + storedBlockSlack <= mappedEnd;
            visit(start, n, inPlace ? window.at(t.recordOffset(start)) : readBlock(start, n));
            if (window.cut())
                throw cutWhileOpenError(t.path, t.flushedCount, t.wholeRecordsInFile());
        }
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
