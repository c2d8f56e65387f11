#include "sync/sync_engine.h"

#include "data/pack_reindex.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "platform/http/url_text.h"
#include "platform/os/exception_text.h"
#include "platform/widgets/message_box.h"
#include "sync/received_record_check.h"
#include "sync/sync_record_coder.h"
#include "sync/sync_reply.h"

#include <QElapsedTimer>
#include <QHash>
#include <QThread>

#include <jansson.h>

#include <algorithm>
#include <cmath>

namespace costrel::sync {

namespace {

void showBox(const QString& text, const QString& caption)
{
    widgets::showMessage(text, caption, widgets::MessageIcon::Error);
}

struct PendingMark {
    int recno;
    double update;
};

} // namespace

std::vector<int> RecordsOf(dataset::TableComponent& table, const std::function<void(qint64, qint64)>& pause)
{
    if (!table.showsWholeFile())
        return table.visibleRecords();
    dbf::Table& file = table.engineTable();
    std::vector<int> records;
    const int count = file.recordCount();
    records.reserve(static_cast<size_t>(count));
    for (int recno = 1; recno <= count; ++recno) {
        if (pause)
            pause(recno, count);
        if (!file.isDeleted(recno))
            records.push_back(recno);
    }
    return records;
}

QString TraceFileName(dataset::TableComponent& table)
{
    return table.engineStructure().fileName().toUpper();
}

SyncEngine::SyncEngine()
{
    // A table's reply goes to ReplyText as it arrives (a temporary file once it is large); the
    // login's short answer stays in the result.
    Transport = [this](const QString& url, const QByteArray* body) {
        http::HttpReceiver receiver;
        receiver.progress = [this](qint64 done, qint64 total) { return keepGoing(done, total); };
        if (!body)
            return Http.get(url, receiver);
        receiver.sink = [this](const char* data, qsizetype size) { return ReplyText.append(data, size); };
        return Http.postForm(url, *body, receiver);
    };
    WaitBeforeRetry = [this](int milliseconds) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < milliseconds) {
            if (!keepGoing())
                return false;
            const qint64 left = milliseconds - waited.elapsed();
            QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(left, 1, 20)));
        }
        return keepGoing();
    };
}

void SyncEngine::resetRun()
{
    InsertedCount = UpdatedCount = DeletedCount = 0;
    Memo.clear();
    Cancelled = false;
}

bool SyncEngine::keepGoing(qint64 done, qint64 total)
{
    if (!Hooks.Wait || Hooks.Wait(done, total))
        return true;
    if (!Cancelled) {
        Cancelled = true;
        status(0, QStringLiteral("Cancelling\u2026"));
    }
    return false;
}

void SyncEngine::pause(qint64 done, qint64 total)
{
    // Asked often: the wait itself returns to the event loop only once its slice of time is spent,
    // so a block of records that write to a slow disk cannot hold the window long.
    if (done % 8 == 0)
        keepGoing(done, total);
}

void SyncEngine::breathe(qint64 done, qint64 total)
{
    keepGoing(done, total);
}

bool SyncEngine::showCancelled() const
{
    // The bar showed how far the run had come; a stopped run has no progress to show.
    if (Hooks.Progress)
        Hooks.Progress(0);
    status(0, QStringLiteral("Cancelled"));
    status(1, QStringLiteral("Sync cancelled"));
    return false;
}

void SyncEngine::trace(const QString& line)
{
    if (!TraceEnabled)
        return;
    Memo.append(line);
    if (Hooks.TraceLine)
        Hooks.TraceLine(line);
}

void SyncEngine::status(int panel, const QString& text) const
{
    if (Hooks.Status)
        Hooks.Status(panel, text);
}

bool SyncEngine::failTable(const QString& panel0, const QString& name)
{
    if (Cancelled)
        return showCancelled();
    status(0, panel0);
    status(1, name.toUpper() + QStringLiteral(" sync failure"));
    return false;
}

