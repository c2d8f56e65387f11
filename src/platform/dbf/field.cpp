/*
 * Maps a field definition to the type the program sees, and checks whether a number can be written
 * into a numeric field at the field's width and decimals.
 */
#include "platform/dbf/field.h"

#include <charconv>
#include <cmath>

namespace costrel::dbf {

LogicalType logicalTypeOf(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::Character:
        return LogicalType::String;
    case FieldType::Numeric:
        // Only decimals and width decide: N(4,0) is SmallInt, N(9,0) is Integer, and N(10,0) or
        // any N with decimals is Float.
        if (field.decimals == 0 && field.width <= 4)
            return LogicalType::SmallInt;
        if (field.decimals == 0 && field.width <= 9)
            return LogicalType::Integer;
        return LogicalType::Float;
    case FieldType::Logical:
        return LogicalType::Boolean;
    case FieldType::Date:
        return LogicalType::Date;
    case FieldType::Memo:
        return LogicalType::Memo;
    case FieldType::Binary:
        return LogicalType::Binary;
    }
    // Reached only for a type byte that has no enumerator, which is then treated as text.
    return LogicalType::String;
}

bool numberFits(const FieldDef& field, double value)
{
    if (field.type != FieldType::Numeric || !std::isfinite(value))
        return false;
    char text[64];
    // Integers are formatted after rounding, so -12.5 in N(3,0) becomes "-13" and fits; the sign
    // counts toward the width. Others take fixed form with the field's decimals, so 123.4 in
    // N(5,2) is "123.40", six characters, and is refused.
    const std::to_chars_result r =
        field.decimals == 0 && std::fabs(value) < 9.0e18
            ? std::to_chars(text, text + sizeof text, std::llround(value))
            : std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, field.decimals);
    return r.ec == std::errc() && r.ptr - text <= field.width;
}

} // namespace costrel::dbf
