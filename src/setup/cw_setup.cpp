// The setup dialog's shell: its pages, opening, closing and the remembered tab.
#include "setup/cw_setup.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/program_options.h"
#include "data/table_upgrade.h"
#include "data/update_stamp.h"
#include "platform/dataset/table_component.h"
#include "platform/os/help_opener.h"
#include "platform/widgets/building_splash.h"
#include "platform/widgets/fixed_dialog.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/painting_reads_aside.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/stepped_spin_box.h"
#include "setup/colour_settings.h"
#include "setup/email_settings_page.h"
#include "setup/settings_record.h"
#include "setup/wrapping_tab_row.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace costrel::setup {

namespace {

struct PageInfo {
    const char* name;
    const char* caption;
    const char* hint;
};

const PageInfo Pages[] = {
    {"GeneralSetupTab", "General", "General setup for Costrel Works"},
    {"EstimateFieldsSetupTab", "Estimate fields", "Define estimate fields"},
    {"EstimateSectionUpdateTab", "Estimate Section field update",
     "Configure how estimate section field is created on new and updated estimates"},
    {"EstimateReportSortsTab", "Estimate / W. O. report sort order",
     "Determine nested sort order for estimate and work order printouts"},
    {"CustomCostBasisSetupTab", "Parts / materials cost basis",
     "Setup custom parts & materials cost basis categories"},
    {"EMailSetupTab", "E-Mail", "Configure E-Mail"},
    {"QuickBooksSetupTab", "QuickBooks", "Configure Costrel Works for use with QuickBooks"},
    {"ColorsTab", "Colors", ""},
    {"BackupTab", "Auto backup", ""},
};

// A settings table of the data database, checked against its reference and holding its record.
void ensureRecord(data::MainState& state, dataset::TableComponent& table, dataset::TableComponent& reference,
                  const std::function<void()>& fill)
{
    if (table.isOpen())
        return;
    if (data::CheckAndUpgradeTable(state, table, reference, state.DataFolder) >= data::MissingRefField)
        return;
    if (!table.isOpen())
        table.open();
    if (!table.isEmpty())
        return;
    fill();
    table.refresh();
}

} // namespace

const QString TCWSetup::SortsGridHint =
    QStringLiteral("Choose the direction and field of each key, then Set to custom sort order");

TCWSetup::TCWSetup(SetupContext context, QWidget* parent)
    : QDialog(parent), c_(context), services_(std::move(context))
{
    setObjectName(QStringLiteral("TCWSetup"));
    setWindowTitle(QStringLiteral("Costrel Works setup"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(825, 544);
    // Its tabs are laid out for this size: a screen smaller than it keeps the title bar in reach.
    widgets::CentreOnScreenAtFirstShow(*this, widgets::ScreenFit::TitleBar);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The page control shows the pages; its own one-line tab bar would hide the last tabs behind
    // scroll arrows, so the tabs stand in a row that wraps onto as many lines as they need.
    tabRow_ = new WrappingTabRow(this);
    tabRow_->setObjectName(QStringLiteral("GeneralSetupTabRow"));
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("GeneralSetupTabs"));
    tabs_->tabBar()->hide();
    auto addPage = [this](QWidget* page, const QString& caption, const QString& hint) {
        const int index = tabs_->addTab(page, caption);
        tabs_->setTabToolTip(index, hint);
        tabRow_->addTab(caption, hint);
    };
    for (const PageInfo& info : Pages) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(info.name));
        addPage(page, QString::fromLatin1(info.caption), QString::fromLatin1(info.hint));
    }
    orgIdTab_ = new QWidget;
    orgIdTab_->setObjectName(QStringLiteral("OrgIDTab"));
    addPage(orgIdTab_, QStringLiteral("Organization ID"), QString());
    connect(tabRow_, &WrappingTabRow::currentChanged, tabs_, &QTabWidget::setCurrentIndex);
    connect(tabs_, &QTabWidget::currentChanged, tabRow_, &WrappingTabRow::setCurrentIndex);
    layout->addWidget(tabRow_);
    layout->addWidget(tabs_, 1);
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setSizeGripEnabled(false);
    layout->addWidget(statusBar_);

    // Built at start-up behind the splash, which is painted between the pages.
    buildGeneralPage(page(General));
    widgets::keepSplashPainted();
    buildFieldsPage(page(EstimateFields));
    widgets::keepSplashPainted();
    buildSectionPage(page(SectionUpdate));
    buildSortsPage(page(ReportSorts));
    widgets::keepSplashPainted();
    buildCostBasisPage(page(CostBasis));
    widgets::keepSplashPainted();
    buildColorsPage(page(Colors));
    widgets::keepSplashPainted();
    buildBackupPage(page(Backup));
    widgets::keepSplashPainted();
    buildQuickBooksPage(page(QuickBooks));
    buildOrgIdPage(orgIdTab_);
    emailPage_ = new EmailSettingsPage(
        c_, page(EMail), statusBar_, [this] { return setupOpen_; }, [this] { close(); });
    // Until a tab is remembered the page control shows the section page.
    tabs_->setCurrentIndex(SectionUpdate);
    SetDefaultColorsClick();
}

