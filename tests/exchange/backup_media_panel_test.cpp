/*
 * Tests for the panel that browses backup folders, driven through its widgets. The fixture puts
 * two backups in a Backups folder and one in Backups/Old, points the state's BackupFolder at
 * Backups and StartFolder at the temporary root, builds the panel and shows the backup folder.
 * Only then does it set StartupDone, so that tree selections, Up clicks and drive changes made
 * later move BackupFolder. Each test checks the shared state, the file list, the status text or
 * the message boxes that MessageRecorder catches.
 */
#include "exchange/backup_media_panel.h"

#include "data/main_state.h"
#include "exchange/drive_space.h"
#include "support/message_recorder.h"
#include "support/ordinary_file_rights.h"
#include "support/temp_folder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace costrel::exchange {
namespace {

class MediaBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        backups_.write("Backups/CWXData_12_13_2026_2_48_55_PM.zip", "one");
        backups_.write("Backups/CWXData_12_14_2026_9_01_10_AM.zip", "two");
        backups_.write("Backups/Old/CWXData_1_2_2025.zip", "old");
        state_.BackupFolder = backups_.file("Backups");
        state_.StartFolder = backups_.path();
        panel_ = std::make_unique<BackupMediaPanel>(state_);
        panel_->ShowBackupFolder();
        // Set after the first showing, so every test starts with this gate open;
        // NothingFollowsBeforeStartUpIsDoneOrWhileBusy closes it again.
        state_.StartupDone = true;
    }

    // The status text lives in a QLabel named BackupStatusText inside the panel's status bar, not
    // in the bar's own message.
    QString status() const { return panel_->BackupStatusBar->findChild<QLabel*>("BackupStatusText")->text(); }
    // Names in the order the list box holds them, which the tests compare as whole lists.
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < panel_->FileListBox->count(); ++i)
            names << panel_->FileListBox->item(i)->text();
        return names;
    }
    // A failed ASSERT here ends only this helper: the test goes on with the old current item.
    void selectFile(const QString& name)
    {
        const auto found = panel_->FileListBox->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        panel_->FileListBox->setCurrentItem(found[0]);
    }
    // Expands the item before searching its children by their first column; returns nullptr when
    // none matches.
    QTreeWidgetItem* child(QTreeWidgetItem* item, const QString& name)
    {
        item->setExpanded(true);
        for (int i = 0; i < item->childCount(); ++i)
            if (item->child(i)->text(0) == name)
                return item->child(i);
        return nullptr;
    }

    test::TempFolder backups_;
    data::MainState state_;
    std::unique_ptr<BackupMediaPanel> panel_;
    test::MessageRecorder boxes_;
};

// Only the .zip files directly in Backups are listed, not the one in Old, and the drive is the
// root of the volume holding the temporary folder.
TEST_F(MediaBrowser, ShowsTheBackupFolderItsFilesAndDriveSpace)
{
    EXPECT_EQ(panel_->baseFolder(), backups_.file("Backups"));
    EXPECT_EQ(listed(),
              (QStringList{"CWXData_12_13_2026_2_48_55_PM.zip", "CWXData_12_14_2026_9_01_10_AM.zip"}));
    EXPECT_EQ(status(), backups_.file("Backups"));
    EXPECT_EQ(panel_->backupDrive(), QStorageInfo(backups_.path()).rootPath());
    EXPECT_TRUE(panel_->SizeLabel->text().endsWith(" free MBs"));
    EXPECT_GT(panel_->SpaceChart->space().totalKb, 0);
    EXPECT_EQ(panel_->RemoveFile->text(), "Delete backup file");
    EXPECT_EQ(panel_->RemoveFile->toolTip(), "Permanently delete selected backup file");
    EXPECT_EQ(panel_->Restore->text(), "Smart restore");
    EXPECT_EQ(panel_->Restore->toolTip(), "Restore selected backup file");
    EXPECT_EQ(panel_->DirectoryListBox->toolTip(), "Backup to and restore from folder");
    EXPECT_EQ(panel_->DriveComboBox->toolTip(), "Backup drive");
}

// Choosing a folder in the tree moves BackupFolder, the list, the status and the list's tooltip
// together; choosing a file afterwards leaves BackupFolder on the folder.
TEST_F(MediaBrowser, BackupFolderFollowsTheFolderShownNotTheFile)
{
    QTreeWidgetItem* old = child(panel_->DirectoryListBox->topLevelItem(0), "Old");
    ASSERT_NE(old, nullptr);
    panel_->DirectoryListBox->setCurrentItem(old);
    EXPECT_EQ(state_.BackupFolder, backups_.file("Backups/Old"));
    EXPECT_EQ(listed(), QStringList{"CWXData_1_2_2025.zip"});
    EXPECT_EQ(status(), backups_.file("Backups/Old"));
    EXPECT_EQ(panel_->FileListBox->toolTip(), backups_.file("Backups/Old"));
    selectFile("CWXData_1_2_2025.zip");
    EXPECT_EQ(state_.BackupFolder, backups_.file("Backups/Old"));
}

