// The setup dialog's QuickBooks page: the company file, automatic access, group items, the name
// prefix ignored in matching, the access test and saving.
#include "setup/cw_setup.h"
#include "setup/page_button.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/program_options.h"
#include "platform/dataset/table_component.h"
#include "platform/os/help_opener.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/stepped_spin_box.h"
#include "quickbooks/access_test.h"
#include "quickbooks/company_file_search.h"
#include "quickbooks/options_record.h"
#include "quickbooks/quickbooks_link.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

namespace costrel::setup {

namespace {

// The file-type filter that both file dialogs use.
const QString CompanyFileFilter = QStringLiteral("qbw (*.qbw)");

} // namespace

// Fetches the link each time from the main window, state and data through QuickBooksLink::of.
quickbooks::QuickBooksLink& TCWSetup::quickBooks()
{
    return quickbooks::QuickBooksLink::of(c_.MainWindow, c_.State, c_.Data);
}

// Stacks the company file group, the path row, the automatic access box, the options and the
// buttons. Row 0 takes the spare height, for the file list, and column 1 the spare width, for the
// path.
void TCWSetup::buildQuickBooksPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    QGroupBox* companyFile = buildCompanyFileGroup(page);
    auto* pathLabel = new QLabel(QStringLiteral("QuickBooks company file:"), page);
    companyPath_ = new QLineEdit(page);
    companyPath_->setObjectName(QStringLiteral("CompanyPath"));
    companyPath_->setReadOnly(true);
    pathLabel->setBuddy(companyPath_);
    enableAutoAccess_ = new QCheckBox(QStringLiteral("Enable automatic access"), page);
    enableAutoAccess_->setObjectName(QStringLiteral("EnableAutoAccess"));

    QGroupBox* options = buildQuickBooksOptions(page);
    QHBoxLayout* buttons = buildQuickBooksButtons(page);

