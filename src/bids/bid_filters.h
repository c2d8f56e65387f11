#pragma once

// The filters that restrict the estimate view and the other-item view to the current bid's links.
#include "data/record_ids.h"

#include <QString>

#include <vector>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::bids {

using data::RecordId;

// The ids of the live links in a bid's link view, in the view's order: PID of iproj.dbf or OTHERID
// of iother.DBF.
std::vector<RecordId> LinkedIds(dataset::TableComponent& links, const QString& itemField);

// "((PID = 120) OR (PID = 345)) AND (NOT DELETEDX)"; "(PID = 9999999999) AND (NOT DELETEDX)" for a
// bid without live estimate links.
QString BidEstimatesFilterText(dataset::TableComponent& estimateLinks);
// The same over the other-item links, on OTHERID.
QString OtherItemsToBidFilterText(dataset::TableComponent& otherLinks);

} // namespace costrel::bids
