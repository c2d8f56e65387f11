#pragma once

#include <QString>

namespace costrel::os {

// Real paths (symbolic links resolved) for comparing the paths of files. Resolving a path asks the
// file system about every component, so a folder's real path is worked out once and kept while the
// folder stays: a kept one is used again when the path and the real path still name the folder they
// named (two stat calls, no resolving). A folder new to the keeper starts from its parent's kept real
// path, so only the steps that are links are resolved.

// The absolute real path of a folder; the cleaned absolute path when it does not exist.
QString realFolderPath(const QString& folder);
// The absolute real path of a file: its folder's real path and its name, the file itself followed when
// it is a symbolic link. A file that does not exist yet is named in its folder's real path.
QString realFilePath(const QString& path);
// Whether two paths name the same file: the same text, or the same real path.
bool sameFilePath(const QString& a, const QString& b);

// The folders resolved since the program started (for tests and benches).
int folderResolutionsForTests();

} // namespace costrel::os