bool SyncEngine::SyncOneTable(const QString& name, dataset::TableComponent& table)
{
    dbf::Table& file = table.engineTable();
    const int creationField = file.field("CREATION");
    const int updateField = file.field("UPDATE");
    SyncRecordEncoder encoder(file, Lists);
    if (!encoder.untravelledFields().isEmpty())
        showBox(QStringLiteral("Undefined data type in process_record"), QStringLiteral("Programming error"));

    // Records count as sent only once the request that carried them went through: a batch that
    // fails stays unsent and goes out with the next run.
    std::vector<PendingMark> batch;
    auto markSent = [&] {
        for (const PendingMark& mark : batch) {
            file.read(mark.recno);
            if (file.number(updateField) == mark.update) {
                file.setNumber(creationField, mark.update);
                file.write();
            }
        }
        batch.clear();
    };

    int total = 0;
    bool lastOk = true;
    RequestBody = "json=[";
    QString error;
    const std::vector<int> records = RecordsOf(table, [this](qint64 done, qint64 all) { pause(done, all); });
    qint64 scanned = 0;
    for (int recno : records) {
        // Most records of a large table are unchanged: the scan over them paints as it goes.
        pause(++scanned, static_cast<qint64>(records.size()));
        file.read(recno);
        const double update = file.number(updateField);
        if (file.number(creationField) >= update)
            continue;
        if (!batch.empty())
            RequestBody.append(',');
        if (!encoder.encode(file, RequestBody, error)) {
            showBox(error, QStringLiteral("Pack error"));
            table.refresh();
            return failTable(QStringLiteral("Failed on Sync process_record"), name);
        }
        batch.push_back({recno, update});
        if (static_cast<int>(batch.size()) == BatchSize) {
            RequestBody.append(']');
            total += BatchSize;
            if (!DoSync(name, false, BatchSize, total)) {
                table.refresh();
                return failTable(QStringLiteral("Failed on DoSync"), name);
            }
            markSent();
            RequestBody = "json=[";
        }
    }
    // The last request always asks for the server's records, also after a full last batch.
    {
        const int count = static_cast<int>(batch.size());
        RequestBody.append(']');
        total += count;
        lastOk = DoSync(name, true, count, total);
    }
    table.refresh();
    if (!lastOk)
        return failTable(QStringLiteral("Failed on Sync ") + name + QStringLiteral(" table"), name);

    // The last batch counts as sent only with a reply that says the server took it: after an error
    // page or a cut reply it goes out again with the next run.
    if (ReplyText.size() <= 4) {
        markSent();
        status(1, QStringLiteral("Synced ") + name + QStringLiteral(" table"));
        return true;
    }
    const QString phpFailure = QStringLiteral("PHP failure on syncing: ") + name + QStringLiteral(" table");
    if (!ReplyText.startsWith('[')) {
        failTable(phpFailure, name);
        trace(QStringLiteral("Sync error: ") + name.toUpper() + QStringLiteral(", return data= ") +
              QString::fromUtf8(ReplyText.text()));
        return false;
    }
    if (!ReplyText.endsWith(']'))
        return failTable(phpFailure, name);

    const bool applied = ApplyReceivedTable ? ApplyReceivedTable(ReplyText, name) : false;
    if (!applied)
        return failTable(QStringLiteral("Decode Failure on syncing: ") + name + QStringLiteral(" table"),
                         name);
    breathe();
    table.refresh();
    markSent();
    breathe();
    PurgeDeletedRecords(table);
    status(1, QStringLiteral("Synced: ") + name + QStringLiteral(" table"));
    trace(QStringLiteral("  Complete sync: ") + name.toUpper());
    return true;
}