TCWSetup::~TCWSetup()
{
    FormClose();
}

QWidget* TCWSetup::page(Page page) const
{
    return tabs_->widget(static_cast<int>(page));
}

void TCWSetup::status(const QString& text)
{
    statusBar_->showMessage(text);
}

void TCWSetup::openHelp(const QString& page)
{
    os::openHelpPage(page);
}

void TCWSetup::ShowSetup(QWidget* tab)
{
    if (setupOpen_) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        return;
    }
    {
        // A list the opening shows anew (a display choice put back to "All") reads its file on another
        // thread while the window paints.
        const widgets::PaintingReadsAside readsAside;
        PrepareToShow(tab);
    }
    // Opened from a window that stays on top (the bid summary), it stands over that window.
    const QWidget* from = QApplication::activeWindow();
    setWindowFlag(Qt::WindowStaysOnTopHint,
                  from && from != this && (from->windowFlags() & Qt::WindowStaysOnTopHint));
    exec();
}

void TCWSetup::PrepareToShow(QWidget* tab)
{
    data::MainState& state = *c_.State;
    data::TEstimateData& d = *c_.Data;
    if (state.LastSetupTab >= 0 && state.LastSetupTab <= Backup)
        tabs_->setCurrentIndex(state.LastSetupTab);
    // Experts see no hints on the sort grid.
    sortsGrid_->setToolTip(state.HelpLevel == 2 ? QString() : SortsGridHint);
    colourPicker();
    loadBackupPage();
    paintEditColour();
    if (tab)
        tabs_->setCurrentWidget(tab);
    if (helpLevel_->itemIndex() != state.HelpLevel)
        helpLevel_->setItemIndex(state.HelpLevel);
    country_->setItemIndex(state.Country);
    status(QString());
    if (!d.ParamsTable.isOpen()) {
        // No database is open: the pages show what they showed last and store nothing.
        loadQuickBooksPage();
        setupOpen_ = true;
        return;
    }

    // The two settings records: the dialog needs them to show its fields. The cost-basis record
    // gets the default names, as every other first load gives it.
    ensureRecord(state, d.FieldsTable, d.RFieldsTable, [&] {
        AppendSettingsRecord(state, d.FieldsTable, QStringLiteral("FLDSID"));
        d.FieldsTable.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state.NoDaylightSaving));
        d.FieldsTable.post();
    });
    if (!d.CostFieldsTable.isOpen()) {
        ensureRecord(state, d.CostFieldsTable, d.RCostFieldsTable,
                     [&] { services_.EnsureCostBasisRecord(); });
        d.CostFieldsTable.close();
    }
    services_.ApplyEstimateFields();
    loadFieldControls();
    sectionModeAtOpen_ = state.SectionFillMode.mode;
    sectionCountAtOpen_ = state.SectionFillMode.SectionCopyCount;
    orgId_->setValue(static_cast<int>(state.OrganizationId));
    syncTrace_->setItemIndex(state.SyncTrace ? 1 : 0);
    arizona_->setChecked(state.NoDaylightSaving);
    for (int slot = 0; slot < 10; ++slot)
        customBoxes_[static_cast<size_t>(slot)]->setEditText(state.CostBasisNames.value(slot + 5));
    loadSortsGrid();
    loadQuickBooksPage();
    emailPage_->Load();
    setupOpen_ = true;
}

void TCWSetup::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TCWSetup::FormClose()
{
    if (!setupOpen_)
        return;
    setupOpen_ = false;
    if (tabs_->currentWidget() != orgIdTab_)
        c_.State->LastSetupTab = tabs_->currentIndex();
}

void TCWSetup::paintEditColour()
{
    const QColor edit = ShownColour(samples_[EditColourIndex]);
    std::vector<QWidget*> controls{drives_, folders_, files_, sortsGrid_, companyFiles_, qbDrives_};
    for (QComboBox* box : fieldBoxes_)
        controls.push_back(box);
    for (QComboBox* box : customBoxes_)
        controls.push_back(box);
    if (emailPage_) {
        for (QWidget* box : emailPage_->editableControls())
            controls.push_back(box);
    }
    for (QWidget* control : controls) {
        if (!control)
            continue;
        QPalette palette = control->palette();
        palette.setColor(QPalette::Base, edit);
        control->setPalette(palette);
    }
}

} // namespace costrel::setup
