/*
 * Writes the Estimate tab's records, through the dataset views for appends and edits and straight
 * to the engine tables for bulk removals. Removals never erase rows: each is marked with DELETEDX
 * and an UPDATE stamp, record by record under a lock, and the view over a table written directly
 * is refreshed afterwards. The item index supplies the record numbers of one estimate's rows, so a
 * removal reads only those rather than the whole of estimate.dbf.
 */
#include "estimates/estimate_rules.h"

#include "estimates/customer_rules.h"
#include "estimates/estimate_item_index.h"
#include "estimates/item_edits.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

namespace costrel::estimates {

namespace {

const QString PID = QStringLiteral("PID");
const QString UPDATE = QStringLiteral("UPDATE");
const QString DELETEDX = QStringLiteral("DELETEDX");

// Writes DELETEDX and the stamp into one record of the file, under its lock.
void softDeleteRecord(dbf::Table& file, int recno, UpdateStamp stamp)
{
    // Both fields go into the one locked write, so a record is never left deleted without its
    // stamp.
    WriteRecordLocked(file, recno, [stamp](dbf::Table& record) {
        record.setBoolean("DELETEDX", true);
        record.setNumber("UPDATE", stamp);
    });
}

// Soft-deletes every note of the estimate in one notes table. The notes tables hold a few rows per
// estimate, so they are walked whole.
int removeNotes(dataset::TableComponent* notes, RecordId pid, const std::function<UpdateStamp()>& stamp)
{
    if (!notes || !notes->isOpen())
        return 0;
    dbf::Table& file = notes->engineTable();
    file.refresh();
    const int pidField = file.field("PID");
    int written = 0;
    // Records are numbered from 1; rows already deleted or of another estimate are skipped.
    for (int recno = 1; recno <= file.recordCount(); ++recno) {
        file.read(recno);
        if (file.isDeleted() || file.integer(pidField) != pid)
            continue;
        // Each note calls stamp() again, so every note gets a stamp of its own.
        softDeleteRecord(file, recno, stamp());
        ++written;
    }
    // The view is refreshed only when a note was written.
    if (written > 0)
        notes->refresh();
    return written;
}

} // namespace

QString EstimateDateText(const QDate& date)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!date.isValid())
        return {};
    // The day is padded to two digits and the year to four: 1 December 987 gives "Dec 01, 0987".
    return QString::fromLatin1(months[date.month() - 1]) + QStringLiteral(" %1, %2")
                                                               .arg(date.day(), 2, 10, QLatin1Char('0'))
                                                               .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString NewEstimateDescription(const QString& customerName, int runningNumber)
{
    // The cut comes after the number is joined, so a long name can lose the number: a 58-character
    // name and number 12 make 61 characters, cut to 60, ending in "1".
    return (customerName.trimmed() + QLatin1Char(' ') + QString::number(runningNumber))
        .left(EstimateDescriptionWidth);
}

void AppendEstimate(dataset::TableComponent& estimates, const NewEstimate& e)
{
    estimates.append();
    estimates.setInteger(QStringLiteral("ORGID"), e.organisation);
    estimates.setNumber(UPDATE, e.stamp);
    estimates.setNumber(QStringLiteral("CREATION"), 0);
    estimates.setText(QStringLiteral("SDATE"), EstimateDateText(e.today));
    estimates.setNumber(QStringLiteral("ADATE"), e.dated);
    estimates.setDate(QStringLiteral("DATE"), e.today);
    estimates.setInteger(QStringLiteral("CID"), e.cid);
    estimates.setInteger(PID, e.pid);
    estimates.setText(QStringLiteral("ESTNAME"), e.estimator);
    estimates.setBoolean(DELETEDX, false);
    estimates.setBoolean(QStringLiteral("S1"), false);
    estimates.setText(QStringLiteral("DESC"), NewEstimateDescription(e.customerName, e.runningNumber));
    estimates.post();
}

