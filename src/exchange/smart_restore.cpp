#include "exchange/smart_restore.h"

#include "data/database_open.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/own_opens_released.h"
#include "data/table_upgrade.h"
#include "data/update_stamp.h"
#include "exchange/backup_database.h"
#include "exchange/restore_extraction.h"
#include "exchange/restored_table_merge.h"
#include "exchange/win7_advice.h"
#include "platform/dataset/row_reads_aside.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_paths.h"
#include "platform/lha/lha_error.h"
#include "platform/lha/lha_reader.h"
#include "platform/os/clock.h"
#include "platform/os/exception_text.h"
#include "platform/os/found_file.h"
#include "platform/os/heap_setup.h"
#include "platform/os/work_aside.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/message_box.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace costrel::exchange {

const QString SmartRestore::RestartAdvice = QStringLiteral("Please restart Costrel Works normally");
const QString SmartRestore::ExtractionPrefix = RestoreExtraction::Prefix;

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

// The files a restore takes from an archive: those of the tables it merges, with their memo and tag
// files, whatever their case.
bool IsRestoredTableFile(const QString& name)
{
    static const QStringList wanted = [] {
        QStringList names;
        for (const RestoreTableEntry& entry : RestoreTableList())
            for (const QString& ext :
                 {QStringLiteral("dbf"), dbf::memoExtension, dbf::tagExtension, dbf::legacyIndexExtension})
                names << QFileInfo(entry.file).completeBaseName() + QLatin1Char('.') + ext;
        return names;
    }();
    return wanted.contains(name, Qt::CaseInsensitive);
}

QString lines(const QStringList& items)
{
    return items.join(QLatin1Char('\n'));
}

// Copies a file found in the data folder from the one open that found it a regular file, so that a
// pipe put under its name meanwhile is never read; the copy takes the file's permissions. Empty when
// done, else the reason.
QString copyFoundFile(const QString& path, const QString& copy)
{
    QFile source(path);
    QString reason;
    if (!os::OpenFoundFile(source, QIODevice::ReadOnly, &reason))
        return reason;
    QFile target(copy);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QStringLiteral("%1: %2").arg(copy, target.errorString());
    QByteArray block;
    for (;;) {
        block = source.read(1 << 20);
        if (block.isEmpty())
            break;
        if (target.write(block) != block.size())
            return QStringLiteral("%1: %2").arg(copy, target.errorString());
    }
    if (source.error() != QFileDevice::NoError)
        return QStringLiteral("%1: %2").arg(path, source.errorString());
    if (!target.flush())
        return QStringLiteral("%1: %2").arg(copy, target.errorString());
    target.setPermissions(QFileInfo(path).permissions());
    return {};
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
    step();
}

void SmartRestore::step(qint64 done, qint64 total) const
{
    if (hooks_.Progress)
        hooks_.Progress(done, total);
}

void SmartRestore::setExtractionFolder(const QString& folder)
{
    extractionFolder_ = folder;
    data_.RestoreDatabase.close();
    data_.RestoreDatabase.setFolder(folder);
}

SmartRestore::Extraction SmartRestore::ExtractArchive(const QString& archivePath, QString* reason)
{
    const auto fail = [reason](Extraction outcome, const std::exception& error) {
        if (reason)
            *reason = QString::fromUtf8(error.what());
        return outcome;
    };
    // Refused archives are refused before anything is written. Its headers lie all through the
    // archive, each a wait for the disk when the archive is not in memory: they are read aside.
    std::unique_ptr<lha::LhaReader> reader;
    try {
        os::runAside([&] { reader = std::make_unique<lha::LhaReader>(archivePath); }, [this] { step(); });
    } catch (const std::exception& error) {
        return fail(Extraction::ArchiveRefused, error);
    }
    // What earlier restores left (one killed part-way) goes, in the background.
    ClearLeftExtractions(state_.RestoreFolder);
    std::unique_ptr<RestoreExtraction> extraction;
    try {
        // Its folder and lock are made and forced out aside: the disk may be slow to take them.
        os::runAside([&] { extraction = std::make_unique<RestoreExtraction>(state_.RestoreFolder); },
                     [this] { step(); });
        reader->extractWanted(
            extraction->path(), IsRestoredTableFile,
            [this](const QString& name) { CompLHAAfterProcessed(state_, name); }, [this] { step(); });
    } catch (const lha::LhaWriteError& error) {
        return fail(Extraction::NotWritten, error);
    } catch (const lha::LhaError& error) {
        return fail(Extraction::ArchiveRefused, error);
    } catch (const std::exception& error) {
        return fail(Extraction::NotWritten, error);
    }
    extraction_ = std::move(extraction);
    setExtractionFolder(extraction_->path());
    return Extraction::Done;
}

