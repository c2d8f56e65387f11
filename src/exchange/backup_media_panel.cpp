/*
 * Builds and runs the backup group box: a drive box of mounted volumes, a folder tree filled one
 * level at a time below a base folder, a file list of the folder shown, and a side column with the
 * drive-space chart and the buttons. Selecting a tree item calls showFolder, which moves the
 * file-system watcher to that folder and redraws the list; FolderFollow then copies the shown
 * folder into the shared state's BackupFolder. The shared state also supplies StartFolder,
 * StartupDone and BusyGuard. Code that moves the controls itself sets BusyGuard, so the follow
 * handlers leave BackupFolder alone. The file list's least width is worked out again after each
 * redraw and each resize.
 */
#include "exchange/backup_media_panel.h"

#include "data/main_state.h"
#include "exchange/drive_space.h"
#include "platform/os/mounted_volumes.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QStorageInfo>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace costrel::exchange {

namespace {

// Item data role for the cleaned absolute path of a tree folder or a listed file. fillChildren
// uses PathRole + 1 on tree items as a flag meaning "subfolders already listed".
constexpr int PathRole = Qt::UserRole;

// Absolute and normalized, so paths can be compared as strings. For example, "a/./b/../c" taken
// from the working folder "/w" gives "/w/a/c". The checks in selectFolder, UpClick and
// RemoveFileClick depend on this.
QString Clean(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// Stops at the first entry it finds, so a big folder costs no full listing; hidden folders count
// too.
bool HasSubfolders(const QString& folder)
{
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    return it.hasNext();
}

} // namespace

// Layout and connections use the widgets that createControls makes, so the three steps must run in
// this order.
BackupMediaPanel::BackupMediaPanel(data::MainState& state, QWidget* parent)
    : QGroupBox(QStringLiteral("Backup / restore / sync "), parent), state_(state)
{
    setObjectName(QStringLiteral("MediaPanel"));
    createControls();
    layOutControls();
    connectControls();
}

void BackupMediaPanel::createControls()
{
    DriveComboBox = new QComboBox(this);
    DriveComboBox->setObjectName(QStringLiteral("DriveComboBox"));
    DriveComboBox->setToolTip(QStringLiteral("Backup drive"));
    // A long volume path shows in the drop-down; the box itself leaves the room to the file list.
    DriveComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    DriveComboBox->setMinimumContentsLength(8);
    // Volumes that share a root path are added once, because findText checks for an existing entry
    // first.
    for (const QStorageInfo& volume : os::MountedVolumes())
        if (DriveComboBox->findText(volume.rootPath()) < 0)
            DriveComboBox->addItem(volume.rootPath());

    DirectoryListBox = new QTreeWidget(this);
    DirectoryListBox->setObjectName(QStringLiteral("DirectoryListBox"));
    DirectoryListBox->setToolTip(QStringLiteral("Backup to and restore from folder"));
    DirectoryListBox->setHeaderHidden(true);

    FileListBox = new QListWidget(this);
    FileListBox->setObjectName(QStringLiteral("FileListBox"));
    FileListBox->setToolTip(QStringLiteral("Backup files"));
    FileListBox->setViewMode(QListView::ListMode);

    auto button = [this](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        return b;
    };
    Up = button("Up", QStringLiteral("Up"), {});
    RemoveFile = button("RemoveFile", QStringLiteral("Delete backup file"),
                        QStringLiteral("Permanently delete selected backup file"));
    Restore =
        button("Restore", QStringLiteral("Smart restore"), QStringLiteral("Restore selected backup file"));
    BackupAll = button("BackupAll", QStringLiteral("Backup to file"),
                       QStringLiteral("Backup entire database to selected drive and folder"));
    // Shown only while a backup runs: stopping one leaves the data as they are and no archive.
    CancelBackup = button("CancelBackup", QStringLiteral("Cancel"), QStringLiteral("Stop this backup"));
    // Shown only while a backup runs, so the panel starts with it hidden.
    CancelBackup->hide();

    BackupStatusBar = new QStatusBar(this);
    BackupStatusBar->setObjectName(QStringLiteral("BackupStatusBar"));
    BackupStatusBar->setSizeGripEnabled(false);
    // setBackupStatus finds this label by its object name, so the name must stay as it is.
    auto* statusText = new QLabel(BackupStatusBar);
    statusText->setObjectName(QStringLiteral("BackupStatusText"));
    BackupStatusBar->addWidget(statusText, 1);

    SpaceChart = new DriveSpaceChart(this);
    SpaceChart->setObjectName(QStringLiteral("DriveSpaceChart"));
    SpaceChart->setToolTip(QStringLiteral("Red is used space, Blue is unused"));
    // fitFileListWidth reads the chart's width as the side column's least width.
    SpaceChart->setFixedSize(140, 140);
    SizeLabel = new QLabel(this);
    SizeLabel->setObjectName(QStringLiteral("DriveSpaceLabel"));
    SizeLabel->setAlignment(Qt::AlignHCenter);
}

void BackupMediaPanel::layOutControls()
{
    auto* label19 = new QLabel(QStringLiteral("Backup / Restore folder:"), this);
    label19->setObjectName(QStringLiteral("Label19"));
    auto* label20 = new QLabel(QStringLiteral("Select backup files below:"), this);
    label20->setObjectName(QStringLiteral("Label20"));

    // Row 0 holds the captions, row 1 the drive box with "Up", and row 2 the tree. The file list
    // spans rows 1 and 2 of column 1, the side column spans rows 0 to 2 of column 2, and the
    // status bar fills row 3. Extra width is split 2:3 between tree and list, and extra height
    // goes to row 2.
    auto* grid = new QGridLayout(this);
    auto* driveRow = new QHBoxLayout;
    driveRow->addWidget(DriveComboBox, 1);
    driveRow->addWidget(Up);
    grid->addWidget(label19, 0, 0);
    grid->addWidget(label20, 0, 1);
    grid->addLayout(driveRow, 1, 0);
    grid->addWidget(DirectoryListBox, 2, 0);
    grid->addWidget(FileListBox, 1, 1, 2, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(SpaceChart);
    side->addWidget(SizeLabel);
    side->addStretch(1);
    for (QPushButton* b : {BackupAll, CancelBackup, Restore, RemoveFile})
        side->addWidget(b);
    grid->addLayout(side, 0, 2, 3, 1);
    grid->addWidget(BackupStatusBar, 3, 0, 1, 3);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    grid->setRowStretch(2, 1);
}

void BackupMediaPanel::connectControls()
{
    watcher_ = new QFileSystemWatcher(this);
    // A change made outside the program, such as a file added or removed, redraws the list of the
    // folder shown.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
            widgets::guarded([this] { RedrawFileList(); }));
    // activated fires only when the user picks an entry. setDrive's setCurrentIndex therefore
    // never calls DriveComboBoxChange.
    connect(DriveComboBox, &QComboBox::activated, this, widgets::guarded([this] { DriveComboBoxChange(); }));
    // Subfolders are listed only when an item is first expanded.
    connect(DirectoryListBox, &QTreeWidget::itemExpanded, this,
            widgets::guarded([this](QTreeWidgetItem* item) { fillChildren(item); }));
    connect(DirectoryListBox, &QTreeWidget::currentItemChanged, this,
            widgets::guarded([this](QTreeWidgetItem* item) {
                // The item is null while the tree is cleared in setBaseFolder.
                if (!item)
                    return;
                showFolder(item->data(0, PathRole).toString());
                FolderFollow();
            }));
    // Clicking the item that is already current emits no currentItemChanged, so a click also makes
    // BackupFolder follow. This covers a selection that BusyGuard kept from following.
    connect(DirectoryListBox, &QTreeWidget::itemClicked, this, widgets::guarded([this] { FolderFollow(); }));
    connect(FileListBox, &QListWidget::currentItemChanged, this,
            widgets::guarded([this] { FolderFollow(); }));
    connect(FileListBox, &QListWidget::itemClicked, this, widgets::guarded([this] { FolderFollow(); }));
    connect(Up, &QPushButton::clicked, this, widgets::guarded([this] { UpClick(); }));
    connect(RemoveFile, &QPushButton::clicked, this, widgets::guarded([this] { RemoveFileClick(); }));
    connect(BackupAll, &QPushButton::clicked, this, widgets::guarded([this] {
                // The callbacks may be left empty; the button then does nothing.
                if (BackupAllClicked)
                    BackupAllClicked();
            }));
    connect(Restore, &QPushButton::clicked, this, widgets::guarded([this] {
                if (RestoreClicked)
                    RestoreClicked();
            }));
}

QString BackupMediaPanel::selectedFilePath() const
{
    const QListWidgetItem* item = FileListBox->currentItem();
    // A current item that the user has deselected counts as no selection.
    return item && item->isSelected() ? item->data(PathRole).toString() : QString();
}

QString BackupMediaPanel::backupDrive() const
{
    return DriveComboBox->currentText();
}

void BackupMediaPanel::setBackupStatus(const QString& text)
{
    auto* label = BackupStatusBar->findChild<QLabel*>(QStringLiteral("BackupStatusText"));
    label->setText(text);
    // repaint rather than update, so the text shows at once during long work that does not return
    // to the event loop.
    label->repaint();
}

void BackupMediaPanel::showDriveSpace(const QString& path)
{
    const DriveSpace space = ReadDriveSpace(path);
    SpaceChart->setSpace(space);
    SizeLabel->setText(FreeMbText(space));
}

void BackupMediaPanel::setDrive(const QString& root)
{
    int index = DriveComboBox->findText(root);
    if (index < 0) {
        DriveComboBox->addItem(root);
        index = DriveComboBox->count() - 1;
    }
    DriveComboBox->setCurrentIndex(index);
}

void BackupMediaPanel::ShowBackupFolder()
{
    // The rollback restores BusyGuard on return. The tree signals raised by setBaseFolder then
    // reach FolderFollow while it is set, and FolderFollow leaves BackupFolder alone.
    const QScopedValueRollback busy(state_.BusyGuard, true);
    const QString folder = state_.BackupFolder;
    setDrive(os::VolumeRootOf(folder));
    // A folder that no longer exists leaves the tree as it was, while the drive box, the space and
    // the status still show that folder.
    if (QFileInfo(folder).isDir())
        setBaseFolder(folder);
    showDriveSpace(folder);
    setBackupStatus(folder);
    FileListBox->setToolTip(folder);
}

void BackupMediaPanel::fillChildren(QTreeWidgetItem* item)
{
    // Items that already have children, or that were listed and found none (the flag), are not
    // listed again.
    if (item->childCount() > 0 || item->data(0, PathRole + 1).toBool())
        return;
    item->setData(0, PathRole + 1, true);
    const QString folder = item->data(0, PathRole).toString();
    const QFileIconProvider icons;
    const QFileInfoList subfolders =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : subfolders) {
        auto* child = new QTreeWidgetItem(item, {sub.fileName()});
        child->setData(0, PathRole, Clean(sub.absoluteFilePath()));
        child->setIcon(0, icons.icon(QFileIconProvider::Folder));
        // Each child shows an expand arrow only when it has subfolders, since its own children are
        // made only when it is expanded.
        child->setChildIndicatorPolicy(HasSubfolders(sub.absoluteFilePath())
                                           ? QTreeWidgetItem::ShowIndicator
                                           : QTreeWidgetItem::DontShowIndicator);
    }
}

