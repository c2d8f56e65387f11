#pragma once

#include <QString>

namespace costrel::data {

// The path as the file system spells it, a folder always with a closing "/"; empty when a
// component does not exist.
QString TrueCasePath(const QString& path);

// Whether a folder lies on a network file system. A path that does not exist is not one.
bool IsNetworkPath(const QString& path);

} // namespace costrel::data
