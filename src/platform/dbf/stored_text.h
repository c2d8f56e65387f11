#pragma once

#include "platform/dbf/table.h"

#include <string_view>

namespace costrel::dbf {

// A character field's stored bytes in the table's buffer, trailing blanks removed, in the table's
// code page (ASCII below 0x80, one byte to a character) and without a copy: valid until the buffer
// changes. For scans that compare bytes rather than decode every value. Other types:
// InvalidDefinition.
std::string_view storedText(Table& table, int field);

} // namespace costrel::dbf
