#pragma once

#include <QString>

#include <stdexcept>

namespace costrel::dbf {

// Engine error codes; the numbers are stable and shown in the "Dbi error" box with their text.
enum class ErrorCode : int {
    None = 0,
    TableNotFound = 1,      // no such .dbf in the folder
    OpenFailed = 2,         // the operating system refused to open or create a file
    ReadFailed = 3,         // short or failed read
    WriteFailed = 4,        // failed write, rename or flush
    NotATable = 5,          // the file is not a dBASE table we can read
    HeaderDamaged = 6,      // header values contradict each other or the file
    MemoDamaged = 7,        // .dbt block chain or length is impossible
    MemoMissing = 8,        // the table has memo fields but no .dbt file
    TableBusy = 9,          // exclusive open refused: another user has the table open (or the reverse)
    RecordLocked = 10,      // another user is editing the record
    NeedsExclusive = 11,    // the operation needs the table opened exclusively
    FieldNotFound = 12,     // no field of that name or number
    ValueOutOfRange = 13,   // a value does not fit the field (width, decimals, type)
    InvalidDefinition = 14, // bad field or tag definition when creating a table
    RecordOutOfRange = 15,  // record number beyond the table
    TableClosed = 16,       // the table is not open
    TagNotFound = 17,       // no index tag of that name
    TagFileDamaged = 18,    // the tag definition file cannot be read
    Interrupted = 19,       // an operation was stopped part way; the original files are intact
    NoLocks = 20,           // the folder's file system has no byte-range locks (the detail names it)
};

// The text for a code, as shown in the "Dbi error" box.
QString errorText(int code);
inline QString errorText(ErrorCode code)
{
    return errorText(static_cast<int>(code));
}

// Every failure of the engine: a code, its text and a detail (usually the file concerned).
class DbfError : public std::runtime_error {
public:
    DbfError(ErrorCode code, const QString& detail = {});
    ErrorCode code() const { return code_; }
    int number() const { return static_cast<int>(code_); }
    QString detail() const { return detail_; }
    // errorText(code) followed by the detail on its own line when there is one.
    QString text() const;

private:
    ErrorCode code_;
    QString detail_;
};

} // namespace costrel::dbf
