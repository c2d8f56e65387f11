#pragma once

#include <QString>
#include <QStringList>

namespace costrel::dbf {

// Extensions of a table's files.
inline const QString memoExtension = QStringLiteral("dbt");
inline const QString tagExtension = QStringLiteral("ctg");
inline const QString legacyIndexExtension = QStringLiteral("mdx");
// The files that go with a table and are replaced, copied and removed with it.
inline const QStringList companionExtensions = {memoExtension, tagExtension, legacyIndexExtension};
// An index of the program's own kept beside a table and derived from it alone (the estimate items by
// estimate): it is read again from the table whenever it does not match it, so it is never backed up,
// restored or merged.
inline const QString sideIndexExtension = QStringLiteral("pidx");
// The same for the orders and live records of a large table.
inline const QString sideOrderExtension = QStringLiteral("pord");

// An existing file of the folder whose name equals name without regard to case; empty when none.
QString findFileNoCase(const QString& folder, const QString& name);
// The companion file of a table (same base name, another extension), found without regard to case;
// when none exists, the name it gets: the extension in the case of the table's own extension.
QString companionPath(const QString& tablePath, const QString& extension);
// The marker that names the new files of a change to a table while they are put in place.
QString commitMarkerPath(const QString& tablePath);
// Whether a file of a data folder is a side index or one being written (name.pidx or name.pidx.*, and
// the same for .pord).
bool isSideIndexFile(const QString& fileName);
// Removes the new side-index files that writers killed part-way left in `folder`: those no one holds.
void removeAbandonedSideFiles(const QString& folder);

} // namespace costrel::dbf