void SmartRestore::DropExtraction()
{
    data_.SourceTable.close();
    data_.RestoreDatabase.close();
    // Its lock goes aside too; the folder itself is removed in the background.
    os::runAside([this] { extraction_.reset(); }, [this] { step(); });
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
    // Compared as written: ".ZIP" is not ours.
    if (extension == QLatin1String(".zip")) {
        restoreArchive(path);
    } else if (extension == QLatin1String(".bcw")) {
        box(QStringLiteral("Windows Costrel Works does not process Ipad backup files"),
            QStringLiteral("Advisory"), widgets::MessageIcon::Warning);
    }
}

void SmartRestore::restoreArchive(const QString& path)
{
    std::optional<widgets::BusyCursor> busy(std::in_place);
    status(QStringLiteral("Scanning"), QStringLiteral("backup file"));
    if (extractionFailed(path, busy))
        return;
    status(QStringLiteral("Completed backup file scan"), {});
    mergeAndReopen();
    busy.reset();
    // What was not restored first: the restart advice is the last word before the window closes.
    reportOutcome();
    if (restored_ > 0) {
        box(RestartAdvice, QStringLiteral("Advisory"), widgets::MessageIcon::Warning);
        state_.CloseMainWindow();
    }
}

bool SmartRestore::extractionFailed(const QString& path, std::optional<widgets::BusyCursor>& busy)
{
    QString reason;
    const Extraction extracted = ExtractArchive(path, &reason);
    if (extracted == Extraction::NotWritten) {
        // The archive is not at fault: the restore folder could not take its tables.
        busy.reset();
        box(QStringLiteral("The backup file could not be unpacked into the restore folder\n") + reason,
            QStringLiteral("Restore failed"), widgets::MessageIcon::Error);
        status(QStringLiteral("Restore failed"), {});
        return true;
    }
    if (extracted == Extraction::ArchiveRefused) {
        busy.reset();
        box(QStringLiteral("Check backup file selection\n") + reason, QStringLiteral("Restore failed"),
            widgets::MessageIcon::Error);
        status(QStringLiteral("Invalid backup file"), {});
        return true;
    }
    if (!holdsRestoredTable()) {
        busy.reset();
        DropExtraction();
        box(QStringLiteral("The backup file holds no Costrel Works tables"), QStringLiteral("Restore failed"),
            widgets::MessageIcon::Error);
        status(QStringLiteral("Invalid backup file"), {});
        return true;
    }
    return false;
}

void SmartRestore::mergeAndReopen()
{
    restored_ = 0;
    inUse_.clear();
    failures_.clear();
    failedFiles_.clear();
    keptFiles_.clear();
    call(hooks_.CloseAllTables);
    // Every table is about to change: what the closes kept for a reopen is no use any more.
    for (const data::TableEntry& entry : data_.tables())
        entry.component->engineTable().forgetKeptOrders();
    // Returning the freed memory holds the heap's lock while it walks the whole heap. On a thread of
    // its own it kept the window waiting at its first allocation for as long as a busy machine kept
    // that thread off the processor: the window's thread does it itself, right after a paint.
    if (widgets::LongWork* work = widgets::LongWork::current())
        work->pump();
    os::GiveBackFreeHeap();
    step();
    mergeAll();
    DropExtraction();
    step();
    // The window paints between the steps of the reopen, whichever of them tell no progress, and
    // while the views read the large files afresh.
    const dataset::RowReadsAside readsAside([this] { step(); });
    const auto then = [this](const std::function<void()>& hook) {
        call(hook);
        step();
    };
    then(hooks_.OpenAndValidateDatabase);
    // Nothing restored: nothing to pack or show afresh, and no restart to ask for.
    if (restored_ > 0) {
        if (state_.FieldNamesReset) {
            state_.FieldNamesReset = false;
            then(hooks_.SetDefaultNamesClick);
        }
        for (const auto* hook :
             {&hooks_.PackAndReindexAll, &hooks_.LoadCostBasisNames, &hooks_.ApplyEstimateFields,
              &hooks_.FitGridColumns, &hooks_.ShowFirstRecords, &hooks_.RefreshCatalog,
              &hooks_.RefreshBidView, &hooks_.ShowDriveSpace})
            then(*hook);
        // Tables left as they were are named beside it, so a partial restore is not taken for a whole one.
        const QStringList missed = inUse_ + failedFiles_;
        status(missed.isEmpty() ? QString()
                                : QStringLiteral("Not restored: ") + missed.join(QStringLiteral(", ")),
               QStringLiteral("Completed database update"));
        call(hooks_.ResetSortChoices);
    } else {
        // The last table's step is still shown: the bar says the restore as a whole did nothing.
        status(QStringLiteral("Database not updated"), QStringLiteral("No table of the backup was restored"));
    }
    call(hooks_.TablesReopened);
}

