// The backup from the Utilities tab of a running program: the options, the tables, the archive.
#include "exchange/backup_media_panel.h"
#include "platform/dbf/table_paths.h"
#include "platform/lha/lha_reader.h"
#include "program_fixture.h"
#include "support/message_recorder.h"
#include "support/outside_write.h"
#include "support/temp_folder.h"
#include "support/test_clock.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

using namespace costrel;
using costrel::test::ProgramRun;

namespace {

// Looks the panel up by its object name "MediaPanel" among the Utilities tab's children, so it
// returns nullptr when no child has that name; the first backup test asserts against that.
exchange::BackupMediaPanel* panelOf(ProgramRun& run)
{
    return run.screen.Utilities->findChild<exchange::BackupMediaPanel*>("MediaPanel");
}

// Lists only regular files matching *.zip directly in the folder, sorted by name, so a subfolder
// or another kind of file written there is never counted as an archive.
QStringList archivesIn(const QString& folder)
{
    return QDir(folder).entryList({"*.zip"}, QDir::Files, QDir::Name);
}

// The names of an archive's entries.
QStringList entriesOf(const QString& archive)
{
    QStringList names;
    // The reader is built once and its entry list is walked for names only; the contents are not
    // read here.
    const lha::LhaReader reader(archive);
    for (const lha::LhaEntry& e : reader.entries())
        names << e.name;
    return names;
}

} // namespace

// Clicking "Backup to file" with BackupFolder set must write exactly one archive there, store that
// folder in the options as BUDIR, show no box and leave the database open afterwards.
TEST(BackupMedia, BackupToFileSavesTheFolderArchivesEveryTableAndReopens)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    test::TempFolder target;
    ProgramRun run;
    run.start();
    ASSERT_TRUE(run.screen.State.DatabaseOpen);
    run.screen.TabControl->setCurrentWidget(run.screen.Utilities);
    exchange::BackupMediaPanel* panel = panelOf(run);
    ASSERT_NE(panel, nullptr);
    // Set before the click, so the later check that options().BUDIR equals it shows that the click
    // copies the chosen folder into the stored options.
    run.screen.State.BackupFolder = target.path();

    panel->BackupAll->click();

    // Any box at all fails this check; the streamed texts name the boxes that appeared.
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(", ").toStdString();
    EXPECT_TRUE(run.screen.State.DatabaseOpen);
    EXPECT_EQ(run.options().BUDIR, target.path());
    EXPECT_EQ(run.screen.statusText(0), "Backup completed");
    const QStringList archives = archivesIn(target.path());
    ASSERT_EQ(archives.size(), 1);
    // Only the prefix is checked: the data alias name and an underscore. The rest of the archive
    // name is not pinned.
    EXPECT_TRUE(archives[0].startsWith(run.screen.State.DataAliasName + "_"));

    // Every file of the data folder, by its own name, as it was written when the tables were closed.
    lha::LhaReader reader(target.file(archives[0]));
    QStringList names;
    for (const lha::LhaEntry& e : reader.entries()) {
        names << e.name;
        // Each entry is compared byte for byte with the file of the same name in the data folder
        // as it stands after the backup. Equality therefore also requires that reopening the
        // tables did not rewrite them.
        QFile live(QDir(run.screen.State.DataFolder).filePath(e.name));
        ASSERT_TRUE(live.open(QIODevice::ReadOnly));
        EXPECT_EQ(reader.contents(e), live.readAll()) << e.name.toStdString();
    }
    // Both lists are sorted so that the order of the archive's entries plays no part in the
    // comparison.
    names.sort();
    // Side indexes are never archived, and the item index may be written out in the background
    // while the backup runs.
    QStringList files = QDir(run.screen.State.DataFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    files.removeIf([](const QString& name) { return dbf::isSideIndexFile(name); });
    files.sort();
    EXPECT_EQ(names, files);
    // Guards against both lists being empty, which would pass the equality check above without any
    // table being archived.
    EXPECT_TRUE(names.contains("parts.DBF", Qt::CaseInsensitive));
}

