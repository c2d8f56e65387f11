#pragma once

#include "data/record_ids.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

namespace costrel::data {

// The records a first run made, known by what it did and never by a clock (another workstation's
// clock may run ahead of this one): the data tables it created and, by table, the ids of the records
// it wrote.
struct FirstRunWrites {
    QStringList createdTables;                     // file names as the program names them
    QHash<QString, QSet<std::int64_t>> writtenIds; // by lower-case file name

    void noteWritten(const QString& table, std::int64_t id) { writtenIds[table.toLower()].insert(id); }
    bool created(const QString& table) const { return createdTables.contains(table, Qt::CaseInsensitive); }
    bool wrote(const QString& table, std::int64_t id) const
    {
        const auto ids = writtenIds.constFind(table.toLower());
        return ids != writtenIds.constEnd() && ids->contains(id);
    }
};

// Kinds of record that the main window lists in a grid. The values index CurrentIds,
// ScrollingFlags, NewRowExpected and ChangeLists.
enum class RecordKind {
    Customers,
    MyCompany,
    EstimateItems,
    Estimators,
    Estimates,
    Parts,
    LaborItems,
    Assemblies,
    LaborRates,
    OtherItems,
    Bids,
    BidTemplates,
    Count
};

constexpr int RecordKindCount = static_cast<int>(RecordKind::Count);

// Pages of the main window, in tab order; the index is what PAGE of params.dbf keeps.
enum class MainPage {
    Customers,
    Estimate,
    Materials,
    LaborRates,
    BidContents,
    BidDocument,
    MySelf,
    Utilities
};

template <typename T> class PerKind {
public:
    T& operator[](RecordKind kind) { return values_[static_cast<int>(kind)]; }
    const T& operator[](RecordKind kind) const { return values_[static_cast<int>(kind)]; }
    void fill(const T& value) { values_.fill(value); }

private:
    std::array<T, RecordKindCount> values_{};
};

// Section text of a new estimate item: 0 the text "SECT", 1 the first characters of the part's code, 2 blank.
struct SectionFill {
    int mode = 2;
    int SectionCopyCount = 0;
};

struct WorkOrderChoices {
    bool RTS = false, SSN = false, RTL = false, SLN = false, SMT = false, SLT = false, PE = false,
         SCA = false, SPPM = false, SPPL = false;
    QString WOTITLE, SUBTITLE1, SUBTITLE2;
};

struct QuickBooksChoices {
    bool AutomaticAccessOff = false; // SF2
    QString CompanyFile;             // CPATH of qbsetup.dbf
    bool UseGroupItems = false;      // USEGROUP
    int IgnoredPrefixLength = 0;     // MATCH
    // The edition and version were checked this run; a change of country asks for the check again.
    bool Verified = false;
};

struct MailChoices {
    QString Host, UserId, Password, From, UseAuth, LogIn, UseOutlook;
    int PortType = 0;
    int Port = 25;
    // The logical and path fields of eparams.dbf, as stored.
    bool EMAILUA = false;
    bool EMAILUO = false;
    QString EMAILPT;
    // EMAILPW was protected but did not open (another installation's key, a damaged value).
    bool PasswordUnreadable = false;
};

// What the check of a table's memo references found (empty: nothing wrong), and the state of the
// table's files it was made on (see CheckMemoReferences).
struct MemoCheckResult {
    QString filesState;
    QString finding;
};

// The state of the main window, shared by the main window, its pages and the data
// module's handlers. One object for the whole run, owned by the main window.
struct MainState {
    // Start-up and database flags.
    bool StartupDone = false;
    bool DatabaseOpen = false;
    bool BusyGuard = false;
    bool TrackingOn = false;
    bool ClosingTables = false;
    bool DamageReported = false;
    // Tables cut short that the user chose to keep as they are this run (their paths): not asked again.
    QStringList TablesLeftShort;
    // Boxes of tables opened beside a change their open refused, or refused because another
    // workstation holds them, shown this run: each once.
    QStringList RefusedChangesShown;
    // The memo references checked as tables opened, by table path.
    QHash<QString, MemoCheckResult> MemoReferencesChecked;
    // Set when a rebuild of fields.dbf left it without the user's field names; the restore then
    // applies the default names and clears it.
    bool FieldNamesReset = false;
    bool StartAborted = false;
    bool FirstRun = false;
    // What a first run made in the data folder: its re-stamp keeps these at UPDATE 0, as defaults.
    FirstRunWrites FirstRunMade;
    bool SyncEnabled = false;
    bool NoDaylightSaving = false;
    bool IsAdministrator = false;
    // Set when a backup starts, cleared when a restore starts; picks the archive progress word.
    bool ArchiveIsBackup = false;
    // The reason of the last backup failure shown to the user, its archive name left out: the same
    // failure again (the automatic backup at shut-down after a failed "Backup to file") shows no
    // second box.
    QString ShownBackupFailure;

