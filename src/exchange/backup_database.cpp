/*
 * Runs a database backup from the main window. BackupAllClick saves the backup folder, flushes
 * change lists and closes all tables through hooks, runs BackupDatabase, then reopens the
 * database. BackupDatabase names the archive from the alias, folder and current time, and
 * RunArchiveCompress lists and compresses the files. Results go to the status line and to message
 * boxes. hooks.Compress may replace the compression; otherwise it runs aside and reports through
 * hooks.Progress. MainState holds the status text and the last failure already shown.
 */
#include "exchange/backup_database.h"

#include "data/main_state.h"
#include "exchange/backup_archive_aside.h"
#include "platform/os/clock.h"
#include "platform/os/exception_text.h"
#include "platform/widgets/message_box.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>

#include <exception>

namespace costrel::exchange {

namespace {

void call(const std::function<void()>& hook)
{
    // An empty hook is skipped, so each one in BackupHooks is optional here.
    if (hook)
        hook();
}

// The hourglass for as long as the object lives, unless released earlier.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { release(); }
    void release()
    {
        // active_ lets the cursor be restored only once, so an early release before a message box
        // and the later destructor do not both restore it.
        if (active_)
            QApplication::restoreOverrideCursor();
        active_ = false;
    }

private:
    bool active_ = true;
};

// The compression and its failure. Tables that could not be read whole are named in leftOut.
bool RunArchiveCompress(data::MainState& state, const BackupHooks& hooks, const QString& archivePath,
                        BusyCursor& cursor, QStringList& passedOver, QStringList& leftOut)
{
    const QStringList names = FilesToBackUp(state.DataFolder, state.DataAliasName, &passedOver);
    const auto afterEach = [&state](const QString& name) { CompLHAAfterProcessed(state, name); };
    QString reason;
    try {
        // A supplied Compress gets neither progress nor leftOut, so with it no table is reported
        // as left out.
        if (hooks.Compress)
            hooks.Compress(archivePath, state.DataFolder, names, afterEach);
        else
            // Every table read, the archive forced out and renamed: all waits for the disk, aside.
            WriteBackupArchiveAside(archivePath, state.DataFolder, names, afterEach, hooks.Progress,
                                    &leftOut);
        return true;
    } catch (const std::exception& error) {
        reason = os::exceptionText(error);
    }
    // The hourglass is dropped before the status text and any message box.
    cursor.release();
    // A stop asked through hooks.Stopped sets the status line only; no message box is shown.
    if (hooks.Stopped && hooks.Stopped()) {
        state.ShowStatusText(0, QStringLiteral("Backup stopped"));
        state.ShowStatusText(1, QString());
        return false;
    }
    state.ShowStatusText(0, QStringLiteral("Backup failed"));
    state.ShowStatusText(1, QStringLiteral("no backup was made"));
    QString failure = reason;
    // The archive path is cut out so that the same cause under a later timestamped name compares
    // equal; two backups failing a second apart on the same missing folder show one box. An empty
    // text is never taken as already shown.
    failure.replace(archivePath, QString());
    if (!failure.isEmpty() && failure == state.ShownBackupFailure)
        return false; // the user has been told of this failure already
    state.ShownBackupFailure = failure;
    widgets::MessageRequest box;
    box.text = QStringLiteral("Check backup media selection");
    if (!reason.isEmpty())
        box.text += QLatin1Char('\n') + reason;
    box.caption = QStringLiteral("Backup failed");
    box.icon = widgets::MessageIcon::Error;
    widgets::showMessage(box);
    return false;
}

} // namespace

void CompLHAAfterProcessed(data::MainState& state, const QString& fileName)
{
    state.ShowStatusText(0,
                         state.ArchiveIsBackup ? QStringLiteral("Backing up") : QStringLiteral("Restoring"));
    state.ShowStatusText(1, fileName);
}

bool BackupDatabase(data::MainState& state, const BackupHooks& hooks)
{
    BusyCursor cursor;
    state.ShowStatusText(0, QStringLiteral("Backing up database to: "));
    state.ShowStatusText(1, state.BackupFolder);
    state.ArchiveIsBackup = true;
    state.ShowStatusText(0, QStringLiteral("Begin"));
    state.ShowStatusText(1, QStringLiteral("backup"));
    const QDateTime now = os::currentDateTime();
    // BackupArchiveName gives no extension, so ".zip" is added here.
    const QString archive =
        BackupArchiveName(state.DataAliasName, state.BackupFolder, now) + QStringLiteral(".zip");
    QStringList passedOver, leftOut;
    if (!RunArchiveCompress(state, hooks, archive, cursor, passedOver, leftOut))
        return false;
    call(hooks.RedrawFileList);
    call(hooks.ShowDriveSpace);
    // Tables left out join the passed-over files, so the completion status lists both.
    passedOver << leftOut;
    if (!leftOut.isEmpty()) {
        // The newest backup lacks these tables: the user must know that an earlier one holds them.
        cursor.release();
        widgets::MessageRequest box;
        box.text = QStringLiteral("The backup %1 was made without these tables, which could not be read "
                                  "whole:\n%2\n\nEarlier backups are kept: Smart restore can load these "
                                  "tables from one made before they were damaged.")
                       .arg(QFileInfo(archive).fileName(), leftOut.join(QLatin1Char('\n')));
        box.caption = QStringLiteral("Backup");
        box.icon = widgets::MessageIcon::Warning;
        widgets::showMessage(box);
    }
    state.ShowStatusText(0, QStringLiteral("Backup completed"));
    state.ShowStatusText(1, passedOver.isEmpty()
                                ? QString()
                                : QStringLiteral("Not backed up: ") + passedOver.join(QStringLiteral(", ")));
    return true;
}

void BackupAllClick(data::MainState& state, const BackupHooks& hooks)
{
    call(hooks.SaveBackupFolder);
    call(hooks.FlushChangeLists);
    // Tables are closed before the backup and reopened after it, whatever the result.
    call(hooks.CloseAllTables);
    const bool done = BackupDatabase(state, hooks);
    call(hooks.OpenAndValidateDatabase);
    // A failed backup closes the main window; a stopped one does not. In both cases the database
    // has already been reopened.
    if (!done && !(hooks.Stopped && hooks.Stopped()))
        state.CloseMainWindow();
}

} // namespace costrel::exchange
