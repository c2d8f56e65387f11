#pragma once

#include <QByteArray>
#include <QString>

namespace costrel::os {

// Puts `bytes` in place of the file at `path` as a whole or not at all: they are written to a new
// file beside it, forced to disk and only then renamed over the old one, so a full disk, a size
// limit or a failing device leaves the old content whole. The new file keeps the old one's
// permissions and, where this user may give it, its group (a new one gets the usual ones); a symbolic link is
// followed to the file it names. Returns false with the system's reason (as strerror gives it, without the
// path) in *reason.
bool ReplaceFileContents(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

} // namespace costrel::os
