/*
 * A modal dialog with two tabs: one switches the open database to another alias, the other records
 * an alias name for a folder chosen in a tree. Either constructor ends in build(), which makes the
 * widgets and connects each signal through widgets::guarded. prepare(), which
 * ShowDatabaseSelection runs before exec(), fills the boxes from the screen's state. A switch
 * closes every table through StartupServices, reopens the database component under the new alias
 * and saves the name in the settings store. If that fails it puts back the previous alias and
 * folder.
 */
#include "core/database_selection.h"

#include "core/first_run.h"
#include "core/folder_locks.h"
#include "core/help_topics.h"
#include "core/main_screen.h"
#include "core/startup_services.h"
#include "core/window_settings.h"
#include "data/estimate_data.h"
#include "platform/os/alias_store.h"
#include "platform/os/exception_text.h"
#include "platform/os/help_opener.h"
#include "platform/os/mounted_volumes.h"
#include "platform/os/path_helpers.h"
#include "platform/os/settings_store.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/fixed_dialog.h"
#include "platform/widgets/message_box.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <optional>

namespace costrel::core {

namespace {

// The name under which the data module's own database component is known.
const QString componentName = QStringLiteral("costrel");
// The caption of every error box that CreateNewAliasClick shows.
const QString createErrorCaption = QStringLiteral("Create database name error");

// Characters the alias file cannot keep in a name.
bool storableName(const QString& name)
{
    // Leading or trailing white space makes the name unusable, so " Main" is refused while "Main"
    // is not. An empty name passes this function.
    if (name != name.trimmed())
        return false;
    // Any of [ ] = ; # or a control character refuses the name; "Job#2" gives false.
    for (QChar c : name)
        if (c == u'[' || c == u']' || c == u'=' || c == u';' || c == u'#' ||
            c.category() == QChar::Other_Control)
            return false;
    return true;
}

} // namespace

// The owning constructor keeps the stores in unique_ptrs and points settings_ and aliases_ at
// them. The rest of the class uses only those raw pointers, so both constructors behave alike from
// here on.
TDatabaseSelection::TDatabaseSelection(TMainScreen& screen, StartupServices& services, QWidget* parent)
    : QDialog(parent), screen_(screen), services_(services),
      ownSettings_(std::make_unique<os::SettingsStore>()), ownAliases_(std::make_unique<os::AliasStore>())
{
    settings_ = ownSettings_.get();
    aliases_ = ownAliases_.get();
    build();
}

// The borrowed stores leave ownSettings_ and ownAliases_ null, so the caller must keep both alive
// for the life of the dialog.
TDatabaseSelection::TDatabaseSelection(TMainScreen& screen, StartupServices& services,
                                       os::SettingsStore& settings, os::AliasStore& aliases, QWidget* parent)
    : QDialog(parent), screen_(screen), services_(services), settings_(&settings), aliases_(&aliases)
{
    build();
}

TDatabaseSelection::~TDatabaseSelection() = default;

void TDatabaseSelection::build()
{
    setObjectName("DatabaseSelection");
    setWindowTitle("Database management");
    setWindowFlags(widgets::SystemMenuOnlyFlags(false));
    widgets::CentreOnScreenAtFirstShow(*this);
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    layout->addWidget(pages);

    auto* select = new QWidget(pages);
    auto* selectLayout = new QVBoxLayout(select);
    selectLayout->addWidget(new QLabel("Current database name in use:", select));
    AliasInUse = new QLineEdit(select);
    AliasInUse->setReadOnly(true);
    selectLayout->addWidget(AliasInUse);
    selectLayout->addWidget(new QLabel("Select database name:", select));
    AliasCombo = new QComboBox(select);
    AliasCombo->setEditable(true);
    AliasCombo->setInsertPolicy(QComboBox::NoInsert);
    AliasCombo->setMaxVisibleItems(16);
    selectLayout->addWidget(AliasCombo);
    selectLayout->addWidget(new QLabel("Database path:", select));
    AliasPath = new QLineEdit(select);
    AliasPath->setReadOnly(true);
    selectLayout->addWidget(AliasPath);
    ChangeDefaults = new QPushButton("Switch to selected database", select);
    ChangeDefaults->setToolTip("Switch to selected Costrel Works database.");
    selectLayout->addWidget(ChangeDefaults);
    selectLayout->addStretch();
    pages->addTab(select, "Select database");

    auto* create = new QWidget(pages);
    auto* createLayout = new QVBoxLayout(create);
    auto* choose = new QGroupBox("Choose folder", create);
    auto* chooseLayout = new QVBoxLayout(choose);
    DriveComboBox = new QComboBox(choose);
    // Only volumes that are valid and ready are listed, each by its root path.
    for (const QStorageInfo& volume : os::MountedVolumes())
        if (volume.isValid() && volume.isReady())
            DriveComboBox->addItem(volume.rootPath());
    chooseLayout->addWidget(DriveComboBox);
    auto* lists = new QHBoxLayout;
    // The model is parented to the dialog and gets no root path here; listFolders() sets one
    // later.
    folders_ = new QFileSystemModel(this);
    DirectoryListBox = new QTreeView(choose);
    DirectoryListBox->setModel(folders_);
    // Every column after 0 is hidden, so the tree shows folder names only.
    for (int column = 1; column < folders_->columnCount(); ++column)
        DirectoryListBox->hideColumn(column);
    DirectoryListBox->setHeaderHidden(true);
    DirectoryListBox->setToolTip("Choose a folder containing a Costrel Works database.");
    lists->addWidget(DirectoryListBox, 2);
    FileListBox = new QListWidget(choose);
    FileListBox->setToolTip("Backup files");
    lists->addWidget(FileListBox, 1);
    chooseLayout->addLayout(lists);
    createLayout->addWidget(choose);
    createLayout->addWidget(new QLabel("Choose database name:", create));
    NewAliasName = new QLineEdit(create);
    createLayout->addWidget(NewAliasName);
    CreateNewAlias = new QPushButton("Create database name", create);
    CreateNewAlias->setToolTip("Create a database name for selected folder above.");
    createLayout->addWidget(CreateNewAlias);
    pages->addTab(create, "Create database name");

    Help = new QPushButton("Help", this);
    layout->addWidget(Help, 0, Qt::AlignRight);
    auto* statusBar = new QStatusBar(this);
    status_ = new QLabel(statusBar);
    status_->setMinimumWidth(393);
    statusBar->addWidget(status_, 1);
    statusBar->setSizeGripEnabled(false);
    layout->addWidget(statusBar);

    connect(AliasCombo, &QComboBox::textActivated, this, widgets::guarded([this] { AliasComboChange(); }));
    connect(ChangeDefaults, &QPushButton::clicked, this, widgets::guarded([this] { ChangeDefaultsClick(); }));
    connect(CreateNewAlias, &QPushButton::clicked, this, widgets::guarded([this] { CreateNewAliasClick(); }));
    connect(DriveComboBox, &QComboBox::textActivated, this,
            widgets::guarded([this] { DriveComboBoxChange(); }));
    connect(Help, &QPushButton::clicked, this, widgets::guarded([this] { HelpClick(); }));
    // Any change of the tree's current index refills the file list, whether it comes from a click
    // or from selectFolder().
    connect(DirectoryListBox->selectionModel(), &QItemSelectionModel::currentChanged, this,
            widgets::guarded([this] { fillFileList(); }));
    // Called last, after every widget has been added to the layout.
    widgets::FixSizeToLayout(*this);
}

void TDatabaseSelection::prepare()
{
    // The flag is set here rather than in ShowDatabaseSelection, so a caller that only prepares
    // also sees it true until done() runs.
    dialogShowing_ = true;
    // The recolouring happens only while a database is open; otherwise the boxes keep their
    // current palette.
    if (screen_.State.DatabaseOpen) {
        // The boxes take the colour the user chose for editable controls.
        QWidget* const boxes[] = {DriveComboBox, DirectoryListBox, FileListBox, AliasInUse,
                                  AliasCombo,    AliasPath,        NewAliasName};
        for (QWidget* box : boxes) {
            QPalette palette = box->palette();
            palette.setColor(QPalette::Base, screen_.GridColors.Edit);
            box->setPalette(palette);
        }
    }
    // With a data module the name comes from the database component's alias; without one it comes
    // from State.
    AliasInUse->setText(screen_.Data ? screen_.Data->CostrelDatabase.aliasName()
                                     : screen_.State.DataAliasName);
    ShowAliasPath(AliasInUse->text());
    fillAliasCombo();
    listFolders();
    // The working directory at this moment, which CreateNewAliasClick refuses as a location for a
    // new alias.
    dialogStartFolder_ = QDir::currentPath();
    setStatus({});
}

void TDatabaseSelection::ShowDatabaseSelection()
{
    prepare();
    exec();
}

// Runs on every way the dialog closes, accepted or rejected, so the flag cannot stay set after the
// dialog has gone.
void TDatabaseSelection::done(int result)
{
    dialogShowing_ = false;
    QDialog::done(result);
}

void TDatabaseSelection::fillAliasCombo()
{
    AliasCombo->clear();
    AliasCombo->addItems(aliases_->names());
    // With no current item and an empty edit text, the combo starts blank rather than on the first
    // alias.
    AliasCombo->setCurrentIndex(-1);
    AliasCombo->setEditText({});
}

void TDatabaseSelection::ShowAliasPath(const QString& aliasName)
{
    const QString folder = aliases_->path(aliasName);
    // An alias with no stored path, or a path whose true-case form cannot be found, shows an empty
    // path.
    AliasPath->setText(folder.isEmpty() ? QString() : os::findTrueCasePath(folder).value_or(QString()));
}

void TDatabaseSelection::AliasComboChange()
{
    ShowAliasPath(AliasCombo->currentText());
}

// The name is checked against componentName and against every alias the combo lists, then for
// storable characters. An empty name passes all three checks.
bool TDatabaseSelection::IsNewAliasNameValid(const QString& name) const
{
    // Alias names are told apart without regard to case, so "cwxdata" would re-point CWXData.
    if (name.compare(componentName, Qt::CaseInsensitive) == 0)
        return false;
    for (int i = 0; i < AliasCombo->count(); ++i)
        if (AliasCombo->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            return false;
    return storableName(name);
}

void TDatabaseSelection::ChangeDefaultsClick()
{
    data::MainState& state = screen_.State;
    // Kept in an optional so the catch can drop the busy cursor before it shows the error box.
    std::optional<widgets::BusyCursor> busy(std::in_place);
    const QString name = AliasCombo->currentText();
    // An empty name skips the whole switch and goes straight to the reopen and validation at the
    // end.
    if (!name.isEmpty()) {
        // The alias in use is chosen again to no purpose only while its database is open; after a
        // switch to a folder without a valid database, any alias, the same one included, opens it.
        if (name == componentName || (state.DatabaseOpen && name == AliasInUse->text()))
            return;
        if (!screen_.Data)
            return;
        data::TEstimateData& data = *screen_.Data;
        // Captured before the try so the catch can restore both the alias and the folder.
        const QString previousAlias = AliasInUse->text();
        const QString previousFolder = state.DataFolder;
        try {
            // An unknown alias is sent through the same restore path as a failure to open.
            if (!aliases_->exists(name))
                throw std::runtime_error("unknown alias");
            // A folder without locks is taken only for this workstation alone; otherwise the
            // database in use stays.
            if (!AcceptFolderLocks(aliases_->path(name)))
                return;
            // Tables are closed before the database component, and the alias is changed only while
            // the component is closed, before it is opened again.
            state.DataFolder = aliases_->path(name);
            services_.CloseAllTables(screen_);
            data.CostrelDatabase.close();
            data.CostrelDatabase.setAliasName(name);
            data.CostrelDatabase.open();
            state.DataAliasName = name;
            services_.OpenAndValidateDatabase(screen_);
            // When validation leaves no database open, the method returns here. Nothing is written
            // to the settings, AliasInUse is unchanged, and State keeps the new alias and folder.
            if (!state.DatabaseOpen)
                return;
        } catch (const std::exception&) {
            busy.reset();
            widgets::showError(QStringLiteral("Invalid database selection"), QStringLiteral("Error"));
            services_.CloseAllTables(screen_);
            state.DataAliasName = previousAlias;
            state.DataFolder = previousFolder;
            data.CostrelDatabase.close();
            data.CostrelDatabase.setAliasName(previousAlias);
            // A failure to reopen under the previous alias is swallowed, so
            // OpenAndValidateDatabase still runs and decides whether a database is open.
            try {
                data.CostrelDatabase.open();
            } catch (const std::exception&) {
            }
            services_.OpenAndValidateDatabase(screen_);
            return;
        }

        // The setting is written only when its key already exists. A missing key or a throwing
        // write both show the same error and skip the refresh steps, though the database stays
        // switched.
        bool written = false;
        if (settings_->keyExists(SettingsKey)) {
            try {
                settings_->writeString(SettingsKey, QStringLiteral("Db alias name"), name);
                written = true;
            } catch (const std::exception&) {
            }
        }
        if (!written) {
            widgets::showError(QStringLiteral("Write registry failure"), QStringLiteral("Error"));
        } else {
            // After a saved switch the lists and names drawn from the new database are reloaded,
            // and only then do the status and AliasInUse show the new name.
            services_.LoadCostBasisNames(screen_);
            services_.ApplyEstimateFields(screen_);
            services_.LoadBidFonts(screen_);
            services_.FillSectionPickList(screen_);
            services_.FillLocationPickList(screen_);
            services_.MarkVendorPickListsStale(screen_);
            setStatus(QStringLiteral("Database access switched to ") + name);
            services_.UpdateSelectionCaption(screen_);
            AliasInUse->setText(name);
            services_.ApplyCustomerFilters(screen_);
        }
    }
    // Reached on every path that does not return early, the empty name included. Afterwards the
    // labor table is refreshed if it is open.
    services_.OpenAndValidateDatabase(screen_);
    if (state.DatabaseOpen && screen_.Data && screen_.Data->LaborTable.isOpen())
        screen_.Data->LaborTable.refresh();
}

// The checks run in this order: name validity, then location, then emptiness. An empty name passes
// the validity check, so with no folder or the start folder it shows the location error, and with
// a usable folder it ends silently at the emptiness check.
void TDatabaseSelection::CreateNewAliasClick()
{
    const QString name = NewAliasName->text();
    if (!IsNewAliasNameValid(name)) {
        widgets::showError(QStringLiteral("Illegal database name"), createErrorCaption);
        return;
    }
    const QString folder = selectedFolder();
    // No folder chosen is as unusable a location as the program's own.
    if (folder.isEmpty() || QDir::cleanPath(folder) == QDir::cleanPath(dialogStartFolder_)) {
        widgets::showError(QStringLiteral("Illegal database location"), createErrorCaption);
        return;
    }
    if (name.isEmpty())
        return;
    bool existed = false;
    try {
        // The busy cursor lives only inside the try, so it is gone before the status or the error
        // box.
        widgets::BusyCursor busy;
        setStatus(QStringLiteral("Saving database name: ") + name);
        // The store's answer tells whether the name already existed, which chooses between
        // "updated" and "created" below.
        existed = aliases_->addOrReplace(name, folder);
    } catch (const std::exception& error) {
        setStatus({});
        widgets::showError(os::exceptionText(error), createErrorCaption);
        return;
    }
    setStatus(QStringLiteral("Database name ") + name +
              (existed ? QStringLiteral(" updated") : QStringLiteral(" created")));
    // The combo is refilled so the new name is listed, and it is left blank with the path box
    // cleared.
    AliasPath->clear();
    fillAliasCombo();
}

void TDatabaseSelection::DriveComboBoxChange()
{
    // Selecting the volume's root moves the tree to it and lists its files.
    selectFolder(DriveComboBox->currentText());
    setStatus({});
}

void TDatabaseSelection::HelpClick()
{
    ShowHelpPage(QStringLiteral("Database_management.htm"));
}

QString TDatabaseSelection::selectedFolder() const
{
    const QModelIndex current = DirectoryListBox->currentIndex();
    // Empty when the tree has no current index.
    return current.isValid() ? folders_->filePath(current) : QString();
}

// The folder tree is read from the disk once the dialog is first shown: a start that never shows it
// reads nothing for it (setting the filter sorts the model at once, which reads the disk too).
void TDatabaseSelection::listFolders()
{
    // A root path of "/" shows the model has already been set up, so later calls return at once.
    if (folders_->rootPath() == u"/")
        return;
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders_->setRootPath(QStringLiteral("/"));
}

void TDatabaseSelection::selectFolder(const QString& folder)
{
    listFolders();
    // A folder the model does not know gives an invalid index, so selectedFolder() is empty and
    // the file list stays empty.
    const QModelIndex index = folders_->index(QDir::cleanPath(folder));
    DirectoryListBox->setCurrentIndex(index);
    DirectoryListBox->scrollTo(index);
    fillFileList();
}

void TDatabaseSelection::fillFileList()
{
    FileListBox->clear();
    const QString folder = selectedFolder();
    if (folder.isEmpty())
        return;
    // Only *.dbf files are listed, sorted by name without regard to case.
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.dbf")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    FileListBox->addItems(files);
}

void TDatabaseSelection::setStatus(const QString& text)
{
    status_->setText(text);
    // Painting at once lets a message such as "Saving database name" show before the slow work
    // that follows returns control to the event loop.
    status_->repaint();
}

QString TDatabaseSelection::statusText() const
{
    return status_->text();
}

} // namespace costrel::core
