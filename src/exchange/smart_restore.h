#pragma once

#include "exchange/restore_extraction.h"
#include "exchange/restore_table_list.h"
#include "platform/widgets/long_work.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace costrel::dbf {
class Table;
}

namespace costrel::widgets {
class BusyCursor;
}

namespace costrel::data {
struct MainState;
class TEstimateData;
} // namespace costrel::data

namespace costrel::exchange {

// What a restore needs of the main window, the setup and the views. Empty hooks do nothing.
struct RestoreHooks {
    // The full path of the file selected in the backup browser; empty when none is.
    std::function<QString()> SelectedFile;
    // Sets IsAdministrator, advising a user who is not one; the default is the Windows Advisory
    // with the restore's own test.
    std::function<void(const QString& advice)> CheckAdministrator;
    std::function<void()> CloseAllTables, OpenAndValidateDatabase;
    // After the merge, in this order.
    std::function<void()> SetDefaultNamesClick, PackAndReindexAll, LoadCostBasisNames, ApplyEstimateFields,
        FitGridColumns, ShowFirstRecords, RefreshCatalog, RefreshBidView, ShowDriveSpace, ResetSortChoices;
    // Once the tables are open again, restored or not, before the boxes that end the restore.
    std::function<void()> TablesReopened;
    // Called between two units of the extraction and the merges (records of a table when known, total 0
    // otherwise), so that the window keeps painting; a restore runs to its end whatever it returns.
    widgets::WorkProgress Progress;
};

// Smart restore: a backup archive merged into the live tables record by record, newer records
// winning (RestoredTableMerge). Each restore extracts into a fresh folder inside the restore folder
// (RestoreExtraction), so a table left there by an earlier restore is never merged, and extracts only
// the files of the tables it restores: nothing else an archive holds is ever written. Once the tables
// are merged the folder is removed in the background.
class SmartRestore {
public:
    SmartRestore(data::MainState& state, data::TEstimateData& data, RestoreHooks hooks);

    // "Smart restore": the questions, the extraction, the merge of every table of RestoreTableList
    // and the steps after it; a successful restore asks for a restart and closes the main window.
    void RestoreClick();

    // What became of an extraction: done, the archive refused (unreadable, damaged, unsafe), or its
    // files not written in the restore folder (no space, no right) though the archive may be sound.
    enum class Extraction { Done, ArchiveRefused, NotWritten };
    // Extracts the archive into a fresh folder, held until DropExtraction() or the end of the restore;
    // the reason of a failure in *reason when given.
    Extraction ExtractArchive(const QString& archivePath, QString* reason = nullptr);
    // Lets go of the extraction, which is removed in the background.
    void DropExtraction();
    // The folder of the last extraction.
    QString extractionFolder() const { return extractionFolder_; }
    void setExtractionFolder(const QString& folder);

    // Merges one restored table into the live one (every table closed beforehand and afterwards).
    // Returns whether the table was restored; a failure is noted for the report.
    bool MergeRestoredTable(const RestoreTableEntry& entry);
    // Replaces a missing or damaged live table by its restored copy; the files of a damaged one are
    // kept beside it as "<file>.damaged-<yyyymmdd-hhmmss>". Returns whether it was replaced.
    bool ReloadTableFromBackup(const QString& file);
    // The name a damaged file is kept under.
    static QString DamagedName(const QString& fileName, const QDateTime& when);

    static const QString RestartAdvice;
    // The prefix of the folders each restore extracts into.
    static const QString ExtractionPrefix;

private:
    void status(const QString& panel0, const QString& panel1);
    // Reports progress to the caller (Progress); total 0 when unknown.
    void step(qint64 done = 0, qint64 total = 0) const;
    void notRestored(const QString& file, const QString& reason);
    // Keeps a copy of each file of a damaged live table beside it before the table is replaced.
    bool keepDamagedFiles(const QString& file);
    // The boxes that say which tables were not restored and which damaged files were kept.
    void reportOutcome();
    void checkLiveTable(const RestoreTableEntry& entry);
    // Closes both merge tables and checks the live one against its reference.
    void abandonMerge(const RestoreTableEntry& entry);
    void mergeAside(const RestoreTableEntry& entry, dbf::Table& source, dbf::Table& destination);
    void mergeAll();
    // The restore of a .zip archive, once the user has confirmed it.
    void restoreArchive(const QString& path);
    // Tells why the archive was not extracted, the busy cursor gone first; false when it was.
    bool extractionFailed(const QString& path, std::optional<widgets::BusyCursor>& busy);
    // The merge of every table, with every table closed, and the reopen and the steps after it.
    void mergeAndReopen();
    // Whether the extraction holds a table of RestoreTableList.
    bool holdsRestoredTable() const;

    data::MainState& state_;
    data::TEstimateData& data_;
    RestoreHooks hooks_;
    QString extractionFolder_;
    std::unique_ptr<RestoreExtraction> extraction_;
    int restored_ = 0;
    QStringList inUse_, failures_, keptFiles_;
    QStringList failedFiles_; // the files of failures_, for the status bar
};

} // namespace costrel::exchange
