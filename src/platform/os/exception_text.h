#pragma once

#include <QString>

#include <exception>

namespace costrel::os {

// The text of a failure, for a box or the status bar. This program's exceptions carry UTF-8 (their
// texts are made with QString::toStdString()); the standard library's own are ASCII, which reads the same.
inline QString exceptionText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace costrel::os
