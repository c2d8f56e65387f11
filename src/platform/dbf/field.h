#pragma once

#include <string>
#include <vector>

namespace costrel::dbf {

// Field types as stored in the .dbf header.
enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Logical = 'L',
    Date = 'D',
    Memo = 'M',
    Binary = 'B',
};

// The types a table's fields present to the program; the structure check compares these.
enum class LogicalType { String, SmallInt, Integer, Float, Boolean, Date, Memo, Binary };

struct FieldDef {
    std::string name; // upper case, at most 10 characters
    FieldType type = FieldType::Character;
    int width = 0;
    int decimals = 0;
};

// One index tag: expression is a field name or UPPER(field name).
struct TagDef {
    std::string name;
    std::string expression;
    bool descending = false;

    bool operator==(const TagDef&) const = default;
};

struct TableDef {
    std::vector<FieldDef> fields;
    std::vector<TagDef> tags;
};

// N(<=4,0) small integer, N(5..9,0) integer, other N float; C string; L boolean; D date; M memo; B binary.
LogicalType logicalTypeOf(const FieldDef& field);

// Whether Table::setNumber() takes the value for a numeric field: finite, and as many characters as
// the field's width at most with its decimals.
bool numberFits(const FieldDef& field, double value);

} // namespace costrel::dbf