void BackupMediaPanel::setBaseFolder(const QString& folder)
{
    baseFolder_ = Clean(folder);
    DirectoryListBox->clear();
    // The caption uses the platform's separators, while the path role keeps the cleaned path that
    // comparisons use.
    auto* top = new QTreeWidgetItem(DirectoryListBox, {QDir::toNativeSeparators(baseFolder_)});
    top->setData(0, PathRole, baseFolder_);
    top->setIcon(0, QFileIconProvider().icon(QFileIconProvider::Folder));
    // Expanding the top item lists its subfolders. Making it current then reaches showFolder
    // through currentItemChanged.
    top->setExpanded(true);
    DirectoryListBox->setCurrentItem(top);
}

void BackupMediaPanel::selectFolder(const QString& folder)
{
    const QString target = Clean(folder);
    QTreeWidgetItem* item = DirectoryListBox->topLevelItem(0);
    if (!item)
        return;
    // A target outside the base gives a path beginning with ".." and the base itself gives ".";
    // both leave the top item selected.
    const QString relative = QDir(baseFolder_).relativeFilePath(target);
    if (relative != QLatin1String(".") && !relative.startsWith(QLatin1String(".."))) {
        // For example, base "/mnt/usb" and target "/mnt/usb/a/b" give the parts "a" and "b". Each
        // level is filled and expanded before its children are searched by their exact name. The
        // walk stops at the deepest folder found.
        for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            fillChildren(item);
            item->setExpanded(true);
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < item->childCount() && !next; ++i)
                if (item->child(i)->text(0) == part)
                    next = item->child(i);
            if (!next)
                break;
            item = next;
        }
    }
    DirectoryListBox->setCurrentItem(item);
}

