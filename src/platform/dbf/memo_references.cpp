/*
 * Walks every stored record without a lock through readRecordsUnlocked and checks each memo
 * field's block, and for dBASE IV memos the value's stored length, against the memo file's size.
 * The memo file is opened inside the first callback, once the table header is known. The first bad
 * reference throws Found with its text, which ends the walk and is returned. A DbfError from the
 * walk or the memo open gives an empty result.
 */
#include "platform/dbf/memo_references.h"

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/file_handle.h"
#include "platform/dbf/memo_file.h"
#include "platform/dbf/table_paths.h"
#include "platform/dbf/unlocked_read.h"

#include <QFileInfo>
#include <QLocale>

#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace costrel::dbf {

namespace {

// A memo field holds its first block as decimal digits, blank-padded; blank means no value.
std::uint32_t referencedBlock(const char* bytes, int width)
{
    // Blanks and NULs are trimmed at both ends, so "  130 " gives 130. Text left with a non-digit
    // ("12x"), nothing left, or a number too big for 32 bits gives 0, which callers treat as no
    // value.
    std::string_view s(bytes, static_cast<size_t>(width));
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    std::uint32_t block = 0;
    const auto read = std::from_chars(s.data(), s.data() + s.size(), block);
    return read.ec == std::errc() && read.ptr == s.data() + s.size() ? block : 0;
}

// The length a dBASE IV value's block header gives (bytes 4..7, the 8 header bytes included).
std::uint32_t storedLength(const unsigned char* head)
{
    return head[4] | (head[5] << 8) | (head[6] << 16) | (std::uint32_t(head[7]) << 24);
}

// Stops the walk over the records at the first finding.
struct Found {
    QString text;
};

} // namespace

QString findMemoReferencePastEnd(const QString& tablePath)
{
    const QString memoPath = companionPath(tablePath, memoExtension);
    MemoFile memo;
    std::int64_t memoSize = 0;
    // The memo file can only be opened once the header is seen, and that happens in the first
    // batch of records.
    bool opened = false;
    const QLocale grouped(QLocale::English);
    try {
        readRecordsUnlocked(
            tablePath, [&](const TableHeader& header, int first, int count, const char* bytes) {
                if (!opened) {
                    opened = true;
                    if (!header.hasMemo())
                        throw Found{};
                    memo.open(memoPath, FileHandle::Access::ReadOnly, memoKindOfTable(header.version));
                    memoSize = memo.file().size();
                }
                // dBASE III values have no block header, so only their first byte must lie inside
                // the file.
                const bool valuesHaveLengths = memo.kind() == MemoKind::DBase4;
                for (int i = 0; i < count; ++i) {
                    const char* record = bytes + std::int64_t(i) * header.recordLength;
                    for (size_t f = 0; f < header.fields.size(); ++f) {
                        const FieldDef& field = header.fields[f];
                        if (!isMemoType(field.type))
                            continue;
                        const std::uint32_t block = referencedBlock(record + header.offsets[f], field.width);
                        if (block == 0)
                            continue;
                        // For example, block 130 with 512-byte blocks starts at offset 66,560.
                        const std::int64_t offset = std::int64_t(block) * memo.blockSize();
                        const QString whose = QStringLiteral("%1: record %2's %3")
                                                  .arg(QFileInfo(memoPath).fileName())
                                                  .arg(first + i)
                                                  .arg(QString::fromStdString(field.name));
                        // A dBASE IV value needs its whole 8-byte header inside the file; a dBASE
                        // III value needs one byte.
                        if (offset + (valuesHaveLengths ? 8 : 1) > memoSize)
                            throw Found{
                                QStringLiteral("%1 points to block %2, past the end of the file (%3 bytes)")
                                    .arg(whose, QString::number(block), grouped.toString(memoSize))};
                        if (!valuesHaveLengths)
                            continue;
                        unsigned char head[8];
                        memo.file().readAt(offset, head, 8);
                        const std::int64_t length = storedLength(head);
                        // The length is checked only for blocks with the FF FF mark. The stored
                        // length includes the 8 header bytes, so offset + length is where the
                        // value ends.
                        if (head[0] == 0xFF && head[1] == 0xFF && offset + length > memoSize)
                            throw Found{QStringLiteral("%1 at block %2 is %3 bytes long, past the end of the "
                                                       "file (%4 bytes)")
                                            .arg(whose, QString::number(block), grouped.toString(length),
                                                 grouped.toString(memoSize))};
                    }
                }
            });
    } catch (const Found& found) {
        return found.text;
    } catch (const DbfError&) {
        // The open meets the same file and says what is wrong with it.
    }
    return {};
}

} // namespace costrel::dbf
