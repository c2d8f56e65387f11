#pragma once

#include <QString>

namespace costrel::core {

// Before anything is written in a database folder: when its file system has no byte-range locks,
// the user is told so in plain words, with the folder, and the program goes on there without locks
// only when the user confirms that no other workstation uses the folder. Returns false when the user
// does not; the caller then closes. A folder once confirmed is not asked about again this run.
bool AcceptFolderLocks(const QString& folder);

} // namespace costrel::core
