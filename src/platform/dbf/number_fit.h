#pragma once

#include "platform/dbf/field.h"

#include <QString>

#include <cstdint>

namespace costrel::dbf {

// Why Table::setNumber / setInteger would refuse the value for the field (its text too wide, a field
// that is not numeric), or an empty text: for a check of values before any of them is written.
QString numberFault(const FieldDef& field, double value);
QString integerFault(const FieldDef& field, std::int64_t value);

} // namespace costrel::dbf