bool SyncEngine::DoSync(const QString& name, bool allowOutput, int recordsOut, int total)
{
    const QString allow = allowOutput ? QStringLiteral("yes") : QStringLiteral("no");
    trace(QStringLiteral("Start sync: ") + name.toUpper() + QStringLiteral(", records out=") +
          QString::number(recordsOut) + QStringLiteral(", allow return=") + allow +
          QStringLiteral(" Total=") + QString::number(total));
    const QString url = http::WithTrailingSlash(ServerAddress) + QStringLiteral("SyncTable.php?id=") +
                        QString::fromLatin1(http::PercentEncode(QString::number(OrganizationId))) +
                        QStringLiteral("&tablename=") + QString::fromLatin1(http::PercentEncode(name)) +
                        QStringLiteral("&allowoutput=") + allow;
    http::HttpResult result;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ReplyText.clear();
        result = Transport(url, &RequestBody);
        if (!result.ok && !ReplyText.writeError().isEmpty())
            result.error = ReplyText.writeError(); // where and why, not the transfer's own words
        if (result.cancelled) {
            Cancelled = true;
            trace(QStringLiteral("Sync cancelled: ") + name.toUpper());
            ReplyText.clear();
            return false;
        }
        if (result.ok) {
            if (ReplyText.size() == 0)
                ReplyText = SyncReply(result.body);
            if (attempt > 1)
                status(0, QString()); // the reason of the failed attempt no longer holds
            return true;
        }
        // The reason stands in panel 0 while the request is tried again and beside the box that
        // ends the attempts; the table's failure text replaces it afterwards.
        status(0, result.error);
        trace(QStringLiteral(" Retry=") + QString::number(attempt));
        if (attempt < 3 && !WaitBeforeRetry(RetryWaits[attempt - 1])) {
            trace(QStringLiteral("Sync cancelled: ") + name.toUpper());
            ReplyText.clear();
            return false;
        }
    }
    showBox(QStringLiteral("Database sync failed on request, retry=3"), QStringLiteral("Advisory"));
    trace(QStringLiteral("Sync error: ") + name.toUpper() + QStringLiteral(", records in from request= ") +
          QString::number(qMax<qint64>(result.body.size(), ReplyText.size())) +
          (result.error.isEmpty() ? QString() : QStringLiteral(" (") + result.error + QLatin1Char(')')));
    ReplyText.clear();
    return false;
}

bool SyncEngine::ReplyIsMergeable(dataset::TableComponent& table, const ReplyRecords& records)
{
    const QString fileName = TraceFileName(table);
    if (records.stopped())
        return false;
    if (records.refusedRecord() > 0) {
        const QString name = table.engineStructure().fileName();
        trace(QStringLiteral("  ") + fileName +
              QStringLiteral(", record %1 refused: ").arg(records.refusedRecord()) + records.error());
        showBox(
            QStringLiteral("Record %1 the server sent for %2 cannot be merged: %3.\n\nNothing of the reply "
                           "was merged; the table's changes are sent again at the next sync.")
                .arg(records.refusedRecord())
                .arg(name, records.error()),
            QStringLiteral("Decode error"));
        return false;
    }
    trace(QStringLiteral("  ") + fileName + QStringLiteral(", received ") + QString::number(records.count()) +
          QStringLiteral(" records"));
    if (!records.error().isEmpty()) {
        showBox(records.error(), QStringLiteral("JSON decode error"));
        return false;
    }
    return true;
}

QHash<std::int64_t, int> SyncEngine::RecordsById(dbf::Table& file, int keyColumn)
{
    QHash<std::int64_t, int> byId;
    const int count = file.recordCount();
    byId.reserve(count);
    for (int recno = 1; recno <= count; ++recno) {
        pause(recno, count);
        if (file.isDeleted(recno))
            continue;
        file.read(recno);
        byId.insert(file.integer(keyColumn), recno);
    }
    return byId;
}

namespace {

// Merges received records into a table's file one by one, finding the local record by its id.
class ReceivedRecordMerger {
public:
    enum class Outcome { Kept, Added, Updated, DeletionTaken };

    ReceivedRecordMerger(dbf::Table& file, const QString& keyField, QHash<std::int64_t, int> byId,
                         const SyncFieldLists& lists)
        : file_(file), keyColumn_(file.field(keyField.toStdString())), updateField_(file.field("UPDATE")),
          creationField_(file.field("CREATION")), deletedField_(file.field("DELETEDX")),
          byId_(std::move(byId)), decoder_(file, lists)
    {
    }

