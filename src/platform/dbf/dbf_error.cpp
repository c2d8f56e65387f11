/*
 * Turns engine error codes into the texts shown in the error box. It also builds DbfError from a
 * code and an optional detail, so that what() and text() carry the same message in two layouts.
 */
#include "platform/dbf/dbf_error.h"

namespace costrel::dbf {

// Takes a plain int so that numbers outside the enum can still be shown. Any value without a case,
// such as 99, falls through the switch to "Unknown error 99.".
QString errorText(int code)
{
    switch (static_cast<ErrorCode>(code)) {
    case ErrorCode::None:
        return QStringLiteral("No error.");
    case ErrorCode::TableNotFound:
        return QStringLiteral("Table does not exist.");
    case ErrorCode::OpenFailed:
        return QStringLiteral("Cannot open file.");
    case ErrorCode::ReadFailed:
        return QStringLiteral("Read failure.");
    case ErrorCode::WriteFailed:
        return QStringLiteral("Write failure.");
    case ErrorCode::NotATable:
        return QStringLiteral("Not a dBASE table.");
    case ErrorCode::HeaderDamaged:
        return QStringLiteral("Corrupt table header.");
    case ErrorCode::MemoDamaged:
        return QStringLiteral("Corrupt memo file.");
    case ErrorCode::MemoMissing:
        return QStringLiteral("Memo file is missing.");
    case ErrorCode::TableBusy:
        return QStringLiteral("Table is busy: it is open by another user.");
    case ErrorCode::RecordLocked:
        return QStringLiteral("Record locked by another user.");
    case ErrorCode::NeedsExclusive:
        return QStringLiteral("Table must be opened exclusively.");
    case ErrorCode::FieldNotFound:
        return QStringLiteral("Field not found.");
    case ErrorCode::ValueOutOfRange:
        return QStringLiteral("Value does not fit the field.");
    case ErrorCode::InvalidDefinition:
        return QStringLiteral("Invalid field or index definition.");
    case ErrorCode::RecordOutOfRange:
        return QStringLiteral("Record number out of range.");
    case ErrorCode::TableClosed:
        return QStringLiteral("Table is not open.");
    case ErrorCode::TagNotFound:
        return QStringLiteral("Index tag not found.");
    case ErrorCode::TagFileDamaged:
        return QStringLiteral("Corrupt index file.");
    case ErrorCode::Interrupted:
        return QStringLiteral("Operation interrupted; the table was left unchanged.");
    case ErrorCode::NoLocks:
        // Ends with "Folder:" because DbfError puts the detail straight after it, and
        // FileHandle::lock() fills that detail with the folder's path.
        return QStringLiteral("The folder's file system cannot lock files, which workstations sharing it "
                              "need. Folder:");
    }
    return QStringLiteral("Unknown error %1.").arg(code);
}

// what() gets the text and the detail joined by a space on one line, as a std::string for handlers
// that only see std::exception. With an empty detail it is the text alone, with no trailing blank.
DbfError::DbfError(ErrorCode code, const QString& detail)
    : std::runtime_error(
          (detail.isEmpty() ? errorText(code) : errorText(code) + QLatin1Char(' ') + detail).toStdString()),
      code_(code), detail_(detail)
{
}

QString DbfError::text() const
{
    // Unlike what(), this puts the detail on its own line for display in the box.
    return detail_.isEmpty() ? errorText(code_) : errorText(code_) + QLatin1Char('\n') + detail_;
}

} // namespace costrel::dbf