// A backup folder that does not exist must raise exactly one box, keep the database open and ask
// the program to close exactly once.
TEST(BackupMedia, AFailedBackupToFileReopensAndClosesTheProgram)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    test::TempFolder target;
    ProgramRun run;
    run.start();
    // target.file("gone") only builds a path inside the temp folder; nothing creates it, so the
    // backup has nowhere to write.
    run.screen.State.BackupFolder = target.file("gone");

    panelOf(run)->BackupAll->click();

    // The system's reason on the box's second line.
    ASSERT_EQ(boxes.texts().size(), 1);
    // section('\n', 0, 0) is the text before the first newline; section('\n', 1) on the next line
    // is everything after it.
    EXPECT_EQ(boxes.texts()[0].section('\n', 0, 0), "Check backup media selection");
    EXPECT_TRUE(boxes.texts()[0].section('\n', 1).contains("No such file or directory"))
        << boxes.texts()[0].toStdString();
    EXPECT_TRUE(run.screen.State.DatabaseOpen);
    // closeRequests counts the program's requests to close; exactly one is expected even though
    // the tables were reopened.
    EXPECT_EQ(run.closeRequests, 1);
    EXPECT_NE(run.screen.statusText(0), "Backup completed");
}

// While the archive is written the window paints and takes only Cancel: a second "Backup to file"
// does nothing, and Cancel stops the backup, leaving no archive, the database open and the program
// running.
TEST(BackupMedia, CancelStopsABackupToFileLeavingNoArchiveAndTheProgramRunning)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    test::TempFolder target;
    ProgramRun run;
    run.start();
    // Bytes that do not compress: the archive takes a while to write.
    QByteArray noise(32 << 20, Qt::Uninitialized);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    QFile large(QDir(run.screen.State.DataFolder).filePath("notes.bin"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_EQ(large.write(noise), noise.size());
    large.close();
    run.screen.TabControl->setCurrentWidget(run.screen.Utilities);
    // The window must be shown and exposed: isVisible() is false for any child of a hidden window,
    // so CancelBackup could never appear visible and the timer would never click.
    run.screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&run.screen));
    exchange::BackupMediaPanel* panel = panelOf(run);
    run.screen.State.BackupFolder = target.path();
    EXPECT_FALSE(panel->CancelBackup->isVisible());

    bool clicked = false;
    // Fires every 5 ms while the backup's own click is still running. That only happens if the
    // backup processes events, as the "window paints" rule above requires.
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Acts once only, at the first tick on which Cancel is visible. It clicks BackupAll first
        // (which must do nothing) and then Cancel.
        if (clicked || !panel->CancelBackup->isVisible())
            return;
        clicked = true;
        QTest::mouseClick(panel->BackupAll, Qt::LeftButton);
        QTest::mouseClick(panel->CancelBackup, Qt::LeftButton);
    });
    user.start();
    // Returns only after the backup has finished or stopped. The timer is stopped right after, so
    // it cannot act during the second backup below.
    QTest::mouseClick(panel->BackupAll, Qt::LeftButton);
    user.stop();

    // Proves that Cancel became visible and that events were handled during the backup. Without
    // it, the checks below could pass on a backup that simply never started.
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(", ").toStdString();
    EXPECT_EQ(run.closeRequests, 0);
    EXPECT_TRUE(run.screen.State.DatabaseOpen);
    EXPECT_EQ(run.screen.statusText(0), "Backup stopped");
    // An empty listing that includes hidden files: the stopped backup leaves neither an archive
    // nor any partial or temporary file behind.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_FALSE(panel->CancelBackup->isVisible());

    // The next backup runs whole.
    QTest::mouseClick(panel->BackupAll, Qt::LeftButton);
    EXPECT_EQ(run.screen.statusText(0), "Backup completed");
    ASSERT_EQ(archivesIn(target.path()).size(), 1);
    EXPECT_TRUE(entriesOf(target.file(archivesIn(target.path())[0])).contains("notes.bin"));
}

// With automatic backup on (AutoBackupOff false), shutting down writes one archive. The tables
// stay closed after it and no box is shown.
TEST(BackupMedia, ShutDownWritesTheAutomaticBackup)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    test::TempFolder target;
    ProgramRun run;
    run.start();
    run.screen.State.BackupFolder = target.path();
    run.screen.State.AutoBackupOff = false;
    run.shutDown();
    EXPECT_EQ(archivesIn(target.path()).size(), 1);
    EXPECT_FALSE(run.screen.State.DatabaseOpen); // the tables stay closed
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(BackupMedia, UtilitiesTabWithTheBrowserOnAFolderOfBackups)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    test::TempFolder target;
    // Three archives sit directly in Backups, and one more in its 2025 subfolder.
    for (const char* name : {"CWXData_12_1_2026_5_02_11_PM.zip", "CWXData_12_8_2026_5_10_40_PM.zip",
                             "CWXData_12_13_2026_2_48_55_PM.zip"})
        target.write(QString("Backups/") + name, QByteArray(40000, 'x'));
    target.write("Backups/2025/CWXData_12_31_2025.zip", "old");
    ProgramRun run;
    run.start();
    run.screen.State.BackupFolder = target.file("Backups");
    run.screen.show();
    run.screen.resize(1200, 800);
    run.screen.TabControl->setCurrentWidget(run.screen.Utilities);
    // Called after the resize and the tab switch so the page is laid out at 1200 by 800 before it
    // is grabbed.
    run.screen.FormResize();
    exchange::BackupMediaPanel* panel = panelOf(run);
    EXPECT_EQ(panel->shownFolder(), target.file("Backups"));
    // Three, not four: the archive inside the 2025 subfolder is not listed.
    EXPECT_EQ(panel->FileListBox->count(), 3);
    const QPixmap shot = run.screen.grab();
    EXPECT_FALSE(shot.isNull());
    // The grab is always taken and checked; it is saved only when COSTREL_SHOTS_DIR is set and not
    // empty.
    const QByteArray shots = qgetenv("COSTREL_SHOTS_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(shots));
        shot.save(QString::fromLocal8Bit(shots) + "/utilities_backup_browser.png");
    }
}

