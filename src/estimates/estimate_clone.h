#pragma once

// "Find and clone an estimate": a copy of one estimate with all its live rows, under another
// customer. Works on the files; the rows are found through the item index.
#include "data/record_ids.h"
#include "data/update_stamp.h"

#include <QDate>
#include <QString>

#include <functional>

namespace costrel::dbf {
class Table;
}

namespace costrel::estimates {

class EstimateItemIndex;

using data::RecordId;
using data::UpdateStamp;

// The description of a copy: "Dup of " and the source's description without surrounding blanks,
// cut to the width of DESC.
QString CloneDescription(const QString& sourceDescription);

struct CloneRequest {
    int sourceRecord = 0; // the source estimate's record in projects.dbf
    RecordId targetCid = 0;
    RecordId newPid = 0;
    std::function<RecordId()> newItemId; // an ESTID free in estimate.dbf
    UpdateStamp stamp = 0;
    RecordId organisation = 0;
    QDate today;
};

struct CloneResult {
    int estimateRecord = 0; // the new record of projects.dbf
    int items = 0;          // rows copied
};

// Appends the new estimate and a copy of every live row of the source, in stored order, each with
// a new ESTID. Single-item assemblies keep their structure (ASSYID, S4, S5 are copied).
CloneResult CloneEstimate(dbf::Table& projects, EstimateItemIndex& items, const CloneRequest& request);

} // namespace costrel::estimates
