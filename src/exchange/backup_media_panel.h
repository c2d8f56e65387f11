#pragma once

#include <QGroupBox>
#include <QString>

#include <functional>

class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace costrel::data {
struct MainState;
}

namespace costrel::exchange {

class DriveSpaceChart;

// The Utilities tab's group "Backup / restore / sync " (MediaPanel): the backup volume, a folder tree
// whose selected folder the file list shows, "Up", "Delete backup file", the drive-space chart and the
// browser's status bar. BackupFolder follows the folder shown once start-up is done, except while
// BusyGuard is set (the program moving the controls itself). Volumes stand where drive letters were:
// the drive box lists the mounted volumes by their root folder.
class BackupMediaPanel : public QGroupBox {
    Q_OBJECT

public:
    BackupMediaPanel(data::MainState& state, QWidget* parent = nullptr);

    // What the buttons of other steps run; empty: nothing happens.
    std::function<void()> BackupAllClicked, RestoreClicked;

    // The tab's preparation: the volume of BackupFolder in the drive box, BackupFolder as the tree's top
    // folder, its drive space, and BackupFolder in the status bar.
    void ShowBackupFolder();
    // The root folder of the volume chosen in the drive box.
    QString backupDrive() const;
    // The folder the file list shows.
    QString shownFolder() const { return shownFolder_; }
    QString baseFolder() const { return baseFolder_; }
    // The full path of the file selected in the file list; empty when none is.
    QString selectedFilePath() const;
    void RedrawFileList();

    // The handlers of the controls.
    void DriveComboBoxChange();
    // Every change of folder or selection in the tree and the list: BackupFolder := the folder shown.
    void FolderFollow();
    void UpClick();
    void RemoveFileClick();

    QComboBox* DriveComboBox = nullptr;
    QTreeWidget* DirectoryListBox = nullptr;
    QListWidget* FileListBox = nullptr;
    QPushButton *Up = nullptr, *RemoveFile = nullptr, *Restore = nullptr, *BackupAll = nullptr,
                *CancelBackup = nullptr;
    QStatusBar* BackupStatusBar = nullptr;
    DriveSpaceChart* SpaceChart = nullptr;
    QLabel* SizeLabel = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The steps of building the panel.
    void createControls();
    void layOutControls();
    void connectControls();
    // The file list as wide as its names within the room the tree and the chart column leave.
    void fitFileListWidth();
    void setBaseFolder(const QString& folder);
    void selectFolder(const QString& folder);
    void showFolder(const QString& folder);
    void setDrive(const QString& root);
    void fillChildren(QTreeWidgetItem* item);
    void showDriveSpace(const QString& path);
    void setBackupStatus(const QString& text);

    data::MainState& state_;
    QString baseFolder_, shownFolder_;
    QFileSystemWatcher* watcher_ = nullptr;
};

} // namespace costrel::exchange