void BackupMediaPanel::showFolder(const QString& folder)
{
    // The watcher only ever follows the folder shown: the old path is dropped before the new one
    // is added.
    if (!shownFolder_.isEmpty())
        watcher_->removePath(shownFolder_);
    shownFolder_ = Clean(folder);
    // A folder that is missing is not watched, but the list is still redrawn (empty).
    if (QFileInfo(shownFolder_).isDir())
        watcher_->addPath(shownFolder_);
    RedrawFileList();
}

namespace {
constexpr int MaximumFileListWidth = 360;
}

void BackupMediaPanel::RedrawFileList()
{
    // The selection is kept by file name across the redraw.
    const QString selected = FileListBox->currentItem() ? FileListBox->currentItem()->text() : QString();
    // Blocking signals keeps clear and setCurrentItem from reaching FolderFollow through
    // currentItemChanged.
    const QSignalBlocker quiet(FileListBox);
    FileListBox->clear();
    const QFileIconProvider icons;
    const QFileInfoList files =
        QDir(shownFolder_)
            .entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        auto* item = new QListWidgetItem(icons.icon(file), file.fileName(), FileListBox);
        item->setData(PathRole, Clean(file.absoluteFilePath()));
        if (file.fileName() == selected)
            FileListBox->setCurrentItem(item);
    }
    fitFileListWidth();
    FileListBox->repaint();
}

