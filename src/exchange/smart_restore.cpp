#include "exchange/smart_restore.h"

#include "data/database_open.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/table_upgrade.h"
#include "data/update_stamp.h"
#include "exchange/backup_database.h"
#include "exchange/restored_table_merge.h"
#include "exchange/win7_advice.h"
#include "platform/dbf/table.h"
#include "platform/lha/lha_reader.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/message_box.h"

#include <QDir>
#include <QTemporaryDir>

#include <exception>
#include <optional>

namespace costrel::exchange {

const QString SmartRestore::RestartAdvice = QStringLiteral("Please restart Costrel Works normally");
const QString SmartRestore::ExtractionPrefix = QStringLiteral("restore-");

namespace {

void call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

widgets::MessageButton box(const QString& text, const QString& caption, widgets::MessageIcon icon,
                           bool question = false)
{
    widgets::MessageRequest request;
    request.text = text;
    request.caption = caption;
    request.icon = icon;
    if (question) {
        request.buttons = widgets::MessageButtons::YesNo;
        request.defaultButton = widgets::MessageButton::No;
        request.systemModal = false;
    }
    return widgets::showMessage(request);
}

bool asked(const QString& text, const QString& caption)
{
    return box(text, caption, widgets::MessageIcon::Question, true) == widgets::MessageButton::Yes;
}

// A live table that can be replaced by its restored copy: missing, or not readable as a table.
// Anything else (held by another copy, refused by the system) leaves it alone.
bool IsMissingOrDamaged(dbf::ErrorCode code)
{
    switch (code) {
    case dbf::ErrorCode::TableNotFound:
    case dbf::ErrorCode::ReadFailed:
    case dbf::ErrorCode::NotATable:
    case dbf::ErrorCode::HeaderDamaged:
    case dbf::ErrorCode::MemoDamaged:
    case dbf::ErrorCode::MemoMissing:
    case dbf::ErrorCode::TagFileDamaged:
        return true;
    default:
        return false;
    }
}

void ReportTableInUse(const QString& file)
{
    box(QStringLiteral("%1 is open in another copy of Costrel Works and was not restored.").arg(file),
        QStringLiteral("Restore advisory"), widgets::MessageIcon::Warning);
}

// Earlier restores' folders: only the newest extraction is kept.
void RemoveEarlierExtractions(const QString& restoreFolder)
{
    const QFileInfoList earlier =
        QDir(restoreFolder)
            .entryInfoList({SmartRestore::ExtractionPrefix + QLatin1Char('*')},
                           QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& folder : earlier)
        QDir(folder.filePath()).removeRecursively();
}

} // namespace

SmartRestore::SmartRestore(data::MainState& state, data::TEstimateData& data, RestoreHooks hooks)
    : state_(state), data_(data), hooks_(std::move(hooks))
{
}

void SmartRestore::status(const QString& panel0, const QString& panel1)
{
    state_.ShowStatusText(0, panel0);
    state_.ShowStatusText(1, panel1);
}

void SmartRestore::setExtractionFolder(const QString& folder)
{
    extractionFolder_ = folder;
    data_.RestoreDatabase.close();
    data_.RestoreDatabase.setFolder(folder);
}

bool SmartRestore::ExtractArchive(const QString& archivePath)
{
    QString made;
    try {
        // Refused archives are refused before anything is written.
        lha::LhaReader reader(archivePath);
        if (!QDir().mkpath(state_.RestoreFolder))
            return false;
        RemoveEarlierExtractions(state_.RestoreFolder);
        QTemporaryDir fresh(QDir(state_.RestoreFolder).filePath(ExtractionPrefix + QStringLiteral("XXXXXX")));
        if (!fresh.isValid())
            return false;
        fresh.setAutoRemove(false);
        made = fresh.path();
        reader.extractAll(made, [this](const QString& name) { CompLHAAfterProcessed(state_, name); });
        setExtractionFolder(made);
        return true;
    } catch (const std::exception&) {
        if (!made.isEmpty())
            QDir(made).removeRecursively();
        return false;
    }
}

void SmartRestore::RestoreClick()
{
    if (hooks_.CheckAdministrator)
        hooks_.CheckAdministrator(TWin7Advice::RestoreAdvice);
    else
        TWin7Advice::CheckAdministrator(state_, TWin7Advice::RestoreAdvice, TWin7Advice::RestoreTest(state_));
    if (!state_.IsAdministrator)
        return;
    state_.ArchiveIsBackup = false;

    const QString path = hooks_.SelectedFile ? hooks_.SelectedFile() : QString();
    if (path.isEmpty()) {
        box(QStringLiteral("Select a backup file"), QStringLiteral("Use right pane"),
            widgets::MessageIcon::Error);
        return;
    }
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? path.mid(dot) : QString();
    if (!asked(QStringLiteral("Restore ") + path, QStringLiteral("Restore")))
        return;
    if (!asked(QStringLiteral("Are all other Costrel Works copies closed down ?"),
               QStringLiteral("Restore advisory"))) {
        status(QStringLiteral("Shutdown other Costrel Workss"),
               QStringLiteral("on the network before restoring."));
        return;
    }
    status({}, {});
    std::optional<widgets::BusyCursor> busy(std::in_place);

    // Compared as written: ".ZIP" is not ours.
    if (extension == QLatin1String(".zip")) {
        status(QStringLiteral("Scanning"), QStringLiteral("backup file"));
        if (!ExtractArchive(path)) {
            busy.reset();
            box(QStringLiteral("Check backup file selection"), QStringLiteral("Restore failed"),
                widgets::MessageIcon::Error);
            status(QStringLiteral("Invalid backup file"), {});
            return;
        }
        status(QStringLiteral("Completed backup file scan"), {});
        call(hooks_.CloseAllTables);
        mergeAll();
        call(hooks_.OpenAndValidateDatabase);
        if (state_.FieldNamesReset) {
            state_.FieldNamesReset = false;
            call(hooks_.SetDefaultNamesClick);
        }
        call(hooks_.PackAndReindexAll);
        call(hooks_.LoadCostBasisNames);
        call(hooks_.ApplyEstimateFields);
        call(hooks_.FitGridColumns);
        call(hooks_.ShowFirstRecords);
        call(hooks_.RefreshCatalog);
        call(hooks_.RefreshBidView);
        call(hooks_.ShowDriveSpace);
        status({}, QStringLiteral("Completed database update"));
        call(hooks_.ResetSortChoices);
        if (!state_.OlderWindows) {
            busy.reset();
            box(RestartAdvice, QStringLiteral("Advisory"), widgets::MessageIcon::Warning);
            state_.CloseMainWindow();
        }
    } else if (extension == QLatin1String(".bcw")) {
        busy.reset();
        box(QStringLiteral("Windows Costrel Works does not process Ipad backup files"),
            QStringLiteral("Advisory"), widgets::MessageIcon::Warning);
    }
}

void SmartRestore::mergeAll()
{
    for (const RestoreTableEntry& entry : RestoreTableList())
        MergeRestoredTable(entry);
}

void SmartRestore::checkLiveTable(const RestoreTableEntry& entry)
{
    dataset::TableComponent* live = data_.table(entry.liveComponent);
    const data::TableEntry* known = live ? data_.entryFor(*live) : nullptr;
    if (!known || !known->reference)
        return;
    try {
        data::CheckAndUpgradeTable(state_, *live, *known->reference, data::DataFolderOf(state_, data_));
    } catch (const std::exception&) {
        // A live table that cannot be checked stays as it is; opening the database reports it.
    }
    data::SafeCloseTable(*live);
}

void SmartRestore::abandonMerge(const RestoreTableEntry& entry)
{
    data_.SourceTable.close();
    data_.DestinationTable.close();
    checkLiveTable(entry);
}

void SmartRestore::MergeRestoredTable(const RestoreTableEntry& entry)
{
    const QString& file = entry.file;
    status(QStringLiteral("Checking ") + file, {});
    dataset::TableComponent& source = data_.SourceTable;
    dataset::TableComponent& destination = data_.DestinationTable;
    dataset::TableComponent* live = data_.table(entry.liveComponent);
    const data::TableEntry* known = live ? data_.entryFor(*live) : nullptr;
    if (!known || !known->reference)
        return;

    source.close();
    source.setTableName(file);
    try {
        data::CheckAndUpgradeTable(state_, source, *known->reference, extractionFolder_);
        if (!source.isOpen())
            throw std::runtime_error("restored table not upgraded");
    } catch (const std::exception&) {
        // Not in the backup, or not readable there: the live table is only checked.
        abandonMerge(entry);
        return;
    }

    destination.close();
    destination.setTableName(file);
    try {
        destination.open();
    } catch (const dbf::DbfError& error) {
        if (IsMissingOrDamaged(error.code())) {
            ReloadTableFromBackup(file);
        } else if (error.code() == dbf::ErrorCode::TableBusy) {
            status(QStringLiteral("Not restored: ") + file, QStringLiteral("in use by another copy"));
            ReportTableInUse(file);
        } else {
            data::ShowBdeError(error.number());
        }
        source.close();
        return;
    } catch (const std::exception&) {
        source.close();
        return;
    }

    widgets::BusyCursor busy;
    status(QStringLiteral("Appending ") + file, {});
    try {
        RestoredTableMerge merge(source.engineTable(), destination.engineTable(), entry.keyField);
        merge.run(state_.OrganizationId, data::CurrentUpdateStamp(state_.NoDaylightSaving),
                  [this](int handled, int count) {
                      state_.ShowStatusText(1, QStringLiteral("Record %1 of %2").arg(handled).arg(count));
                  });
        source.close();
        if (entry.singleRecord)
            KeepNewestRecord(destination.engineTable());
    } catch (const std::exception&) {
        // What was merged stays; the live table is checked against its reference.
        abandonMerge(entry);
        return;
    }
    destination.close();
}

void SmartRestore::ReloadTableFromBackup(const QString& file)
{
    status(QStringLiteral("Loading "), file);
    data_.SourceTable.close();
    data_.DestinationTable.close();
    data_.DestinationTable.setTableName(file);
    try {
        // The live files are replaced in one step once the copy is complete; until then they stay.
        dbf::copyTable(extractionFolder_, file, data::DataFolderOf(state_, data_), file);
    } catch (const dbf::DbfError& error) {
        if (error.code() == dbf::ErrorCode::TableBusy)
            ReportTableInUse(file);
        else
            data::ShowBdeError(error.number());
    }
}

} // namespace costrel::exchange