    QString DataAliasName;
    QString DataFolder;
    QString ParametersFolder;
    QString StartFolder;
    QString StartDrive;
    QString BackupFolder;
    QString RestoreFolder;

    // Current record ids; the estimator id lives under Estimators.
    PerKind<std::int64_t> CurrentIds;
    std::int64_t MyCompanyId = 0;
    std::int64_t LastShownEstimateId = 0;
    std::int64_t LastEstimateItemId = 0;
    // The customer for whom the bid and estimate lists were last filtered; 0 makes the next call
    // filter them again.
    std::int64_t FilteredCustomerId = 0;
    PerKind<bool> ScrollingFlags;
    PerKind<bool> NewRowExpected;
    // Pending change lists: each id at most once, in the order first noted.
    PerKind<QList<std::int64_t>> ChangeLists;

    // cest.DBF holds the copy of the shown estimate's items in the chosen order; cleared whenever the
    // shown items or their order change, so the reports copy again.
    bool EstimateCopyCurrent = false;

    bool PartsFilterBusy = false;
    bool LaborFilterBusy = false;
    bool EstimateItemsBusy = false;

    MainPage ActivePage = MainPage::Estimate;
    bool CustomersTabActive = false;
    bool MyCompanyTabActive = false;
    // Focus flags the keyboard rules read; the grids' and pages' focus handlers write them.
    bool BidDocumentTabActive = false;
    bool EstimateGridFocused = false;
    bool PartsGridFocused = false;
    bool LaborGridFocused = false;
    bool AssemblyGridFocused = false;
    bool OtherGridFocused = false;
    bool ColumnFitInProgress = false;

    // Names of the fifteen cost-basis slots (setup) and the caption of the vendor estimate field.
    QStringList CostBasisNames;
    // For each item of the parts tab's cost-basis choice, the slot it stands for.
    QList<int> CostBasisSlots;
    QString VendorFieldName;
    // Index tags parallel to the items of the estimate item, parts and labor item sort choices.
    struct SortIndexLists {
        QStringList EstimateItems, Parts, LaborItems;
    } SortIndexNames;
    // VENDOR of the current part or SUBC of the current labor item.
    QString CurrentVendorText;
    // Gates that let the pick lists be rebuilt; the scroll handlers close them during a move.
    struct PickListGateFlags {
        bool Estimator = false, Section = false, Location = false, Vendor = false;
    } PickListGates;
    // The vendor pick lists (a pass over every part and labor item) are built when a vendor drop-down
    // first opens; a change that may add or drop a vendor only marks them to be built again then.
    bool VendorPickListsStale = true;

    // Option copies read at start-up.
    std::int64_t OrganizationId = 0;
    int HelpLevel = 0;
    SectionFill SectionFillMode;
    WorkOrderChoices WorkOrderOptions;
    QuickBooksChoices QuickBooksSettings;
    MailChoices MailSettings;
    int Country = 1;
    bool SyncTrace = false;
    bool AutoBackupOff = false;
    QString OwnCompanyName;

    // Start-up: the customer id of the last run, kept until the views are ready for it; today's date.
    std::int64_t RememberedCustomerId = 0;
    QDate Today;
    // The first run's installation values, which the first run writes into the options.
    QString InstalledBackupFolder;

    // Window and grid settings kept between runs; the defaults stand when nothing was stored.
    struct WindowBounds {
        int top = 0, left = 0, width = 0, height = 0;
    };
    WindowBounds NotesWindowBounds{0, 0, 400, 400};
    WindowBounds BidFormatWindowBounds{0, 0, 895, 650};
    // Items of EstimateSortBy, PartsSortBy, LaborSortBy and OtherSortBy.
    std::array<int, 4> SavedSortChoices{};
    int LastSetupTab = 8;

    RecordIds Ids;

    // Hooks the main window fills in, so that code below it can reach the window.
    std::function<void(int panel, const QString& text)> ShowStatusText = [](int, const QString&) {};
    std::function<void()> CloseMainWindow = [] {};
};

} // namespace costrel::data