    // Stores the record unless the local one is as new, or it deletes a record this table never had;
    // the record number written is added to `changed`.
    Outcome merge(json_t* object, std::vector<int>& changed)
    {
        const Header header = headerOf(object);
        const auto found = byId_.constFind(header.id);
        if (found != byId_.cend()) {
            file_.read(*found);
            if (!IsNewerStamp(header.stamp, file_.number(updateField_)))
                return Outcome::Kept;
        } else {
            if (header.deleted)
                return Outcome::Kept;
            file_.clearBuffer();
            file_.setBoolean(deletedField_, false);
        }
        decoder_.store(object, file_);
        file_.setNumber(keyColumn_, static_cast<double>(header.id));
        file_.setNumber(updateField_, header.stamp);
        file_.setNumber(creationField_, header.stamp);
        if (found == byId_.cend()) {
            const int recno = file_.append();
            byId_.insert(header.id, recno);
            changed.push_back(recno);
            return Outcome::Added;
        }
        file_.write();
        changed.push_back(*found);
        return header.deleted ? Outcome::DeletionTaken : Outcome::Updated;
    }

private:
    struct Header {
        std::int64_t id = 0;
        double stamp = 0;
        bool deleted = false;
    };
    static Header headerOf(json_t* object)
    {
        Header header;
        const char* key;
        json_t* value;
        json_object_foreach(object, key, value)
        {
            if (qstricmp(key, "idv") == 0)
                header.id = ReceivedWholeNumber(value);
            else if (qstricmp(key, "update") == 0)
                header.stamp = ReceivedRealNumber(value);
            else if (qstricmp(key, "deletedx") == 0)
                header.deleted = ReceivedWholeNumber(value) != 0;
        }
        return header;
    }

    dbf::Table& file_;
    const int keyColumn_, updateField_, creationField_, deletedField_;
    QHash<std::int64_t, int> byId_;
    SyncRecordDecoder decoder_;
};

} // namespace

MergeResult SyncEngine::DecodeReceivedRecords(dataset::TableComponent& table, const SyncReply& reply,
                                              const QString& keyField)
{
    MergeResult result;
    const QString fileName = TraceFileName(table);
    // The check reads the whole reply before anything is merged; it may still be cancelled.
    // A record the table cannot place (no usable id or stamp, an object where a value belongs) refuses
    // the reply whole: merged in part, the rest would be lost with the batch counted as sent.
    // So is one with a value that does not fit its field, found here rather than at its merge.
    dbf::Table& file = table.engineTable();
    const SyncRecordDecoder fits(file, Lists);
    ReplyRecords records(
        reply, [this](qint64 done, qint64 total) { return keepGoing(done, total); },
        [&fits](json_t* record) {
            const QString fault = ReceivedRecordFault(record);
            return fault.isEmpty() ? fits.fault(record) : fault;
        });
    if (!ReplyIsMergeable(table, records))
        return result;

    file.refresh();
    // Every record of the file by its id, soft-deleted ones too: a received record must find the
    // local one whatever view the component has.
    ReceivedRecordMerger merger(file, keyField, RecordsById(file, file.field(keyField.toStdString())), Lists);
    qint64 merged = 0;
    try {
        while (const JsonRecord record = records.next()) {
            pause(++merged, records.count());
            switch (merger.merge(record.get(), result.changedRecords)) {
            case ReceivedRecordMerger::Outcome::Added:
                ++InsertedCount;
                ++result.added;
                break;
            case ReceivedRecordMerger::Outcome::Updated:
                ++UpdatedCount;
                ++result.updated;
                break;
            case ReceivedRecordMerger::Outcome::Kept:
            case ReceivedRecordMerger::Outcome::DeletionTaken:
                break;
            }
        }
    } catch (const UnmatchedReceivedField& e) {
        table.refresh();
        trace(QStringLiteral("  ") + fileName + QStringLiteral(", received key ") + e.key +
              QStringLiteral(" names no field of the table; the exchange ends at that record"));
        showBox(QStringLiteral("Programming error, non-matching received field"),
                QStringLiteral("Decode error"));
        return result;
    } catch (const std::exception& e) {
        table.refresh();
        showBox(os::exceptionText(e), QStringLiteral("Decode error"));
        return result;
    }
    breathe();
    table.refresh();
    trace(QStringLiteral("  ") + fileName + QStringLiteral(", ") + QString::number(result.added) +
          QStringLiteral(" records added."));
    trace(QStringLiteral("  ") + fileName + QStringLiteral(", ") + QString::number(result.updated) +
          QStringLiteral(" records updated."));
    result.ok = true;
    return result;
}

int SyncEngine::PurgeDeletedRecords(dataset::TableComponent& table)
{
    // The purge runs to its end; the window paints between its blocks of records.
    const int purged = data::PurgeDeletedRecords(table, [this](qint64 done, qint64 total) {
        breathe(done, total);
        return true;
    });
    breathe();
    table.refresh();
    DeletedCount += purged;
    trace(QStringLiteral("  ") + TraceFileName(table) + QStringLiteral(", ") + QString::number(purged) +
          QStringLiteral(" records deleted."));
    return purged;
}

} // namespace costrel::sync
