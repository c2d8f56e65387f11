#pragma once

#include <QString>

#include <stdexcept>

namespace costrel::dataset {

// Error codes of the table components; the numbers are stable and shown with their text.
enum class DataSetErrorCode : int {
    None = 0,
    FilterSyntax = 101,  // a filter text that cannot be read
    FilterField = 102,   // a filter names a field the table lacks or cannot compare
    FilterValue = 103,   // a literal that does not fit the field it is compared with
    NotOpen = 110,       // the component is closed
    NoDatabase = 111,    // no database, or the database has no folder
    FieldNotFound = 112, // no field of that name
    WrongType = 113,     // a value of the wrong kind for the field
    NotEditing = 114,    // Post or a field assignment outside Edit, Append or Insert
    NoRecord = 115,      // the operation needs a current record
    IndexNotFound = 116, // no index tag of that name
    ReadOnlyField = 117, // calculated fields are set only by their handler
};

QString dataSetErrorText(DataSetErrorCode code);

// Every failure of this layer: a code and a text that names what went wrong.
class DataSetError : public std::runtime_error {
public:
    DataSetError(DataSetErrorCode code, const QString& detail);
    DataSetErrorCode code() const { return code_; }
    int number() const { return static_cast<int>(code_); }
    QString detail() const { return detail_; }
    // The code's text followed by the detail on its own line.
    QString text() const;

private:
    DataSetErrorCode code_;
    QString detail_;
};

// A malformed or unusable filter text; position is the 0-based character where reading stopped.
class FilterError : public DataSetError {
public:
    FilterError(DataSetErrorCode code, const QString& detail, int position);
    int position() const { return position_; }

private:
    int position_;
};

} // namespace costrel::dataset
