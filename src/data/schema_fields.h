#pragma once

// Building blocks of the table schemas. Private to the schema sources.
//
// Numeric widths. The engine presents a numeric field N(w,d) as a small integer when w <= 4 and
// d == 0, as an integer when 5 <= w <= 9 and d == 0, and as a float otherwise; the structure check
// compares those presented types, so the width decides the type as much as the letter does:
//   smallInt  N(4,0)   16-bit codes, positions and sizes. -999..9999 fit: codes below 100, layout
//                      positions up to 1500, font sizes, the usual SMTP ports; a larger value is
//                      refused by the engine rather than cut.
//   whole     N(11,0)  record ids and references to them, ORGID, counters, colours: read as
//                      doubles, written as integers. Ten digits hold the no-match id 9999999999,
//                      the eleventh the sign of a negative 32-bit system colour.
//   stamp     N(20,3)  UPDATE, CREATION and ADATE: seconds since 2001 with the milliseconds;
//                      16 integer digits, far beyond the 999,999,999 the stamp passes in 2032.
//   real      N(20,6)  money, quantities, hours, rates, weights, lengths and fractions: a figure
//                      is held as its decimals to the sixth, and 13 integer digits hold any total.
// L, D, M and B have their fixed dBASE sizes.

#include "data/table_schema.h"
#include "platform/dbf/field.h"

#include <string>
#include <vector>

namespace costrel::data::schema {

// The two halves of the registry, in open order.
std::vector<TableSchema> dataTables();
std::vector<TableSchema> parametersTables();

using dbf::FieldDef;
using dbf::FieldType;
using dbf::TagDef;

inline FieldDef text(const char* name, int width)
{
    return {name, FieldType::Character, width, 0};
}
inline FieldDef smallInt(const char* name)
{
    return {name, FieldType::Numeric, 4, 0};
}
inline FieldDef whole(const char* name)
{
    return {name, FieldType::Numeric, 11, 0};
}
inline FieldDef stamp(const char* name)
{
    return {name, FieldType::Numeric, 20, 3};
}
inline FieldDef real(const char* name)
{
    return {name, FieldType::Numeric, 20, 6};
}
inline FieldDef logical(const char* name)
{
    return {name, FieldType::Logical, 1, 0};
}
inline FieldDef date(const char* name)
{
    return {name, FieldType::Date, 8, 0};
}
inline FieldDef memo(const char* name)
{
    return {name, FieldType::Memo, 10, 0};
}
inline FieldDef blob(const char* name)
{
    return {name, FieldType::Binary, 10, 0};
}

// The record stamps every data table carries; their places differ from table to table.
inline FieldDef update()
{
    return stamp("UPDATE");
}
inline FieldDef orgId()
{
    return whole("ORGID");
}
inline FieldDef creation()
{
    return stamp("CREATION");
}
inline FieldDef deletedX()
{
    return logical("DELETEDX");
}

// A tag on a field's value, and one on its upper-cased text.
inline TagDef tag(const char* field)
{
    return {field, field, false};
}
inline TagDef upperTag(const char* name, const char* field, bool descending = false)
{
    return {name, std::string("UPPER(") + field + ")", descending};
}
inline TagDef tagOn(const char* name, const char* field, bool descending)
{
    return {name, field, descending};
}

} // namespace costrel::data::schema
