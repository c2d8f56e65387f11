#pragma once

#include "platform/dbf/codepage.h"
#include "platform/dbf/field_decode.h"
#include "platform/dbf/table.h"

#include <array>
#include <functional>
#include <string_view>

namespace costrel::dbf {

// A character field's stored bytes in the table's buffer, trailing blanks removed, in the table's
// code page (ASCII below 0x80, one byte to a character) and without a copy: valid until the buffer
// changes. For scans that compare bytes rather than decode every value. Other types:
// InvalidDefinition.
std::string_view storedText(Table& table, int field);

// The code page the table's text is stored in.
const CodePage& storedCodePage(Table& table);

// Where a field's bytes begin in each stored record (byte 0 is the deletion flag, '*' when deleted).
int storedFieldOffset(Table& table, int field);

// The text of a character field of `width` bytes at `field` in a stored record, trailing blanks and
// NULs removed: what storedText() gives with the record loaded.
inline std::string_view storedTextAt(const char* field, int width)
{
    return trimmedFieldRight(field, width);
}

// Where a logical field's byte lies in each stored record. Other types: InvalidDefinition.
int storedLogicalOffset(Table& table, int field);

// Whether a logical field's stored byte reads as true, as Table::boolean() reads it.
inline bool storedTrue(char byte)
{
    return logicalIsTrue(byte);
}

// By byte value, whether the table's code page decodes the byte to a character at or below U+0020 (a
// blank or a control character), or to anything but one character: the bytes at a text's ends that
// a trim of the decoded text could take off.
std::array<bool, 256> blankOrControlBytes(Table& table);
std::array<bool, 256> blankOrControlBytes(const CodePage& codePage);

// Whether trimming the decoded text of a character field could change it, told from its stored bytes
// (as storedTextAt() gives them) and the code page's blankOrControlBytes(): only when it begins or ends
// with such a byte.
inline bool trimMayChange(std::string_view stored, const std::array<bool, 256>& blankOrControl)
{
    return !stored.empty() && (blankOrControl[static_cast<unsigned char>(stored.front())] ||
                               blankOrControl[static_cast<unsigned char>(stored.back())]);
}

// The record in the table's buffer as stored, valid until the buffer changes: for passes that decide
// from stored bytes whichever way the record was read.
const char* storedRecord(Table& table);

// Readable bytes after the last record of a block that forEachStoredBlock() hands over, so that a
// scan may load a vector's width past a field's end without a bounds check.
constexpr int storedBlockSlack = 64;

// A block of stored records: `count` of them from record number `first` on, record i at
// bytes + i * recordLength(), deleted ones included.
using StoredBlockVisitor = std::function<void(int first, int count, const char* bytes)>;

// Passes over records first..last (limited to the table) in file order, handing visit() a block of
// records at a time: for scans that look at a few bytes of every record, where a call per record
// would cost more than the look. The blocks are small enough to stay in the processor's cache while
// visited. The records on disk are read into one buffer a block at a time. No locks, as
// Table::forEachRecord: a record shows the file
// as it is when visited. A part of the file another program cuts off during the pass ends it with the
// table's "cut short" error. The table's buffer is left as it was. Safe on several threads at once
// over parts of one table, while nothing changes the table.
void forEachStoredBlock(Table& table, int first, int last, const StoredBlockVisitor& visit);

// Loads a record's bytes, as a block pass handed them, into the table's buffer as read(recno) would:
// for reading the fields of the few records a scan picked without reading them again.
void loadStoredRecord(Table& table, int recno, const char* bytes);

} // namespace costrel::dbf
