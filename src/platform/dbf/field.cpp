#include "platform/dbf/field.h"

namespace costrel::dbf {

LogicalType logicalTypeOf(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::Character:
        return LogicalType::String;
    case FieldType::Numeric:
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
    return LogicalType::String;
}

} // namespace costrel::dbf