void BackupMediaPanel::fitFileListWidth()
{
    // The list is as wide as its names, so two backups of one hour tell apart at a glance; the folder
    // tree gives up the room, down to its own least width, and the list never reaches under the
    // space chart and the buttons beside it. Longer names scroll.
    const int names = FileListBox->count() > 0 ? FileListBox->sizeHintForColumn(0) : 0;
    // Frame on both sides, room for a vertical scroll bar, and a small margin.
    const int chrome = 2 * FileListBox->frameWidth() +
                       FileListBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FileListBox) +
                       4;
    int side = SpaceChart->width();
    for (QWidget* w : std::initializer_list<QWidget*>{SizeLabel, BackupAll, Restore, RemoveFile})
        side = std::max(side, w->sizeHint().width());
    // The folder column at its least: its caption and the drive box with "Up" (the tree itself
    // scrolls).
    const auto* caption = findChild<QLabel*>(QStringLiteral("Label19"));
    const int tree = std::max(caption ? caption->sizeHint().width() : 0,
                              DriveComboBox->minimumSizeHint().width() + Up->sizeHint().width() + 6);
    auto* grid = qobject_cast<QGridLayout*>(layout());
    // Two gaps lie between the three columns; 12 pixels are assumed when the layout is not a grid.
    const int spacing = grid ? 2 * std::max(0, grid->horizontalSpacing()) : 12;
    const QMargins margins = grid ? grid->contentsMargins() : QMargins();
    // For example, names 300 and chrome 22 ask for 322. If room is 250, the list gets 250. A room
    // below zero gives 0, so the layout falls back to its own sizing.
    const int room = contentsRect().width() - margins.left() - margins.right() - side - tree - spacing;
    FileListBox->setMinimumWidth(
        std::clamp(names + chrome, 0, std::max(0, std::min(MaximumFileListWidth, room))));
}