void ReassignEstimator(dataset::TableComponent& estimates, UpdateStamp stamp, const QDate& today)
{
    // While the name is being typed the record is in edit already: the dates go with the name when
    // it is stored, or are dropped with it when the edit is cancelled.
    const bool typing = estimates.isEditing();
    if (!typing)
        estimates.edit();
    estimates.setNumber(UPDATE, stamp);
    estimates.setText(QStringLiteral("SDATE"), EstimateDateText(today));
    estimates.setNumber(QStringLiteral("ADATE"), stamp);
    // When the record was already in edit, posting or cancelling is left to the typing that opened
    // it.
    if (!typing)
        estimates.post();
}

RemovedRows RemoveEstimateRows(RecordId pid, const EstimateParts& parts, UpdateStamp stamp,
                               const std::function<UpdateStamp()>& noteStamp)
{
    RemovedRows removed;
    // A pid of 0 names no estimate, so nothing is written and both counts stay 0.
    if (pid == 0)
        return removed;
    // Items are written only when the index and its table are open; the notes are still removed
    // either way.
    if (parts.items && parts.items->walker() && parts.items->walker()->isOpen()) {
        dbf::Table& file = parts.items->walker()->engineTable();
        for (int recno : parts.items->recordsOf(pid)) {
            if (file.isDeleted(recno))
                continue;
            softDeleteRecord(file, recno, stamp);
            ++removed.items;
        }
        if (removed.items > 0)
            parts.items->walker()->refresh();
    }
    removed.notes =
        removeNotes(parts.sectionNotes, pid, noteStamp) + removeNotes(parts.locationNotes, pid, noteStamp);
    return removed;
}

RemovedRows RemoveEstimate(dataset::TableComponent& estimates, const EstimateParts& parts, UpdateStamp stamp,
                           const std::function<UpdateStamp()>& noteStamp)
{
    if (!estimates.isOpen() || estimates.isEmpty())
        return {};
    // The PID is read before the delete, since the view is refreshed right after it and the rows
    // are found by this value.
    const RecordId pid = estimates.integer(PID);
    SoftDeleteCurrent(estimates, stamp);
    estimates.refresh();
    return RemoveEstimateRows(pid, parts, stamp, noteStamp);
}

int DeleteEstimateItem(dataset::TableComponent& items, EstimateItemIndex& index, UpdateStamp stamp)
{
    if (!items.isOpen() || items.isEmpty() || items.currentRow() < 0)
        return 0;
    const RecordId pid = items.integer(PID);
    const RecordId assembly = items.integer(QStringLiteral("ASSYID"));
    // A free item is marked through the view alone; no assembly walk and no refresh of the index
    // follow.
    if (items.boolean(QStringLiteral("S4")) && items.boolean(QStringLiteral("S5"))) {
        SoftDeleteCurrent(items, stamp);
        return 1;
    }
    // A row with ASSYID 0 that is not a free item, or an unavailable index, writes nothing and
    // returns 0.
    if (assembly == 0 || !index.walker() || !index.walker()->isOpen())
        return 0;
    dbf::Table& file = index.walker()->engineTable();
    const int assemblyField = file.field("ASSYID");
    int written = 0;
    // Only this estimate's rows are read; the header itself shares the ASSYID and is marked with
    // its members.
    for (int recno : index.recordsOf(pid)) {
        file.read(recno);
        if (file.isDeleted() || file.integer(assemblyField) != assembly)
            continue;
        softDeleteRecord(file, recno, stamp);
        ++written;
    }
    // Unlike the notes, the index's table is refreshed even when no row matched.
    index.walker()->refresh();
    return written;
}

void AppendEstimator(dataset::TableComponent& estimators, RecordId pid, UpdateStamp stamp,
                     RecordId organisation)
{
    // ESTNAME is not set, so the new estimator starts with an empty name until one is typed.
    estimators.append();
    estimators.setBoolean(DELETEDX, false);
    estimators.setInteger(QStringLiteral("ORGID"), organisation);
    estimators.setNumber(UPDATE, stamp);
    estimators.setNumber(QStringLiteral("CREATION"), 0);
    estimators.setInteger(PID, pid);
    estimators.post();
}

} // namespace costrel::estimates
