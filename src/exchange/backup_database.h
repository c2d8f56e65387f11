#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace costrel::data {
struct MainState;
}

namespace costrel::exchange {

// What a backup needs of the main window and the data module.
struct BackupHooks {
    // "Backup to file": BUDIR := BackupFolder, the change lists flushed, every table closed, and
    // afterwards the database opened and checked again.
    std::function<void()> SaveBackupFolder, FlushChangeLists, CloseAllTables, OpenAndValidateDatabase;
    // After the archive is written: the backup folder's file list and the backup drive's chart.
    std::function<void()> RedrawFileList, ShowDriveSpace;
    // Writes the archive; the default is WriteBackupArchiveAside. Throws on failure.
    std::function<void(const QString& archivePath, const QString& dataFolder, const QStringList& names,
                       const std::function<void(const QString&)>& afterEach)>
        Compress;
    // Progress within the archive (bytes of all files); false asks the backup to stop. The window binds
    // it to its long-work display so that it keeps painting.
    std::function<bool(qint64 done, qint64 total)> Progress;
    // Whether the user stopped the backup (Cancel, through Progress): no failure, the program goes on.
    std::function<bool()> Stopped;
};

// Writes one backup archive of the data folder into BackupFolder, with its status texts. Expects
// every table to be closed. On failure shows "Check backup media selection" ("Backup failed") with the
// system's reason on a second line and returns false; the caller decides what follows. Stopped by the
// user, it shows "Backup stopped" and returns false, leaving no archive. Tables that
// could not be read whole are left out of the archive and named in a box ("Backup").
bool BackupDatabase(data::MainState& state, const BackupHooks& hooks);

// "Backup to file": saves the backup folder, flushes the change lists, closes the tables, backs up and
// reopens the database. After a failed backup the database is reopened and the main window closed,
// which ends the program; after one the user stopped, the program goes on.
void BackupAllClick(data::MainState& state, const BackupHooks& hooks);

// The archive's progress event, for backups and restores alike: "Backing up" or "Restoring" and the
// file just processed.
void CompLHAAfterProcessed(data::MainState& state, const QString& fileName);

} // namespace costrel::exchange