void BackupMediaPanel::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    // The room depends on the panel's width, so each resize recomputes the list's least width.
    fitFileListWidth();
}

void BackupMediaPanel::FolderFollow()
{
    // Before start-up is done, or while the program moves the controls, BackupFolder keeps its
    // value.
    if (!state_.StartupDone || state_.BusyGuard)
        return;
    state_.BackupFolder = shownFolder_;
    setBackupStatus(state_.BackupFolder);
    FileListBox->setToolTip(state_.BackupFolder);
}

void BackupMediaPanel::DriveComboBoxChange()
{
    if (state_.BusyGuard || !state_.StartupDone)
        return;
    const QScopedValueRollback busy(state_.BusyGuard, true);
    const QString root = backupDrive();
    // An empty entry, a root that is not a folder, or a volume that is not ready all fall back to
    // the volume of StartFolder. When StartFolder is empty, the volume of the system root is used.
    if (root.isEmpty() || !QFileInfo(root).isDir() || !QStorageInfo(root).isReady()) {
        // No medium or not ready: back to the volume the program started from.
        const QString start =
            QStorageInfo(state_.StartFolder.isEmpty() ? QDir::rootPath() : state_.StartFolder).rootPath();
        // setDrive adds the start root if the box lacks it; being set from code, it raises no
        // activated signal.
        setDrive(start);
        state_.BackupFolder = start;
        setBackupStatus(QStringLiteral("drive may be empty or not available"));
        return;
    }
    // Making the root the tree's current item updates shownFolder_ through showFolder. BusyGuard
    // blocks only FolderFollow, so the next lines can copy it.
    setBaseFolder(root);
    showDriveSpace(root);
    state_.BackupFolder = shownFolder_;
    setBackupStatus(state_.BackupFolder);
    FileListBox->setToolTip(state_.BackupFolder);
}

void BackupMediaPanel::UpClick()
{
    const QString remembered = baseFolder_;
    QTreeWidgetItem* current = DirectoryListBox->currentItem();
    // Moving to the parent item makes it current, and showFolder updates shownFolder_ before the
    // check below.
    if (current && current->parent())
        DirectoryListBox->setCurrentItem(current->parent());
    // When the folder now shown is the tree's top, the tree is rooted again at the volume root
    // (the drive box's text, or the old top's volume when that is empty). The old top is then
    // selected inside it, so Up can climb above the base. A top that already is the root stops
    // here.
    if (shownFolder_ == remembered) {
        const QString root = Clean(backupDrive().isEmpty() ? os::VolumeRootOf(remembered) : backupDrive());
        if (root != baseFolder_) {
            setBaseFolder(root);
            selectFolder(remembered);
        }
    }
}

void BackupMediaPanel::RemoveFileClick()
{
    QListWidgetItem* item = FileListBox->currentItem();
    // Blanks around the stored path are dropped; an item without a path does nothing.
    const QString path = item ? item->data(PathRole).toString().trimmed() : QString();
    if (path.isEmpty())
        return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Only a plain file of the folder shown, whatever the list was last told.
    const QFileInfo file(path);
    // Deletes only a plain, non-link file whose folder is the one shown, even if the list is
    // stale.
    if (file.isFile() && !file.isSymLink() && Clean(file.absolutePath()) == shownFolder_) {
        QFile::remove(path);
        // Success is judged by whether the file is still there, not by remove's result.
        if (QFileInfo::exists(path)) {
            // The wait cursor is lifted while the box shows, then set again, so the restore at the
            // end stays balanced.
            QApplication::restoreOverrideCursor();
            widgets::showMessage(QStringLiteral("Unable to remove file"),
                                 QStringLiteral("Remove file failed"), widgets::MessageIcon::Error);
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        }
    }
    // The space of the drive box's volume is read again, and the list redrawn, even when nothing
    // was deleted.
    showDriveSpace(backupDrive());
    RedrawFileList();
    QApplication::restoreOverrideCursor();
}

} // namespace costrel::exchange