bool SmartRestore::holdsRestoredTable() const
{
    for (const RestoreTableEntry& entry : RestoreTableList())
        if (dbf::tableExists(extractionFolder_, entry.file))
            return true;
    return false;
}

void SmartRestore::mergeAll()
{
    for (const RestoreTableEntry& entry : RestoreTableList())
        if (MergeRestoredTable(entry))
            ++restored_;
}

void SmartRestore::notRestored(const QString& file, const QString& reason)
{
    failures_ << QStringLiteral("%1 was not restored: %2").arg(file, reason.trimmed());
    if (!failedFiles_.contains(file))
        failedFiles_ << file;
}

void SmartRestore::reportOutcome()
{
    if (!inUse_.isEmpty())
        box(QStringLiteral(
                "These tables are open in another copy of Costrel Works and were not restored: \n") +
                lines(inUse_),
            QStringLiteral("Restore advisory"), widgets::MessageIcon::Warning);
    // Tables skipped beside others restored: the restore partly completed, not failed.
    if (!failures_.isEmpty() && restored_ > 0)
        box(lines(failures_) + QStringLiteral("\n\nThe other tables of the backup were restored."),
            QStringLiteral("Restore partly completed"), widgets::MessageIcon::Warning);
    else if (!failures_.isEmpty())
        box(lines(failures_), QStringLiteral("Restore failed"), widgets::MessageIcon::Error);
    if (!keptFiles_.isEmpty())
        box(QStringLiteral("The damaged files of these tables were kept: \n") + lines(keptFiles_),
            QStringLiteral("Restore advisory"), widgets::MessageIcon::Warning);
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

bool SmartRestore::MergeRestoredTable(const RestoreTableEntry& entry)
{
    const QString& file = entry.file;
    status(QStringLiteral("Checking ") + file, {});
    dataset::TableComponent& source = data_.SourceTable;
    dataset::TableComponent& destination = data_.DestinationTable;
    dataset::TableComponent* live = data_.table(entry.liveComponent);
    const data::TableEntry* known = live ? data_.entryFor(*live) : nullptr;
    if (!known || !known->reference)
        return false;

    source.close();
    source.setTableName(file);
    try {
        // A damaged copy would merge misaligned records as garbage.
        if (dbf::tableExists(extractionFolder_, file))
            dbf::checkTableLengths(extractionFolder_, file);
        data::CheckAndUpgradeTable(state_, source, *known->reference, extractionFolder_);
        if (!source.isOpen())
            throw std::runtime_error("its copy in the backup could not be brought to the current structure");
    } catch (const std::exception& error) {
        // A table the backup lacks is only checked; one it holds but that cannot be read is reported.
        if (dbf::tableExists(extractionFolder_, file))
            notRestored(file, os::exceptionText(error));
        abandonMerge(entry);
        return false;
    }

    destination.close();
    destination.setTableName(file);
    // The merge holds the live table alone.
    const data::OwnOpensReleased ownOpens(destination);
    try {
        destination.open();
    } catch (const dbf::DbfError& error) {
        bool done = false;
        if (IsMissingOrDamaged(error.code())) {
            done = ReloadTableFromBackup(file);
        } else if (error.code() == dbf::ErrorCode::TableBusy) {
            status(QStringLiteral("Not restored: ") + file, QStringLiteral("in use by another copy"));
            inUse_ << file;
        } else {
            notRestored(file, os::exceptionText(error));
        }
        source.close();
        return done;
    } catch (const std::exception& error) {
        notRestored(file, os::exceptionText(error));
        source.close();
        return false;
    }

    widgets::BusyCursor busy;
    status(QStringLiteral("Appending ") + file, {});
    try {
        mergeAside(entry, source.engineTable(), destination.engineTable());
        source.close();
        step();
    } catch (const std::exception& error) {
        // What was merged stays; the live table is checked against its reference.
        notRestored(file, os::exceptionText(error));
        abandonMerge(entry);
        return false;
    }
    destination.close();
    step();
    return true;
}

void SmartRestore::mergeAside(const RestoreTableEntry& entry, dbf::Table& source, dbf::Table& destination)
{
    // Reading both tables, writing the merged records and putting them on the disk all wait for the
    // disk: they run on a thread of their own, which touches nothing but these two tables, while the
    // window shows how far the merge is.
    const std::int64_t organization = state_.OrganizationId;
    const double stamp = data::CurrentUpdateStamp(state_.NoDaylightSaving);
    // The window shows how far the merge is: the first record, now and then, the end.
    std::pair<std::int64_t, std::int64_t> shown{0, 0};
    os::runAside(
        [&](const os::AsideProgress& tell) {
            RestoredTableMerge merge(source, destination, entry.keyField);
            merge.run(organization, stamp, [&](int done, int count) { tell(done, count); });
            if (entry.singleRecord)
                KeepNewestRecord(destination);
            destination.flush();
            // On the disk before the restore goes on: a read that needs the table settled would
            // otherwise wait for the disk later.
            destination.writeToDisk({});
        },
        [&](std::int64_t done, std::int64_t count) {
            if (count == 0 || std::pair(done, count) == shown) {
                step();
                return;
            }
            shown = {done, count};
            state_.ShowStatusText(1, QStringLiteral("Record %1 of %2").arg(done).arg(count));
            step(done, count);
        });
}

QString SmartRestore::DamagedName(const QString& fileName, const QDateTime& when)
{
    return fileName + QStringLiteral(".damaged-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

bool SmartRestore::keepDamagedFiles(const QString& file)
{
    const QString table = dbf::resolveTablePath(data::DataFolderOf(state_, data_), file);
    if (!QFileInfo::exists(table))
        return true; // missing, nothing to keep
    QStringList files{table};
    for (const QString& ext : {dbf::memoExtension, dbf::tagExtension, dbf::legacyIndexExtension}) {
        const QString companion = dbf::companionPath(table, ext);
        if (QFileInfo::exists(companion))
            files << companion;
    }
    const QDateTime now = os::currentDateTime();
    QStringList kept;
    for (const QString& path : files) {
        const QString copy = QFileInfo(path).dir().filePath(DamagedName(QFileInfo(path).fileName(), now));
        QFile::remove(copy);
        const QString reason = copyFoundFile(path, copy);
        if (!reason.isEmpty()) {
            QFile::remove(copy);
            for (const QString& made : kept)
                QFile::remove(QFileInfo(table).dir().filePath(made));
            notRestored(file, QStringLiteral("its damaged files could not be kept (%1)").arg(reason));
            return false;
        }
        kept << QFileInfo(copy).fileName();
    }
    keptFiles_ << kept;
    return true;
}

bool SmartRestore::ReloadTableFromBackup(const QString& file)
{
    status(QStringLiteral("Loading "), file);
    data_.SourceTable.close();
    data_.DestinationTable.close();
    data_.DestinationTable.setTableName(file);
    const data::OwnOpensReleased ownOpens(data_.DestinationTable);
    if (!keepDamagedFiles(file))
        return false;
    try {
        // The live files are replaced in one step once the copy is complete; until then they stay.
        dbf::copyTable(extractionFolder_, file, data::DataFolderOf(state_, data_), file);
        return true;
    } catch (const dbf::DbfError& error) {
        if (error.code() == dbf::ErrorCode::TableBusy)
            inUse_ << file;
        else
            notRestored(file, os::exceptionText(error));
    }
    return false;
}

} // namespace costrel::exchange
