#pragma once

#include "platform/dbf/field.h"

#include <QByteArray>
#include <QDate>

#include <cstdint>
#include <string_view>
#include <vector>

namespace costrel::dbf {

class FileHandle;

// Byte positions in the 32-byte table header.
namespace header {
constexpr int versionOffset = 0;
constexpr int dateOffset = 1;
constexpr int countOffset = 4;
// Bytes 16..19 are reserved for multi-user use in dBASE IV; we keep a change counter there.
constexpr int counterOffset = 16;
constexpr int languageDriverOffset = 29;
constexpr unsigned char versionPlain = 0x03;
constexpr unsigned char versionWithMemo = 0x8B;
constexpr unsigned char languageDriverCp1252 = 0x57;
constexpr unsigned char endOfFile = 0x1A;
} // namespace header

struct TableHeader {
    unsigned char version = header::versionPlain;
    QDate lastUpdate;
    std::uint32_t recordCount = 0;
    int headerLength = 0;
    int recordLength = 0;
    std::uint32_t changeCounter = 0;
    unsigned char languageDriver = 0; // names the code page of the text
    std::vector<FieldDef> fields;
    std::vector<int> offsets; // of each field within the record (the deletion flag is byte 0)
    bool hasMemo() const;
};

// Parses and checks the header; NotATable or HeaderDamaged when it cannot be trusted.
TableHeader readTableHeader(const FileHandle& file);
// Whether a header's first byte is a version of the tables this engine reads.
bool knownTableVersion(unsigned char version);
// The index of a field by name (case-insensitive); -1 when there is none.
int fieldIndex(const TableHeader& header, std::string_view name);
// A complete header (descriptors and terminator) for new fields.
QByteArray buildTableHeader(const std::vector<FieldDef>& fields, std::uint32_t count, const QDate& date,
                            std::uint32_t counter);
// Writes date, count and change counter into an existing header.
void writeHeaderCounts(FileHandle& file, std::uint32_t count, const QDate& date, std::uint32_t counter);
// InvalidDefinition when a field's name, type, width or decimals are not allowed.
void validateFields(const std::vector<FieldDef>& fields);
bool isMemoType(FieldType type);

} // namespace costrel::dbf
