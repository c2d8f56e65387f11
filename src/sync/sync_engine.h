#pragma once

// The sync engine (TSyncDb without its window): the exchange of one table with the sync server
// (changed records posted in batches of 100, the server's records merged newer-wins, soft-deleted
// records purged), the run's counts and its trace.

#include "platform/http/http_client.h"
#include "sync/sync_field_lists.h"
#include "sync/sync_reply.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace costrel::dataset {
class TableComponent;
}
namespace costrel::dbf {
class Table;
}

namespace costrel::sync {

// What a run shows while it works; empty hooks show nothing.
struct SyncHooks {
    std::function<void(int panel, const QString& text)> Status;
    std::function<void(int position)> Progress;
    // Each trace line as it is written (the trace window appends it to its memo).
    std::function<void(const QString& line)> TraceLine;
    // Called every few milliseconds while a request or a reply's check waits, and now and then
    // during a merge; false asks the run to stop (where stopping leaves every table whole).
    std::function<bool(qint64 done, qint64 total)> Wait;
};

// Where the engine's requests go; the default sends them with the engine's HTTP client. A null body
// makes a GET.
using SyncTransport = std::function<http::HttpResult(const QString& url, const QByteArray* body)>;

// The records one reply changed in a table, for the passes that convert them.
struct MergeResult {
    bool ok = false;
    int added = 0;
    int updated = 0;
    std::vector<int> changedRecords; // file record numbers inserted or updated, in reply order
};

class SyncEngine {
public:
    static constexpr int BatchSize = 100;

    SyncEngine();

    // The server's base address ("https://host/path/"); requests append "SyncTable.php?...".
    QString ServerAddress;
    std::int64_t OrganizationId = 0;
    http::HttpClient Http;
    SyncTransport Transport; // set by the constructor to use Http
    SyncHooks Hooks;

    SyncFieldLists Lists;
    QByteArray RequestBody;
    SyncReply ReplyText;
    int InsertedCount = 0;
    int UpdatedCount = 0;
    int DeletedCount = 0;
    bool TraceEnabled = false;
    // The user asked to stop: requests end at once, the table being merged is finished first.
    bool Cancelled = false;
    // Waits between two attempts of a failed request, in milliseconds: a server that restarts gets
    // time to come back.
    static constexpr int RetryWaits[] = {1000, 4000};
    // Spends a wait before a request is tried again, the window painting meanwhile; false when the
    // user cancelled. Set by the constructor to wait on the clock; tests note the waits instead.
    std::function<bool(int milliseconds)> WaitBeforeRetry;
    // The trace memo's lines of the current run.
    QStringList Memo;

    // The conversions' merge of a reply (ApplyReceivedTable); given the reply and the server table
    // name, true when every record was merged.
    std::function<bool(const SyncReply& reply, const QString& name)> ApplyReceivedTable;

    // Exchanges one table; false after a failure, with the status set.
    bool SyncOneTable(const QString& name, dataset::TableComponent& table);
    // One POST of RequestBody, tried at most three times; the reply in ReplyText.
    bool DoSync(const QString& name, bool allowOutput, int recordsOut, int total);
    // Merges a reply into a table by its key field, newer UPDATE winning by more than 0.001.
    MergeResult DecodeReceivedRecords(dataset::TableComponent& table, const SyncReply& reply,
                                      const QString& keyField);
    // Removes for good every record whose DELETEDX is set; counts them into DeletedCount.
    int PurgeDeletedRecords(dataset::TableComponent& table);

    // Lets the window paint now and then during a long pass that must run to its end; a Cancel
    // asked for meanwhile ends the run after the current table.
    void pause(qint64 done, qint64 total);
    // The same between two steps of a pass, or where the caller already counts in blocks.
    void breathe(qint64 done = 0, qint64 total = 0);
    // Asks the window whether to go on (Hooks.Wait). The first refusal marks the run cancelled and
    // shows "Cancelling…" at once, while the table in hand is finished.
    bool keepGoing(qint64 done = 0, qint64 total = 0);
    // Shows the run as cancelled; false, for the callers' returns.
    bool showCancelled() const;
    // Starts a run: counts to 0, memo cleared.
    void resetRun();
    void trace(const QString& line);
    void status(int panel, const QString& text) const;

private:
    bool failTable(const QString& panel0, const QString& name);
    // Whether a reply's records, read through, can be merged; tells why not when they cannot.
    bool ReplyIsMergeable(dataset::TableComponent& table, const ReplyRecords& records);
    // Every live record of the file by its id in keyColumn, the window painting meanwhile.
    QHash<std::int64_t, int> RecordsById(dbf::Table& file, int keyColumn);
};

// Whether stamp a is newer than stamp b: by more than 0.001, stamps being kept to the millisecond
// (so that two stamps one millisecond apart are not newer either way, whatever the rounding).
inline bool IsNewerStamp(double a, double b)
{
    return a - b > 0.001 + 1e-7;
}

// Every record the component shows, by file record number (a component without filter: every
// record of the file); the sync walks its components whole. `pause`, when given, hears the records
// looked at of the file's count, so that the window can paint during a large file.
std::vector<int> RecordsOf(dataset::TableComponent& table,
                           const std::function<void(qint64, qint64)>& pause = {});

// The table's file name in upper case, as the trace names it ("COMPANY.DBF").
QString TraceFileName(dataset::TableComponent& table);

} // namespace costrel::sync