// First pass: startup not done, Old chosen. Second pass: startup done but BusyGuard set, the top
// chosen. Either gate alone keeps BackupFolder at Backups, for tree changes and drive changes
// alike.
TEST_F(MediaBrowser, NothingFollowsBeforeStartUpIsDoneOrWhileBusy)
{
    QTreeWidgetItem* old = child(panel_->DirectoryListBox->topLevelItem(0), "Old");
    for (const bool startupDone : {false, true}) {
        state_.StartupDone = startupDone;
        state_.BusyGuard = startupDone; // the other gate
        panel_->DirectoryListBox->setCurrentItem(startupDone ? panel_->DirectoryListBox->topLevelItem(0)
                                                             : old);
        EXPECT_EQ(state_.BackupFolder, backups_.file("Backups"));
        panel_->DriveComboBoxChange();
        EXPECT_EQ(state_.BackupFolder, backups_.file("Backups"));
    }
}

// The first Up from Old shows Backups but re-roots the tree at the volume root, so that a second
// Up can leave Backups; cleanPath drops the drive's trailing separator except for "/".
TEST_F(MediaBrowser, UpClimbsToTheTopThenMakesTheVolumeRootTheTop)
{
    panel_->DirectoryListBox->setCurrentItem(child(panel_->DirectoryListBox->topLevelItem(0), "Old"));
    panel_->UpClick(); // from the sub folder to the top folder: the top becomes the volume root
    EXPECT_EQ(panel_->shownFolder(), backups_.file("Backups"));
    EXPECT_EQ(panel_->baseFolder(), QDir::cleanPath(panel_->backupDrive()));
    EXPECT_EQ(state_.BackupFolder, backups_.file("Backups"));
    panel_->UpClick(); // one level up within the volume's tree
    EXPECT_EQ(panel_->shownFolder(), backups_.path());
    EXPECT_EQ(state_.BackupFolder, backups_.path());
}

TEST_F(MediaBrowser, DeleteBackupFileRemovesOnlyTheSelectedFileOfTheShownFolder)
{
    panel_->RemoveFileClick(); // nothing selected: nothing happens
    EXPECT_EQ(listed().size(), 2);
    selectFile("CWXData_12_13_2026_2_48_55_PM.zip");
    panel_->RemoveFileClick();
    EXPECT_FALSE(QFile::exists(backups_.file("Backups/CWXData_12_13_2026_2_48_55_PM.zip")));
    EXPECT_EQ(listed(), QStringList{"CWXData_12_14_2026_9_01_10_AM.zip"});
    EXPECT_TRUE(boxes_.shown().isEmpty());

    // An item that no longer names a file of the shown folder is left alone.
    selectFile("CWXData_12_14_2026_9_01_10_AM.zip");
    // The item's stored path now names a file of Old while Backups is shown; the click must not
    // delete it.
    panel_->FileListBox->currentItem()->setData(Qt::UserRole,
                                                backups_.file("Backups/Old/CWXData_1_2_2025.zip"));
    panel_->RemoveFileClick();
    EXPECT_TRUE(QFile::exists(backups_.file("Backups/Old/CWXData_1_2_2025.zip")));
}

// The temporary root stays writable by its owner while Backups is made read-only, so its files
// cannot be unlinked.
TEST_F(MediaBrowser, AFileThatCannotBeRemovedIsReported)
{
    selectFile("CWXData_12_13_2026_2_48_55_PM.zip");
    const auto readable = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(backups_.path(), readable | QFile::WriteOwner);
    QFile::setPermissions(backups_.file("Backups"), readable);
    {
        // A privileged user passes over missing write permission, so the click runs while the
        // rights of an ordinary user are held.
        const test::OrdinaryFileRights ordinary;
        ASSERT_TRUE(test::OrdinaryFileRights::held())
            << "the file rights of an ordinary user could not be taken";
        panel_->RemoveFileClick();
    }
    // Write access is given back before the checks, so Backups' files can be deleted again after
    // the test.
    QFile::setPermissions(backups_.file("Backups"), readable | QFile::WriteOwner);
    EXPECT_TRUE(QFile::exists(backups_.file("Backups/CWXData_12_13_2026_2_48_55_PM.zip")));
    EXPECT_EQ(boxes_.texts(), QStringList{"Unable to remove file"});
    EXPECT_EQ(boxes_.shown().value(0).caption, "Remove file failed");
}

// An added, non-existent path is chosen: the drive and BackupFolder fall back to the root of the
// volume holding StartFolder, the status names the problem, and BusyGuard is cleared again
// afterwards.
TEST_F(MediaBrowser, AVolumeThatIsNotThereFallsBackToTheStartVolume)
{
    panel_->DriveComboBox->addItem("/no/such/volume/");
    panel_->DriveComboBox->setCurrentIndex(panel_->DriveComboBox->count() - 1);
    panel_->DriveComboBoxChange();
    const QString start = QStorageInfo(backups_.path()).rootPath();
    EXPECT_EQ(panel_->backupDrive(), start);
    EXPECT_EQ(state_.BackupFolder, start);
    EXPECT_EQ(status(), "drive may be empty or not available");
    EXPECT_EQ(panel_->baseFolder(), backups_.file("Backups")); // the tree keeps its folder
    EXPECT_FALSE(state_.BusyGuard);
}

} // namespace
} // namespace costrel::exchange
