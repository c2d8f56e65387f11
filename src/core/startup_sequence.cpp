#include "core/startup_sequence.h"

#include "core/folder_locks.h"
#include "core/main_screen.h"
#include "core/main_window_controls.h"
#include "core/startup_services.h"
#include "data/database_open.h"
#include "data/estimate_data.h"
#include "data/program_options.h"
#include "data/record_ids.h"
#include "data/scroll_handlers.h"
#include "data/update_stamp.h"
#include "data/view_filter.h"
#include "estimates/customer_rules.h"
#include "exchange/abandoned_writes.h"
#include "platform/dataset/dataset_error.h"
#include "platform/dataset/row_reads_aside.h"
#include "platform/os/alias_store.h"
#include "platform/os/clock.h"
#include "platform/os/exception_text.h"
#include "platform/os/secret_box.h"
#include "platform/os/settings_store.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/told_once.h"
#include "reports/bid_attachment.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <limits>
#include <utility>

namespace costrel::core {

namespace {

using dataset::TableComponent;

// The key of a list's current record; none for a list not read yet (a catalog list whose tab is not
// shown), which is not read for it: it starts at its first record when it is read.
std::int64_t keyOf(TableComponent& table, const char* field)
{
    if (!table.rowsRead() || table.isEmpty() || !table.hasField(QString::fromLatin1(field)))
        return 0;
    return table.integer(QString::fromLatin1(field));
}

void refreshIfOpen(TableComponent& table)
{
    if (table.isOpen())
        table.refresh();
}

// Between two parts of a step that each read a large table: the window paints once its slice is
// spent, the user's input still ignored.
void letWindowPaint()
{
    if (widgets::LongWork* work = widgets::LongWork::current())
        work->step();
}

} // namespace

StartupSequence::StartupSequence(TMainScreen& screen, StartupServices& services)
    : screen_(screen), services_(services), ownSettings_(std::make_unique<os::SettingsStore>()),
      ownAliases_(std::make_unique<os::AliasStore>()), settings_(*ownSettings_), aliases_(*ownAliases_)
{
}

StartupSequence::StartupSequence(TMainScreen& screen, StartupServices& services, os::SettingsStore& settings,
                                 os::AliasStore& aliases)
    : screen_(screen), services_(services), settings_(settings), aliases_(aliases)
{
}

StartupSequence::~StartupSequence() = default;

bool StartupSequence::runNextStep()
{
    if (ended_ || next_ > StepCount)
        return false;
    const int step = next_++;
    if (step >= 6 && !screen_.Data) {
        // Without its data module (its creation failed) the window stays up with nothing opened.
        endStartup();
        return false;
    }
    try {
        runStep(step);
    } catch (const std::exception& error) {
        // Nothing may escape into the event loop; say what failed and go on with the next step,
        // as the steps that test DatabaseOpen do after a failed open. A cause told already is not told
        // again by each later step that meets it.
        const QString text = os::exceptionText(error);
        if (widgets::FirstTelling(text))
            widgets::showError(text);
    }
    if (next_ > StepCount)
        ended_ = true;
    return !ended_;
}

void StartupSequence::runAll()
{
    while (runNextStep()) {
    }
}

bool StartupSequence::closeWithoutLocks()
{
    // Nothing was opened or written: the user would not have this workstation use the folder alone.
    services_.CloseAllTables(screen_);
    screen_.State.CloseMainWindow();
    endStartup();
    return false;
}

void StartupSequence::endStartup()
{
    ended_ = true;
    busy_.reset();
}

bool StartupSequence::databaseOpen() const
{
    return screen_.State.DatabaseOpen;
}

data::ProgramOptions StartupSequence::options() const
{
    // A params.dbf that could not be opened has shown its box; its fields then read as blank.
    if (!screen_.Data || !screen_.Data->ParamsTable.isOpen())
        return {};
    return data::ProgramOptions::read(screen_.Data->ParamsTable);
}

bool StartupSequence::openDatabase(bool dataDatabase)
{
    data::MainState& state = screen_.State;
    data::TEstimateData& data = *screen_.Data;
    QString reason;
    try {
        data::PointDatabases(state, data);
        dataset::Database& database = dataDatabase ? data.CostrelDatabase : data.ParametersDatabase;
        if (!AcceptFolderLocks(database.folder()))
            return closeWithoutLocks();
        database.open();
        return true;
    } catch (const dataset::DataSetError& error) {
        reason = error.detail(); // names the folder and the system's reason
    } catch (const std::exception& error) {
        reason = os::exceptionText(error);
    }
    const QString text = (dataDatabase ? QStringLiteral("The ") + state.DataAliasName +
                                             QStringLiteral(" database could not be opened")
                                       : QStringLiteral("The parameters database could not be opened")) +
                         QStringLiteral("\n") + reason;
    // The advice names the folder of the database that could not be opened.
    state.DataFolder = aliases_.path(dataDatabase ? state.DataAliasName : ParametersAlias);
    services_.CheckAdministrator(
        screen_, QStringLiteral("For this user, please restart Costrel Works and run as an administrator."));
    if (state.IsAdministrator)
        widgets::showError(text);
    services_.CloseAllTables(screen_);
    state.CloseMainWindow();
    endStartup();
    return false;
}

void StartupSequence::runStep(int step)
{
    if (step <= 5)
        runWindowStep(step);
    else if (step <= 13)
        runOpenDatabaseStep(step);
    else if (step <= 23)
        runReadOptionsStep(step);
    else if (step <= 28)
        runRefreshStep(step);
    else
        runRestoreStep(step);
}

// The window itself: its start timer, a second instance, a later showing.
void StartupSequence::runWindowStep(int step)
{
    data::MainState& state = screen_.State;

    switch (step) {
    case 1:
        screen_.Start->stop();
        break;
    case 2:
        if (services_.IsAnotherInstanceRunning(screen_)) {
            state.StartAborted = true;
            state.CloseMainWindow();
            endStartup();
        }
        break;
    case 3:
        // The working lists (pick lists, sort index names, cost-basis names) belong to the pages and
        // the setup dialog, which make them empty when they are created.
        break;
    case 4:
        // Nothing to do here: no system this program runs on needs a start of its own.
        break;
    case 5:
        if (state.StartupDone) {
            // A later showing of the window: only back to its normal state.
            screen_.showNormal();
            endStartup();
        }
        break;
    default:
        break;
    }
}

// The installation and its aliases, then the two databases opened, checked and validated.
void StartupSequence::runOpenDatabaseStep(int step)
{
    data::MainState& state = screen_.State;
    data::TEstimateData* data = screen_.Data;

    switch (step) {
    case 6: {
        busy_.emplace();
        PrepareFreshInstallation(settings_);
        installation_ = ReadInstallationAndAliases(state, settings_, aliases_);
        if (state.FirstRun) {
            // The installation's folders are written next: asked about before that.
            if (!AcceptFolderLocks(installation_.databasePath) ||
                !AcceptFolderLocks(installation_.programFilesPath)) {
                closeWithoutLocks();
                break;
            }
            state.FirstRunMade = {};
            state.FirstRunMade.createdTables = CreateInstalledDatabases(installation_);
        }
        break;
    }
    case 7:
        services_.CloseAllTables(screen_);
        data->CostrelDatabase.close();
        data->ParametersDatabase.close();
        break;
    case 8:
        state.DataFolder.clear();
        state.ParametersFolder.clear();
        openDatabase(true);
        break;
    case 9:
        openDatabase(false);
        break;
    case 10:
        state.DataFolder = aliases_.path(state.DataAliasName);
        state.ParametersFolder = aliases_.path(ParametersAlias);
        break;
    case 11:
        services_.CheckAndUpgradeTable(screen_, data->ParamsTable, data->RParamsTable,
                                       state.ParametersFolder);
        break;
    case 12: {
        const double page = options().PAGE;
        if (page >= 0 && page <= 7 && page == static_cast<int>(page))
            screen_.TabControl->setCurrentIndex(static_cast<int>(page));
        break;
    }
    case 13: {
        presetCustomerList();
        presetCatalogLists();
        // The views a grid shows read their large files on another thread as they open.
        const dataset::RowReadsAside readsAside([] { letWindowPaint(); });
        services_.OpenAndValidateDatabase(screen_);
        break;
    }
    default:
        break;
    }
}

// The options read into the window: colours, help level, section fill, remembered ids, sorts, date.
void StartupSequence::runReadOptionsStep(int step)
{
    data::MainState& state = screen_.State;
    MainWindowControls controls = controlsOf(screen_);
    data::TEstimateData* data = screen_.Data;

    switch (step) {
    case 14:
        if (databaseOpen() && screen_.TabControl->currentWidget() == screen_.Estimate)
            state.ShowStatusText(1, QString::number(data->ProjectsTable.recordCount()) +
                                        QStringLiteral(" total estimates"));
        break;
    case 15:
        services_.LoadColors(screen_);
        services_.ApplyColorSettings(screen_);
        break;
    case 16:
        state.OrganizationId = static_cast<std::int64_t>(options().ORGID);
        if (state.FirstRun && state.OrganizationId < 2)
            state.OrganizationId = data::TimeOfDayMs();
        break;
    case 17:
        state.HelpLevel = options().TAX;
        services_.ApplyHelpLevel(screen_);
        services_.HelpLevelSelectionClick(screen_);
        break;
    case 18: {
        const data::ProgramOptions o = options();
        state.SectionFillMode.SectionCopyCount = static_cast<int>(o.MYZIP5);
        state.SectionFillMode.mode = static_cast<int>(o.MYZIP6);
        if (state.SectionFillMode.mode == 0)
            state.SectionFillMode.SectionCopyCount = 4;
        break;
    }
    case 19: {
        const data::ProgramOptions o = options();
        state.RememberedCustomerId = static_cast<std::int64_t>(o.CID);
        state.CurrentIds[data::RecordKind::Bids] = static_cast<std::int64_t>(o.COUNT2);
        break;
    }
    case 20:
        if (databaseOpen()) {
            // The catalog lists, not read while their tabs were hidden, are filtered here: their large
            // files are read on another thread.
            const dataset::RowReadsAside readsAside([] { letWindowPaint(); });
            services_.LoadCostBasisNames(screen_);
            letWindowPaint();
            services_.ApplyEstimateFields(screen_);
        }
        break;
    case 21:
        for (int i = 0; i < 4; ++i) {
            if (state.SavedSortChoices[i] < 0)
                state.SavedSortChoices[i] = 0;
            if (widgets::RadioGroup* group = controls.sortGroups[i])
                group->setItemIndex(state.SavedSortChoices[i]);
        }
        break;
    case 22:
        state.Today = os::currentDateTime().date();
        if (controls.DatePicker)
            controls.DatePicker->setDate(state.Today);
        break;
    case 23:
        state.SyncEnabled = options().ESYNC;
        break;
    default:
        break;
    }
}

// Pack and re-index when due, the tables refreshed, the pick lists filled; the start counts as done.
void StartupSequence::runRefreshStep(int step)
{
    data::MainState& state = screen_.State;
    data::TEstimateData* data = screen_.Data;

    switch (step) {
    case 24: {
        const QDate last = options().RIDATE1;
        const qint64 days = last.isValid() ? last.daysTo(state.Today) : std::numeric_limits<qint64>::max();
        // Without a valid database there is nothing to pack, and the reopen would only repeat the
        // boxes that step 13 has shown.
        if (databaseOpen() && (days > 5 || state.FirstRun)) {
            services_.PackAndReindexAll(screen_);
            if (state.FirstRun)
                services_.PackAndReindexAll(screen_);
        }
        break;
    }
    case 25:
        if (databaseOpen()) {
            // A table the pack rewrote has no order at hand: its large file is read on another thread.
            const dataset::RowReadsAside readsAside([] { letWindowPaint(); });
            for (TableComponent* table : {&data->CompanyTable, &data->ProjectsTable, &data->EstimateTable,
                                          &data->OtherTable, &data->PartsTable, &data->LaborTable}) {
                refreshIfOpen(*table);
                letWindowPaint();
            }
            services_.RefreshCatalog(screen_);
        }
        break;
    case 26: {
        const data::ProgramOptions o = options();
        state.WorkOrderOptions = {o.RTS, o.SSN,  o.RTL,  o.SLN,     o.SMT,       o.SLT,      o.PE,
                                  o.SCA, o.SPPM, o.SPPL, o.WOTITLE, o.SUBTITLE1, o.SUBTITLE2};
        state.QuickBooksSettings.AutomaticAccessOff = o.SF2;
        state.AutoBackupOff = o.SF3;
        state.SyncTrace = o.ECONSOLE;
        state.NoDaylightSaving = o.SINGULAR;
        break;
    }
    case 27:
        state.PickListGates = {true, true, true, true};
        if (databaseOpen()) {
            services_.FillSectionPickList(screen_);
            letWindowPaint();
            services_.FillLocationPickList(screen_);
            letWindowPaint();
            services_.FillEstimatorPickList(screen_);
            services_.MarkVendorPickListsStale(screen_);
        }
        break;
    case 28:
        state.StartupDone = true;
        break;
    default:
        break;
    }
}

// The remembered customer, backup and QuickBooks settings and selections put back; tracking on.
void StartupSequence::runRestoreStep(int step)
{
    data::MainState& state = screen_.State;
    MainWindowControls controls = controlsOf(screen_);
    // Putting the views back reads the orders of large files (after a pack, none is at hand): on
    // another thread, the window painting the views as they were meanwhile.
    const dataset::RowReadsAside readsAside([] { letWindowPaint(); });

    switch (step) {
    case 29:
        // "Restrict to active customers" comes with the customers page; until then there is none.
        if (controls.RestrictCustomer)
            controls.RestrictCustomer->setChecked(options().USEPOSTAL);
        if (databaseOpen())
            restoreCustomer();
        break;
    case 30:
        loadBackupAndQuickBooksSettings();
        break;
    case 31:
        busy_.reset();
        break;
    case 32:
        if (databaseOpen())
            restoreSelections();
        break;
    case 33:
        state.TrackingOn = true;
        break;
    case 34:
        services_.RestrictCustomerClick(screen_);
        letWindowPaint();
        services_.CountCustomers(screen_);
        letWindowPaint();
        services_.EstimateSortByClick(screen_);
        letWindowPaint();
        services_.PartsSortByClick(screen_);
        letWindowPaint();
        services_.LaborSortByClick(screen_);
        letWindowPaint();
        services_.OtherSortByClick(screen_);
        services_.ApplyEstimatorFilter(screen_);
        break;
    case 35:
        busy_.reset();
        // The installation counts as completed only once its first run has opened the database and
        // written its first values; a first run that failed is run again at the next start.
        if (state.FirstRun && firstRunWritten_)
            MarkInstallationCompleted(settings_);
        break;
    default:
        break;
    }
}

// The bid fonts, the backup and restore folders and the QuickBooks company's settings; a first run
// writes its first options instead.
void StartupSequence::loadBackupAndQuickBooksSettings()
{
    data::MainState& state = screen_.State;
    data::TEstimateData* data = screen_.Data;
    if (databaseOpen()) {
        // The bid document's fonts; its edits and memos come with the bid document page.
        services_.LoadBidFonts(screen_);
        TableComponent& qbsetup = data->QBSetupTable;
        if (qbsetup.isOpen() && !qbsetup.isEmpty())
            state.QuickBooksSettings.CompanyFile = qbsetup.text(QStringLiteral("CPATH"));
        if (state.FirstRun) {
            WriteFirstRunOptions(screen_, services_);
            firstRunWritten_ = true;
        } else {
            const data::ProgramOptions o = options();
            state.BackupFolder = o.BUDIR;
            state.RestoreFolder = o.RSDIR;
            if (qbsetup.isOpen() && !qbsetup.isEmpty())
                state.Country = static_cast<int>(qbsetup.integer(QStringLiteral("USCAN")));
        }
        if (!state.BackupFolder.isEmpty() && !QDir(state.BackupFolder).exists())
            QDir().mkdir(state.BackupFolder);
        // The drive box, folder tree and backup status bar are the backup page's (its hook).
        {
            const QScopedValueRollback busy(state.BusyGuard, true);
            if (screen_.Hooks.ShowBackupFolder)
                screen_.Hooks.ShowBackupFolder();
            services_.ShowDriveSpace(screen_, state.BackupFolder);
        }
        if (qbsetup.isOpen() && !qbsetup.isEmpty()) {
            state.QuickBooksSettings.UseGroupItems = qbsetup.boolean(QStringLiteral("USEGROUP"));
            state.QuickBooksSettings.IgnoredPrefixLength =
                static_cast<int>(qbsetup.integer(QStringLiteral("MATCH")));
        }
        services_.PartsSelectionClick(screen_);
        letWindowPaint();
        services_.LaborItemSelectionClick(screen_);
        letWindowPaint();
        services_.EstimateSelectionClick(screen_);
        letWindowPaint();
        services_.OtherSortByClick(screen_);
        services_.UpdateSelectionCaption(screen_);
    }
    // What a backup, a restore or an index write killed part-way left goes, off the window's thread.
    exchange::ClearAbandonedWrites(screen_.Data ? data::DataFolderOf(state, *screen_.Data) : state.DataFolder,
                                   state.BackupFolder, state.RestoreFolder, state.DataAliasName);
}

void StartupSequence::presetCustomerList()
{
    // The customer list opens with the filter "Restrict to active customers" gives it (step 29 sets
    // the box, step 34 applies it): a filter set on the open list would move it to its first customer
    // and filter that customer's estimates, bids and items only to have them replaced.
    dataset::TableComponent& customers = screen_.Data->CompanyTable;
    if (customers.isOpen())
        return;
    customers.setFilter(estimates::CustomerListFilter(options().USEPOSTAL));
    customers.setFiltered(true);
}

void StartupSequence::presetCatalogLists()
{
    // The labor rates and the assemblies open showing only live records: whatever tab a start opens
    // on, a removed rate or assembly is never shown, nor taken by a new labor item as its rate. (The
    // parts and labor items are filtered as their tabs are entered; a start that opens elsewhere
    // does not read those large files whole.)
    data::TEstimateData& data = *screen_.Data;
    for (TableComponent* view : {&data.RatesTable, &data.AssyTable}) {
        if (view->isOpen())
            continue;
        view->setFilter(data::LiveRecordsFilter);
        view->setFiltered(true);
    }
}

void StartupSequence::restoreCustomer()
{
    // The remembered customer becomes current before anything follows the list's current customer
    // (step 30 filters the estimates of the customer current then): its estimates are filtered and
    // the first one's items shown once, and no other customer's are. The items are shown afresh for
    // the restored estimate.
    data::MainState& state = screen_.State;
    dataset::TableComponent& customers = screen_.Data->CompanyTable;
    state.LastShownEstimateId = 0;
    if (customers.isOpen())
        customers.locate(QStringLiteral("CID"), state.RememberedCustomerId,
                         dataset::LocateOptions{true, false});
}

void StartupSequence::restoreSelections()
{
    data::MainState& state = screen_.State;
    data::TEstimateData& data = *screen_.Data;
    MainWindowControls controls = controlsOf(screen_);
    const dataset::LocateOptions lookup{true, false};

    using data::RecordKind;
    state.CurrentIds[RecordKind::Customers] = keyOf(data.CompanyTable, "CID");
    state.MyCompanyId = keyOf(data.MyCompanyTable, "CID");
    state.CurrentIds[RecordKind::MyCompany] = state.MyCompanyId;
    state.CurrentIds[RecordKind::EstimateItems] = keyOf(data.EstimateTable, "ESTID");
    state.CurrentIds[RecordKind::Estimators] = keyOf(data.EstimatorTable, "PID");
    state.CurrentIds[RecordKind::Estimates] = keyOf(data.ProjectsTable, "PID");
    state.CurrentIds[RecordKind::Parts] = keyOf(data.PartsTable, "PARTID");
    state.CurrentIds[RecordKind::LaborItems] = keyOf(data.LaborTable, "LABORID");
    state.CurrentIds[RecordKind::Assemblies] = keyOf(data.AssyTable, "ASSYID");
    state.CurrentIds[RecordKind::LaborRates] = keyOf(data.RatesTable, "RATEID");
    state.CurrentIds[RecordKind::OtherItems] = keyOf(data.OtherTable, "OTHERID");

    services_.ApplyCustomerFilters(screen_);

    // The "Addendum" choice and the two description boxes come with the bid document page.
    TableComponent& bids = data.BidTable;
    if (bids.isOpen())
        bids.locate(QStringLiteral("BIDID"), state.CurrentIds[RecordKind::Bids], lookup);
    // The bid the list stands on is the current one, also when the remembered bid is gone: the
    // boxes show its choices and the other items its quantities.
    if (screen_.Scrolls)
        screen_.Scrolls->followCurrentBid();
    if (bids.isOpen() && bids.hasRecord()) {
        if (controls.LineItemsSelection)
            controls.LineItemsSelection->setItemIndex(static_cast<int>(bids.integer(QStringLiteral("BDPF"))));
        if (controls.PutTotalsInDesc)
            controls.PutTotalsInDesc->setChecked(bids.boolean(QStringLiteral("NEW")));
        if (controls.PutEstimateSummaryInDesc)
            controls.PutEstimateSummaryInDesc->setChecked(bids.boolean(QStringLiteral("S4")));
    } else if (controls.LineItemsSelection) {
        controls.LineItemsSelection->setItemIndex(0);
    }

    services_.FormResize(screen_);
    readMailSettings();
    reports::RemoveOldMailAttachments(os::currentDateTime());
    services_.TabControlChange(screen_);
}

void StartupSequence::readMailSettings()
{
    data::MainState& state = screen_.State;
    data::TEstimateData& data = *screen_.Data;
    TableComponent& mail = data.ETable;
    mail.open();
    struct Closer {
        TableComponent& table;
        ~Closer() { table.close(); }
    } closer{mail};
    mail.first();
    data::MailChoices& m = state.MailSettings;
    m.Host = mail.text(QStringLiteral("EMAILH"));
    m.UserId = mail.text(QStringLiteral("EMAILUID")).trimmed();
    const os::SecretBox::Revealed password = os::SecretBox().reveal(mail.text(QStringLiteral("EMAILPW")));
    m.Password = password.password.trimmed();
    m.PasswordUnreadable = password.failed;
    m.From = mail.text(QStringLiteral("EMAILFR"));
    m.EMAILUA = mail.boolean(QStringLiteral("EMAILUA"));
    m.LogIn = mail.text(QStringLiteral("EMAILLI"));
    m.EMAILUO = mail.boolean(QStringLiteral("EMAILUO"));
    m.EMAILPT = mail.text(QStringLiteral("EMAILPT"));
    m.Port = static_cast<int>(mail.integer(QStringLiteral("EMAILPRT")));
    if (data.MyCompanyTable.isOpen() && !data.MyCompanyTable.isEmpty())
        state.OwnCompanyName = data.MyCompanyTable.text(QStringLiteral("MYCOMPY"));
    if (m.Port == 0) {
        m.Port = 25;
        mail.edit();
        mail.setInteger(QStringLiteral("EMAILPRT"), 25);
        mail.post();
        mail.refresh();
    }
}

void RunStartTimer(TMainScreen& screen)
{
    static StartupServices fallback;
    StartupSequence sequence(screen, screen.Services ? *screen.Services : fallback);
    // A step that ends the start-up (another copy runs, the database does not open) asks for the
    // window to close; that is done once the steps are over, since a close that arrives while they
    // run is taken for the user's and waits for them.
    data::MainState& state = screen.State;
    const std::function<void()> close = std::exchange(state.CloseMainWindow, {});
    bool closeAsked = false;
    state.CloseMainWindow = [&closeAsked] { closeAsked = true; };
    {
        // On a large database the start-up takes seconds: the window paints between its steps and
        // ignores the user's input meanwhile. It has no Cancel: every step runs.
        widgets::LongWork work;
        while (sequence.runNextStep())
            work.step();
    }
    state.CloseMainWindow = close;
    if (closeAsked && close)
        close();
}

} // namespace costrel::core
