#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace costrel::exchange {

// The date and time of a backup as its name shows it: the locale's date order with a four-digit year,
// a blank, and the locale's time without a time zone ("M/d/yyyy h:mm:ss AP" in the United States).
// Midnight, to the second, gives the date alone.
QString BackupDateTimeText(const QDateTime& when, const QLocale& locale);

// The archive's path without its extension: the folder, one separator, then the data alias, "_" and
// the date and time text with every "/", blank and ":" made "_" (CWXData_12_13_2026_2_48_55_PM).
QString BackupArchiveName(const QString& aliasName, const QString& backupFolder, const QDateTime& when,
                          const QLocale& locale = QLocale::system());

// Whether a file name is one that BackupArchiveName gives for this alias (an earlier backup).
bool IsBackupArchiveFile(const QString& fileName, const QString& aliasName);

// Removes the hidden archives that backups of this alias killed part-way left in backupFolder: only
// files of the names this program writes them under, and of those only the ones no backup (of any
// process) still writes and holds locked.
void RemoveInterruptedBackups(const QString& backupFolder, const QString& aliasName);

// The largest file an archive entry holds.
constexpr std::uint64_t MaxArchivedFileSize = 0xFFFFFFFFu;

// The names of the regular files of the data folder that go into a backup: every one but earlier
// backups, archives still being written and side indexes, in name order. FIFOs, sockets, devices and files
// too large for the archive are left out and listed in passedOver, each with why.
QStringList FilesToBackUp(const QString& dataFolder, const QString& aliasName,
                          QStringList* passedOver = nullptr);

// Progress of a long step: bytes done of the total; returning false asks the step to stop.
using ByteProgress = std::function<bool(qint64 done, qint64 total)>;

// Writes the archive archivePath (".zip" included) of the named files of dataFolder, each stored under
// its own name and read once, each table as it stood at one moment (dbf::FolderSnapshot) while other
// workstations go on writing. The archive is written under a hidden temporary name beside it and
// renamed into place once it is complete on the disk (a backup of the same name finishing later
// replaces it whole); on any failure (or when progress asks to stop) the temporary file is removed
// and LhaError thrown naming the file that failed and why. A file that vanished since the listing is
// passed over. afterEach gets each file's name once it is
// in the archive. Temporary files that interrupted backups left in the folder are removed first.
// A table that cannot be read whole (its file shorter than its header says) is left out with its memo
// and tag files and named in leftOut with why ("parts.DBF (the file is shorter ...)").
void WriteBackupArchive(const QString& archivePath, const QString& dataFolder, const QStringList& names,
                        const std::function<void(const QString&)>& afterEach,
                        const ByteProgress& progress = {}, QStringList* leftOut = nullptr);

} // namespace costrel::exchange
