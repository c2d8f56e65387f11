/*
 * Maps error codes to fixed texts and builds the exception types on them: DataSetError carries a
 * code and a detail, and FilterError adds the 0-based character position where a filter text
 * stopped being read.
 */
#include "platform/dataset/dataset_error.h"

namespace costrel::dataset {

QString dataSetErrorText(DataSetErrorCode code)
{
    switch (code) {
    case DataSetErrorCode::None:
        return QStringLiteral("No error");
    case DataSetErrorCode::FilterSyntax:
        return QStringLiteral("Filter expression cannot be read");
    case DataSetErrorCode::FilterField:
        return QStringLiteral("Filter names an unusable field");
    case DataSetErrorCode::FilterValue:
        return QStringLiteral("Filter value does not fit its field");
    case DataSetErrorCode::NotOpen:
        return QStringLiteral("Table is not open");
    case DataSetErrorCode::NoDatabase:
        return QStringLiteral("Table has no database");
    case DataSetErrorCode::FieldNotFound:
        return QStringLiteral("Field not found");
    case DataSetErrorCode::WrongType:
        return QStringLiteral("Value does not fit the field's type");
    case DataSetErrorCode::NotEditing:
        return QStringLiteral("Table is not in edit or insert mode");
    case DataSetErrorCode::NoRecord:
        return QStringLiteral("No current record");
    case DataSetErrorCode::IndexNotFound:
        return QStringLiteral("Index not found");
    case DataSetErrorCode::ReadOnlyField:
        return QStringLiteral("Field cannot be modified");
    }
    // Reached only for a value outside the listed codes; a cast from an unlisted int such as 999
    // gives "Unknown error 999".
    return QStringLiteral("Unknown error %1").arg(static_cast<int>(code));
}

// what() joins the code's text and the detail with ": " on one line, whereas text() puts the
// detail on its own line.
DataSetError::DataSetError(DataSetErrorCode code, const QString& detail)
    : std::runtime_error((dataSetErrorText(code) + QStringLiteral(": ") + detail).toStdString()), code_(code),
      detail_(detail)
{
}

QString DataSetError::text() const
{
    // With no detail, text() is the code's text alone, with no trailing newline.
    if (detail_.isEmpty())
        return dataSetErrorText(code_);
    return dataSetErrorText(code_) + QLatin1Char('\n') + detail_;
}

FilterError::FilterError(DataSetErrorCode code, const QString& detail, int position)
    : DataSetError(code, detail), position_(position)
{
}

} // namespace costrel::dataset