    grid->addWidget(companyFile, 0, 0, 1, 4);
    grid->addWidget(pathLabel, 1, 0);
    grid->addWidget(companyPath_, 1, 1, 1, 3);
    grid->addWidget(enableAutoAccess_, 2, 0, 1, 4);
    grid->addWidget(options, 3, 0, 1, 4);
    grid->addLayout(buttons, 4, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    // textChanged fires on every setText too, so paths set by code also pass through
    // CompanyPathChange.
    connect(companyPath_, &QLineEdit::textChanged, this, widgets::guarded([this] { CompanyPathChange(); }));
    connect(enableAutoAccess_, &QCheckBox::clicked, this,
            widgets::guarded([this] { EnableAutoAccessClick(); }));
    // The link's callbacks are installed once the page's widgets exist, since ShowCountry uses
    // country_ and SetupStatus uses the status bar.
    hearQuickBooksLink();
}

// The company file list, with the ways to find a file for it.
QGroupBox* TCWSetup::buildCompanyFileGroup(QWidget* page)
{
    // companyFileGroup_ is kept so EnableAutoAccessClick can enable or disable the whole group.
    companyFileGroup_ = new QGroupBox(QStringLiteral("Locate your QuickBooks company file"), page);
    companyFileGroup_->setObjectName(QStringLiteral("CompanyFile"));
    auto* fileGrid = new QGridLayout(companyFileGroup_);
    companyFiles_ = new QListWidget(companyFileGroup_);
    companyFiles_->setObjectName(QStringLiteral("CompanyFiles"));
    companyFiles_->setToolTip(QStringLiteral("Left-click the appropriate QuickBooks company file"));
    // Found files are listed in sorted order, whatever order the search returns them in.
    companyFiles_->setSortingEnabled(true);
    auto* browse = PageButton(companyFileGroup_, "BrowseForCompanyFile", QStringLiteral("Browse"));
    auto* driveGroup =
        new QGroupBox(QStringLiteral("Select drive for company file search"), companyFileGroup_);
    auto* driveLayout = new QGridLayout(driveGroup);
    qbDrives_ = new QComboBox(driveGroup);
    qbDrives_->setObjectName(QStringLiteral("DriveComboBox"));
    qbDrives_->setToolTip(QStringLiteral("Select drive containing QuickBooks files"));
    // The drive list is filled once, while the page is built.
    qbDrives_->addItems(quickbooks::SearchableVolumes());
    auto* find =
        PageButton(driveGroup, "FindQBWFiles", QStringLiteral("Find all company files"),
                   QStringLiteral("Click here if you are not sure which folder your QuickBooks company "
                                  "file is in."));
    auto* browseTo =
        PageButton(driveGroup, "BrowseToQBWFile", QStringLiteral("Browse to company file"),
                   QStringLiteral("Click here if you know which folder your QuickBooks company file "
                                  "is in."));
    driveLayout->addWidget(qbDrives_, 0, 0, 1, 2);
    driveLayout->addWidget(find, 1, 0);
    driveLayout->addWidget(browseTo, 1, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(browse, 0, Qt::AlignLeft);
    side->addSpacing(8);
    side->addWidget(driveGroup);
    side->addStretch(1);
    fileGrid->addWidget(companyFiles_, 0, 0);
    fileGrid->addLayout(side, 0, 1);
    fileGrid->setColumnStretch(0, 1);

    connect(browse, &QPushButton::clicked, this, widgets::guarded([this] { BrowseForCompanyFileClick(); }));
    connect(browseTo, &QPushButton::clicked, this, widgets::guarded([this] { BrowseToQBWFileClick(); }));
    connect(find, &QPushButton::clicked, this, widgets::guarded([this] { FindQBWFilesClick(); }));
    connect(companyFiles_, &QListWidget::itemClicked, this,
            widgets::guarded([this] { CompanyFilesClick(); }));
    return companyFileGroup_;
}

QGroupBox* TCWSetup::buildQuickBooksOptions(QWidget* page)
{
    auto* options = new QGroupBox(QStringLiteral("Options"), page);
    options->setObjectName(QStringLiteral("OptionsPanel"));
    auto* optionsGrid = new QGridLayout(options);
    useGroups_ = new QCheckBox(QStringLiteral("Use group items in QuickBooks estimates"), options);
    useGroups_->setObjectName(QStringLiteral("UseGroups"));
    useGroups_->setToolTip(QStringLiteral(
        "Use QB group items for exported estimates when checked.  The entire exported estimate will "
        "consist of one group item, allowing an abbreviated estimate or invoice. Line items inside "
        "the group item will be matched with estimate Section fields.\n\nIf not checked, match "
        "non-group line item names directly. The exported estimate will consist of each matched "
        "item name."));
    // A prefix of 0 to 19 characters, typed or stepped.
    matching_ = new widgets::SteppedSpinBox(0, 19, 0, 19, options);
    matching_->setObjectName(QStringLiteral("MatchingUpDown"));
    // Without wrapping, stepping stops at 0 and at 19.
    matching_->setWrapping(false);
    matching_->setValue(1);
    // The spin box's inner line edit gets its own object name, when one is found.
    if (QLineEdit* edit = matching_->findChild<QLineEdit*>())
        edit->setObjectName(QStringLiteral("MatchingCharPosition"));
    auto* matchLabel =
        new QLabel(QStringLiteral("Ignore QB line item name prefix\nof this many characters long:"), options);
    matching_->setCaption(QStringLiteral("Ignore QB line item name prefix"));
    optionsGrid->addWidget(useGroups_, 0, 0, 1, 2);
    optionsGrid->addWidget(matchLabel, 1, 0);
    optionsGrid->addWidget(matching_, 1, 1, Qt::AlignLeft);
    optionsGrid->setColumnStretch(2, 1);

    connect(useGroups_, &QCheckBox::clicked, this, widgets::guarded([this] { UseGroupsClick(); }));
    return options;
}

QHBoxLayout* TCWSetup::buildQuickBooksButtons(QWidget* page)
{
    auto* test = PageButton(page, "TestQBAccess", QStringLiteral("Test QB access"),
                            QStringLiteral("Verify QuickBook access for Costrel Works"));
    // With click focus only, tabbing passes over the test button.
    test->setFocusPolicy(Qt::ClickFocus);
    installQBAccess_ = PageButton(page, "InstallQBAccess", QStringLiteral("Install QB access"),
                                  QStringLiteral("Enable Costrel Works access to QuickBooks"));
    // The install button starts hidden and disabled.
    installQBAccess_->setVisible(false);
    installQBAccess_->setEnabled(false);
    auto* save = PageButton(page, "QBOk", QStringLiteral("Save"), QStringLiteral("Save settings and close"));
    auto* help = PageButton(page, "QuickBooksHelp", QStringLiteral("Help"));

    auto* buttons = new QHBoxLayout;
    // Save, test and install sit on the left, and Help alone on the right after the stretch.
    for (QPushButton* b : {save, test, installQBAccess_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(help);

    connect(test, &QPushButton::clicked, this, widgets::guarded([this] { TestQBAccessClick(); }));
    connect(installQBAccess_, &QPushButton::clicked, this,
            widgets::guarded([this] { InstallQBAccessClick(); }));
    connect(save, &QPushButton::clicked, this, widgets::guarded([this] { QBOkClick(); }));
    connect(help, &QPushButton::clicked, this, widgets::guarded([this] { QuickBooksHelpClick(); }));
    return buttons;
}

void TCWSetup::hearQuickBooksLink()
{
    // The version check shows the versions here and corrects the country radio without it counting
    // as the user's choice.
    quickbooks::QuickBooksLink& link = quickBooks();
    // A dialog that is gone no longer hears them.
    link.SetupStatus = [self = QPointer<TCWSetup>(this)](const QString& text) {
        if (!self)
            return;
        self->status(text);
        // The status bar is repainted at once, so the text shows even while a long call holds the
        // event loop.
        self->statusBar_->repaint();
    };
    link.ShowCountry = [self = QPointer<TCWSetup>(this)](int country) {
        if (!self)
            return;
        // With CountryClicksLive false, a click handler set off by this change returns early,
        // leaving Verified and state.Country alone.
        self->CountryClicksLive = false;
        self->country_->setItemIndex(country);
        self->CountryClicksLive = true;
    };
}

// Fills the page from the state and the options record. EnableAutoAccessClick runs right after the
// checkbox is set, so the enabled state of the file controls follows it. When QBSetupTable is open
// and has a row, its CPATH and USEGROUP win over the state. The prefix length always comes from
// the state.
void TCWSetup::loadQuickBooksPage()
{
    data::MainState& state = *c_.State;
    enableAutoAccess_->setChecked(!state.QuickBooksSettings.AutomaticAccessOff);
    EnableAutoAccessClick();
    QString stored = state.QuickBooksSettings.CompanyFile;
    dataset::TableComponent& qb = c_.Data->QBSetupTable;
    if (qb.isOpen() && !qb.isEmpty()) {
        qb.first();
        stored = qb.text(QStringLiteral("CPATH"));
        useGroups_->setChecked(qb.boolean(QStringLiteral("USEGROUP")));
    } else {
        useGroups_->setChecked(state.QuickBooksSettings.UseGroupItems);
    }
    companyPath_->setText(stored);
    matching_->setValue(state.QuickBooksSettings.IgnoredPrefixLength);
}

// Mirrors the path into the state, but only while the dialog is open.
void TCWSetup::CompanyPathChange()
{
    if (setupOpen_)
        c_.State->QuickBooksSettings.CompanyFile = companyPath_->text();
}

// Opens with no starting folder. A cancelled dialog (empty name) changes nothing. Only the text is
// set, so Verified is left as it was.
void TCWSetup::BrowseForCompanyFileClick()
{
    const QString file = widgets::getOpenFileName(this, QStringLiteral("QuickBooks company file"), QString(),
                                                  CompanyFileFilter);
    if (!file.isEmpty())
        companyPath_->setText(QDir::toNativeSeparators(file));
}

// Unlike a plain setText, this always clears Verified. It stores the path whether or not the
// dialog is open.
void TCWSetup::chooseCompanyFile(const QString& file)
{
    companyPath_->setText(file);
    c_.State->QuickBooksSettings.Verified = false;
    c_.State->QuickBooksSettings.CompanyFile = companyPath_->text();
}

void TCWSetup::BrowseToQBWFileClick()
{
    // Starts in the drive chosen in the combo box.
    const QString file = widgets::getOpenFileName(this, QStringLiteral("QuickBooks company file"),
                                                  qbDrives_->currentText(), CompanyFileFilter);
    if (!file.isEmpty())
        chooseCompanyFile(QDir::toNativeSeparators(file));
}

void TCWSetup::FindQBWFilesClick()
{
    const QString drive = qbDrives_->currentText();
    status(QStringLiteral("Please wait, searching for QuickBooks files on drive ") + drive);
    statusBar_->repaint();
    companyFiles_->clear();
    // Long work: the windows paint between folders; a window with Cancel shows the folder searched.
    QProgressDialog progress(QStringLiteral("Searching ") + drive, QStringLiteral("Cancel"), 0, 0, this);
    progress.setObjectName(QStringLiteral("CompanyFileSearchProgress"));
    progress.setWindowTitle(QStringLiteral("Find all company files"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    // The progress window opens after the work begins, so it takes input: its Cancel stops the walk.
    widgets::LongWork work;
    const quickbooks::CompanyFileSearch found =
        quickbooks::FindCompanyFiles(drive, [&progress, &work, this](int, const QString& folder) {
            progress.setLabelText(folder);
            if (SearchProgress)
                SearchProgress(progress);
            return work.step() && !progress.wasCanceled();
        });
    progress.close();
    // Every file found is listed, also when the walk was stopped early.
    for (const QString& file : found.files)
        companyFiles_->addItem(QDir::toNativeSeparators(file));
    const int n = companyFiles_->count();
    // For example, three files give "3 QuickBooks company files found on drive " with the drive
    // name after it.
    status(n > 0 ? QString::number(n) + QStringLiteral(" QuickBooks company files found on drive ") + drive +
                       QStringLiteral(".  Left click a file and click Save")
                 : QStringLiteral("No QuickBooks company files found on drive ") + drive);
}

void TCWSetup::CompanyFilesClick()
{
    // A click with no current item does nothing.
    if (QListWidgetItem* item = companyFiles_->currentItem())
        chooseCompanyFile(item->text());
}

// Verified is cleared only when the checkbox really differs from the stored choice.
void TCWSetup::UseGroupsClick()
{
    if (!setupOpen_)
        return;
    data::QuickBooksChoices& qb = c_.State->QuickBooksSettings;
    if (useGroups_->isChecked() != qb.UseGroupItems)
        qb.Verified = false;
    qb.UseGroupItems = useGroups_->isChecked();
}

void TCWSetup::EnableAutoAccessClick()
{
    data::MainState& state = *c_.State;
    const bool on = enableAutoAccess_->isChecked();
    // The flag is stored even while the dialog is not open.
    state.QuickBooksSettings.AutomaticAccessOff = !on;
    // With automatic access QuickBooks uses the company file it has open: no path is stored then.
    companyFileGroup_->setEnabled(!on);
    companyPath_->setEnabled(!on);
    // The rest runs only when access was switched on, a database is open and the dialog is open.
    if (!on || !state.DatabaseOpen || !setupOpen_)
        return;
    // QuickBooks then uses the company file it has open; stored at once.
    companyPath_->clear();
    dataset::TableComponent& qb = c_.Data->QBSetupTable;
    // CPATH is blanked only when EditOptionsRecord succeeds. The state is cleared either way.
    if (quickbooks::EditOptionsRecord(qb)) {
        qb.setText(QStringLiteral("CPATH"), QString());
        qb.post();
        qb.refresh();
    }
    state.QuickBooksSettings.Verified = false;
    state.QuickBooksSettings.CompanyFile.clear();
}

// Saves the QuickBooks page and accepts the dialog. The path is trimmed before it is stored.
void TCWSetup::QBOkClick()
{
    if (!setupOpen_)
        return;
    data::QuickBooksChoices& settings = c_.State->QuickBooksSettings;
    const QString path = companyPath_->text().trimmed();
    // Returning here, before any write, leaves the record and the state untouched.
    if (!matching_->takeTyped()) // what is typed in the box, also before Return
        return;
    settings.IgnoredPrefixLength = matching_->value();
    dataset::TableComponent& qb = c_.Data->QBSetupTable;
    // When EditOptionsRecord fails, the record is left alone, but the state is still updated and
    // the dialog still accepted.
    if (quickbooks::EditOptionsRecord(qb)) {
        qb.setText(QStringLiteral("CPATH"), path);
        qb.setBoolean(QStringLiteral("USEGROUP"), useGroups_->isChecked());
        qb.setInteger(QStringLiteral("MATCH"), settings.IgnoredPrefixLength);
        qb.post();
        qb.refresh();
    }
    // Every save clears Verified, so access is checked again.
    settings.Verified = false;
    settings.CompanyFile = path;
    settings.UseGroupItems = useGroups_->isChecked();
    accept();
}

void TCWSetup::QuickBooksHelpClick()
{
    openHelp(QStringLiteral("Setup_quickbooks.htm"));
}

void TCWSetup::TestQBAccessClick()
{
    // The test gets the path as shown, and true when the state's HelpLevel is 2.
    quickbooks::TestQBAccessClick(quickBooks(), companyPath_->text(), c_.State->HelpLevel == 2);
}

void TCWSetup::InstallQBAccessClick()
{
    // Asks first, with No as the default button.
    widgets::MessageRequest confirm;
    confirm.text = QStringLiteral("Install QuickBooks access for Costrel Works?");
    confirm.caption = QStringLiteral("Please confirm");
    confirm.icon = widgets::MessageIcon::Question;
    confirm.buttons = widgets::MessageButtons::YesNo;
    confirm.defaultButton = widgets::MessageButton::No;
    if (widgets::showMessage(confirm) == widgets::MessageButton::Yes)
        RunQuickBooksInstaller(QDir(c_.State->StartFolder).filePath(QStringLiteral("QBFC4_0Installer.exe")));
}

void TCWSetup::RunQuickBooksInstaller(const QString& installer)
{
    data::ProgramOptions options;
    // IFIS is written before the start, so it is recorded whether or not the installer runs.
    options.IFIS = true;
    options.write(c_.Data->ParamsTable, {QStringLiteral("IFIS")});
    // A start that fails is not reported.
    QProcess::startDetached(installer, {});
}

} // namespace costrel::setup
