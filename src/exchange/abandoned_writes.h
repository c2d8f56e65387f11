#pragma once

#include <QString>

namespace costrel::exchange {

// Removes, off the window's thread, what writers killed part-way left in the folders the program
// writes: the hidden archives of backups of the alias in backupFolder, the new side-index files in
// dataFolder, and the extraction folders in restoreFolder (ClearLeftExtractions). A file a live
// writer of any process still holds stays; a table's own new files are its open's to clear.
void ClearAbandonedWrites(const QString& dataFolder, const QString& backupFolder,
                          const QString& restoreFolder, const QString& aliasName);

} // namespace costrel::exchange
