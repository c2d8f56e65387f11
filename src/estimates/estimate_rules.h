#pragma once

// The rules of the Estimate tab that need no window: a new estimate's fields, the estimator
// re-assignment, the removal of an estimate with its rows and notes, the item delete and the
// estimators list.
#include "data/record_ids.h"
#include "data/update_stamp.h"

#include <QDate>
#include <QString>

#include <functional>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::estimates {

class EstimateItemIndex;

using data::RecordId;
using data::UpdateStamp;

// The width of DESC in projects.dbf.
inline constexpr int EstimateDescriptionWidth = 60;

// A date as the "Date" column shows it: "Mar 05, 2024", English month names whatever the locale.
QString EstimateDateText(const QDate& date);
// The description of a new estimate: the customer's name without surrounding blanks, a blank and
// the running number, cut to the width of DESC.
QString NewEstimateDescription(const QString& customerName, int runningNumber);

// The title of the Estimate tab's item panel for an estimate's description.
inline QString EstimateItemsTitle(const QString& description)
{
    return QStringLiteral("Estimate items for ") + description;
}

struct NewEstimate {
    RecordId cid = 0;
    RecordId pid = 0;
    QString customerName; // as stored
    int runningNumber = 1;
    QString estimator; // as stored; empty when there is no estimator
    QDate today;
    UpdateStamp stamp = 0; // UPDATE
    UpdateStamp dated = 0; // ADATE, a stamp of its own
    RecordId organisation = 0;
};
// Appends the estimate to the view and posts it.
void AppendEstimate(dataset::TableComponent& estimates, const NewEstimate& estimate);

// A new estimator on the current estimate: UPDATE and ADATE get the one stamp, SDATE today's
// date; DATE stays the day of creation. Posts, unless the record was being edited already.
void ReassignEstimator(dataset::TableComponent& estimates, UpdateStamp stamp, const QDate& today);

// What a removal wrote.
struct RemovedRows {
    int items = 0; // rows of estimate.dbf
    int notes = 0; // section and location notes
};

// The tables a removal writes besides the estimate itself.
struct EstimateParts {
    EstimateItemIndex* items = nullptr; // the rows of estimate.dbf by estimate
    dataset::TableComponent* sectionNotes = nullptr;
    dataset::TableComponent* locationNotes = nullptr;
};

// Soft-deletes the current estimate of the view with every row of it in estimate.dbf (assembly
// members and rows already deleted included, all with the stamp) and every one of its section and
// location notes (each with a stamp of its own). Walks only the estimate's own rows.
RemovedRows RemoveEstimate(dataset::TableComponent& estimates, const EstimateParts& parts, UpdateStamp stamp,
                           const std::function<UpdateStamp()>& noteStamp);
// The same for the rows and notes of an estimate whose record is already gone or removed.
RemovedRows RemoveEstimateRows(RecordId pid, const EstimateParts& parts, UpdateStamp stamp,
                               const std::function<UpdateStamp()>& noteStamp);

// The item delete on the current row of the item view: a free item (S4 and S5) is soft-deleted on
// its own; an assembly header (ASSYID not 0) takes every row of its estimate with that ASSYID
// (members and other copies of the assembly); any other row is left. Returns the rows written.
int DeleteEstimateItem(dataset::TableComponent& items, EstimateItemIndex& index, UpdateStamp stamp);

// A new estimator with an empty name, appended to the view and posted.
void AppendEstimator(dataset::TableComponent& estimators, RecordId pid, UpdateStamp stamp,
                     RecordId organisation);

} // namespace costrel::estimates