// A table another program cut short cannot be read whole: the close's backup leaves it out (its memo
// and tag files too) and says so, naming it and why, and the earlier backup that holds it stays.
TEST(BackupMedia, TheClosesBackupLeavesOutATableCutShortAndSaysSo)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    test::TempFolder target;
    // A fixed clock. It is moved forward before the second run, so the two shutdowns happen at
    // different times and two archives are expected.
    test::TestClock clock(QDateTime(QDate(2026, 12, 14), QTime(17, 5, 0)));
    QString parts;
    {
        ProgramRun run;
        run.start();
        // Adds 50 rows to the parts table. The returned path is the table's file, read below
        // through QFile and then cut.
        parts = test::AppendParts(run, 50, [](int id) { return QStringLiteral("part %1").arg(id); });
        run.screen.State.BackupFolder = target.path();
        run.screen.State.AutoBackupOff = false;
        run.shutDown();
    }
    ASSERT_EQ(archivesIn(target.path()).size(), 1);
    const QString earlier = target.file(archivesIn(target.path())[0]);
    // The table's bytes are taken before the cut, to be compared with the earlier archive's copy
    // later. If the file cannot be opened, this is empty, and the final comparison fails.
    const QByteArray whole = [&] {
        QFile f(parts);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Removes 21 records' worth of file, which matches the expected message: the header still says
    // 50 and the file holds 50 - 21 = 29.
    test::CutRecordsOff(parts, 21);

    clock.set(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 0)));
    boxes.clear();
    // Answers No to the box raised at start about the short table, so the file is left cut short.
    // The boxes are cleared again after start so that only the shutdown's box is counted.
    boxes.answerNext(widgets::MessageButton::No); // the table is not shortened
    ProgramRun run;
    run.start();
    run.screen.State.BackupFolder = target.path();
    run.screen.State.AutoBackupOff = false;
    boxes.clear();
    run.shutDown();

    const QStringList archives = archivesIn(target.path());
    ASSERT_EQ(archives.size(), 2);
    // The new archive is whichever name differs from the earlier one. This does not rely on how
    // the two names sort.
    const QStringList newest =
        entriesOf(target.file(archives[0] == QFileInfo(earlier).fileName() ? archives[1] : archives[0]));
    EXPECT_TRUE(newest.contains("estimate.dbf", Qt::CaseInsensitive)) << newest.join(",").toStdString();
    // No entry may start with "parts.", in any case. That covers the table and its memo and tag
    // files, whatever their extensions.
    EXPECT_TRUE(
        newest.filter(QRegularExpression("^parts\\.", QRegularExpression::CaseInsensitiveOption)).isEmpty())
        << newest.join(",").toStdString();
    // The earlier backup still holds the whole table.
    lha::LhaReader reader(earlier);
    // Looks for the table's entry case-insensitively in the earlier archive; its bytes must equal
    // those read before the cut.
    const auto entry =
        std::find_if(reader.entries().begin(), reader.entries().end(), [](const lha::LhaEntry& e) {
            return e.name.compare("parts.DBF", Qt::CaseInsensitive) == 0;
        });
    ASSERT_NE(entry, reader.entries().end());
    EXPECT_EQ(reader.contents(*entry), whole);

    // Exactly one box during the shutdown. Its text must name the table, the header and file
    // record counts, and that earlier backups are kept.
    ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(boxes.shown()[0].caption, "Backup");
    EXPECT_TRUE(
        boxes.texts()[0].contains("parts.DBF (the file is shorter than its header says (50 records; the "
                                  "file holds 29))"))
        << boxes.texts()[0].toStdString();
    EXPECT_TRUE(boxes.texts()[0].contains("Earlier backups are kept")) << boxes.texts()[0].toStdString();
}
