#include "platform/dbf/stored_text.h"

#include "platform/dbf/field_decode.h"
#include "platform/dbf/table_impl.h"

namespace costrel::dbf {

std::string_view storedText(Table& table, int field)
{
    const TableAccess::Impl& t = TableAccess::impl(table);
    t.checkField(field);
    const FieldDef& f = t.header.fields[static_cast<size_t>(field)];
    if (f.type != FieldType::Character)
        throw DbfError(ErrorCode::InvalidDefinition,
                       QString::fromStdString(f.name) + QStringLiteral(" is not a character field"));
    return trimmedFieldRight(t.fieldBytes(field), f.width);
}

} // namespace costrel::dbf
