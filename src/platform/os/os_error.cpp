/*
 * OsError keeps its code and hands its text, as UTF-8, to std::runtime_error.
 */
#include "platform/os/os_error.h"

namespace costrel::os {

OsError::OsError(Code code, const QString& text) : std::runtime_error(text.toStdString()), code_(code) {}

} // namespace costrel::os
