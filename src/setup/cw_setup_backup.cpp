// The setup dialog's Auto backup page: the switch, the backup folder and its volume's free space.
// Volumes stand in for drive letters: the box lists the mounted volumes by their root folders.
#include "setup/cw_setup.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/program_options.h"
#include "exchange/drive_space.h"
#include "platform/os/mounted_volumes.h"
#include "platform/widgets/failure_guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTreeView>

#include <utility>

namespace costrel::setup {

namespace {

// Put before the folder in the status bar; ChooseBackupFolder leaves it off when called with
// withPrefix false.
const QString BackupPrefix = QStringLiteral("Backup files go to:  ");

// When VolumeRootOf gives an empty string, the filesystem root is used instead, so callers always
// get a path they can look up in drives_ with findData.
QString volumeOf(const QString& folder)
{
    const QString root = os::VolumeRootOf(folder);
    return root.isEmpty() ? QDir::rootPath() : root;
}

} // namespace

// Column 0 holds the switch and the folder group over two rows, column 1 holds the chart, the
// free-space label and Help; only column 0 stretches.
void TCWSetup::buildBackupPage(QWidget* page)
{
    auto* layout = new QGridLayout(page);
    enableBackup_ = new QCheckBox(QStringLiteral("Enable automatic backup"), page);
    enableBackup_->setObjectName(QStringLiteral("EnableAutoBackup"));
    layout->addWidget(enableBackup_, 0, 0);
    backupGroup_ = new QGroupBox(QStringLiteral("Automatic backup drive and folder"), page);
    auto* group = new QGridLayout(backupGroup_);
    drives_ = new QComboBox(backupGroup_);
    drives_->setObjectName(QStringLiteral("DriveComboBox2"));
    drives_->setToolTip(QStringLiteral("Backup drive"));
    // The models are told their filters when the page is first shown: a filter set sorts the model
    // straight away, which reads the disk and looks up file icons.
    folderModel_ = new QFileSystemModel(this);
    folders_ = new QTreeView(backupGroup_);
    folders_->setObjectName(QStringLiteral("DirectoryListBox2"));
    folders_->setToolTip(QStringLiteral("Backup files go to this folder"));
    folders_->setModel(folderModel_);
    // Hides every column after the name, so the tree shows folder names only.
    for (int column = 1; column < folderModel_->columnCount(); ++column)
        folders_->hideColumn(column);
    folders_->setHeaderHidden(true);
    fileModel_ = new QFileSystemModel(this);
    files_ = new QListView(backupGroup_);
    files_->setObjectName(QStringLiteral("FileListBox2"));
    files_->setToolTip(QStringLiteral("Backup files"));
    files_->setModel(fileModel_);
    auto* up = new QPushButton(QStringLiteral("Up"), backupGroup_);
    up->setObjectName(QStringLiteral("Up"));
    auto* save = new QPushButton(QStringLiteral("Save"), backupGroup_);
    save->setObjectName(QStringLiteral("SaveBackupFolder"));
    group->addWidget(drives_, 0, 0, 1, 2);
    group->addWidget(folders_, 1, 0);
    group->addWidget(files_, 1, 1);
    group->addWidget(up, 2, 0, Qt::AlignLeft);
    group->addWidget(save, 2, 1, Qt::AlignLeft);
    layout->addWidget(backupGroup_, 1, 0, 2, 1);
    chart_ = new exchange::DriveSpaceChart(page);
    chart_->setObjectName(QStringLiteral("BackupDriveChart"));
    chart_->setToolTip(QStringLiteral("Red is used space, Blue is unused"));
    chart_->setMinimumSize(160, 160);
    freeLabel_ = new QLabel(page);
    freeLabel_->setObjectName(QStringLiteral("BackupFreeSpace"));
    auto* help = new QPushButton(QStringLiteral("Help"), page);
    help->setObjectName(QStringLiteral("AutoBackupHelp"));
    layout->addWidget(chart_, 1, 1);
    layout->addWidget(freeLabel_, 2, 1, Qt::AlignTop | Qt::AlignHCenter);
    layout->addWidget(help, 3, 1);
    layout->setColumnStretch(0, 1);

    connect(enableBackup_, &QCheckBox::clicked, this, widgets::guarded([this] { EnableAutoBackupClick(); }));
    connect(folders_, &QTreeView::clicked, this, widgets::guarded([this](const QModelIndex& index) {
                ChooseBackupFolder(folderModel_->filePath(index));
            }));
    connect(files_, &QListView::doubleClicked, this, widgets::guarded([this](const QModelIndex& index) {
                if (fileModel_->isDir(index))
                    ChooseBackupFolder(fileModel_->filePath(index));
            }));
    // Choosing the volume that already holds the shown folder keeps that folder and reshows it
    // without the prefix; any other volume goes to DriveComboBox2Change, which moves to that
    // volume's root.
    connect(drives_, &QComboBox::activated, this, widgets::guarded([this] {
                if (drives_->currentData().toString() == volumeOf(shownFolder_))
                    ChooseBackupFolder(shownFolder_, false);
                else
                    DriveComboBox2Change();
            }));
    connect(up, &QPushButton::clicked, this, widgets::guarded([this] { UpClick(); }));
    connect(save, &QPushButton::clicked, this, widgets::guarded([this] { SaveBackupFolderClick(); }));
    connect(help, &QPushButton::clicked, this,
            widgets::guarded([this] { openHelp(QStringLiteral("Backup_config.htm")); }));
}

void TCWSetup::loadBackupPage()
{
    data::MainState& state = *c_.State;
    // While busyGuard_ is set, DriveComboBox2Change returns at once, so clearing and refilling the
    // box here cannot move the backup folder.
    const QScopedValueRollback busy(busyGuard_, true);
    drives_->clear();
    // std::exchange sets foldersListed_ and returns its old value, so the filters and the tree's
    // root path are set only on the first load.
    if (!std::exchange(foldersListed_, true)) {
        folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
        folderModel_->setRootPath(QString());
        fileModel_->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Only valid, ready volumes are listed, each with its root path as both text and data, which
    // is what findData(volumeOf(...)) matches.
    for (const QStorageInfo& volume : os::MountedVolumes())
        if (volume.isValid() && volume.isReady())
            drives_->addItem(volume.rootPath(), volume.rootPath());
    enableBackup_->setChecked(!state.AutoBackupOff);
    backupGroup_->setEnabled(!state.AutoBackupOff);
    QString folder = state.BackupFolder;
    // Fallback when the stored folder is unset or gone: the filesystem root if StartDrive is
    // empty, otherwise StartFolder's volume root; e.g. a removed "/mnt/old" with StartFolder
    // "/data/cw" on volume "/data" shows "/data".
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = state.StartDrive.isEmpty() ? QDir::rootPath() : volumeOf(state.StartFolder);
    shownFolder_ = QDir::cleanPath(folder);
    // findData gives -1 when the volume is not listed (for example, not ready), which leaves the
    // box with no selection.
    drives_->setCurrentIndex(drives_->findData(volumeOf(shownFolder_)));
    folders_->setCurrentIndex(folderModel_->index(shownFolder_));
    folders_->scrollTo(folders_->currentIndex());
    // setRootPath returns the index of that path, so the file list shows the shown folder's
    // contents.
    files_->setRootIndex(fileModel_->setRootPath(shownFolder_));
    ShowDriveSpace(shownFolder_);
    status(BackupPrefix + shownFolder_);
}

// The stored folder is reselected (or the shown one if none is stored); the folder itself is not
// saved here, only the switch.
void TCWSetup::EnableAutoBackupClick()
{
    data::MainState& state = *c_.State;
    const bool ticked = enableBackup_->isChecked();
    if (ticked) {
        const QScopedValueRollback busy(busyGuard_, true);
        backupGroup_->setEnabled(true);
        const QString folder = state.BackupFolder.isEmpty() ? shownFolder_ : state.BackupFolder;
        drives_->setCurrentIndex(drives_->findData(volumeOf(folder)));
        folders_->setCurrentIndex(folderModel_->index(folder));
        status(BackupPrefix + folder);
    } else {
        backupGroup_->setEnabled(false);
    }
    state.AutoBackupOff = !ticked;
    data::ProgramOptions options;
    // SF3 holds the inverse of the tick: true means automatic backup is off.
    options.SF3 = !ticked;
    options.write(c_.Data->ParamsTable, {QStringLiteral("SF3")});
    c_.Data->ParamsTable.refresh();
    if (!ticked)
        close();
}

// Ignored before the dialog is open or while backup is unticked; otherwise the folder changes only
// in memory, and just SaveBackupFolderClick writes it to the table.
void TCWSetup::ChooseBackupFolder(const QString& folder, bool withPrefix)
{
    if (!setupOpen_ || !enableBackup_->isChecked())
        return;
    // cleanPath drops trailing separators, so "/data/cw/" becomes "/data/cw" and later comparisons
    // match.
    shownFolder_ = QDir::cleanPath(folder);
    files_->setRootIndex(fileModel_->setRootPath(shownFolder_));
    c_.State->BackupFolder = shownFolder_;
    files_->setToolTip(shownFolder_);
    status(withPrefix ? BackupPrefix + shownFolder_ : shownFolder_);
}

void TCWSetup::DriveComboBox2Change()
{
    if (busyGuard_ || !enableBackup_->isChecked() || !setupOpen_)
        return;
    const QScopedValueRollback busy(busyGuard_, true);
    const QString root = drives_->currentData().toString();
    // A missing or unreadable volume snaps the box back to StartFolder's volume and sets that root
    // as BackupFolder, leaving shownFolder_ and the lists as they were.
    if (!root.isEmpty() && QDir(root).exists()) {
        folders_->setCurrentIndex(folderModel_->index(root));
        ShowDriveSpace(root);
        ChooseBackupFolder(root);
    } else {
        const QString start = volumeOf(c_.State->StartFolder);
        drives_->setCurrentIndex(drives_->findData(start));
        c_.State->BackupFolder = start;
        status(QStringLiteral("drive may be empty or not available"));
    }
}

void TCWSetup::ShowDriveSpace(const QString& path)
{
    // The chart and the label come from one reading of the volume.
    const exchange::DriveSpace space = exchange::ReadDriveSpace(path);
    chart_->setSpace(space);
    freeLabel_->setText(exchange::FreeMbText(space));
}

void TCWSetup::UpClick()
{
    QDir dir(shownFolder_);
    // At the top of a volume the tree goes on to the folder hierarchy's top.
    const QString parent = dir.cdUp() ? dir.absolutePath() : QDir::rootPath();
    folders_->setCurrentIndex(folderModel_->index(parent));
    // The tree's selection moves even when ChooseBackupFolder ignores the call because backup is
    // off.
    ChooseBackupFolder(parent);
}

void TCWSetup::SaveBackupFolderClick()
{
    data::ProgramOptions options;
    // Writes only the BUDIR option from the shown folder, then refreshes the table and closes the
    // dialog.
    options.BUDIR = shownFolder_;
    options.write(c_.Data->ParamsTable, {QStringLiteral("BUDIR")});
    c_.State->BackupFolder = shownFolder_;
    c_.Data->ParamsTable.refresh();
    close();
}

} // namespace costrel::setup
