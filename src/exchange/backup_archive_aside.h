#pragma once

#include "exchange/backup_archive.h"

namespace costrel::exchange {

// WriteBackupArchive on a thread of its own (os::runAside): every table is read, the archive written,
// forced out and renamed there, while the calling thread (the window's) hears afterEach for every file
// in order and progress as it goes, both on its own thread. progress returning false stops the backup
// at its next step, as it does in WriteBackupArchive. Returns once the archive is in place; what the
// write throws is thrown here.
void WriteBackupArchiveAside(const QString& archivePath, const QString& dataFolder, const QStringList& names,
                             const std::function<void(const QString&)>& afterEach,
                             const ByteProgress& progress = {}, QStringList* leftOut = nullptr);

} // namespace costrel::exchange
