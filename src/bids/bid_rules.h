#pragma once

// The rules of bids and their links that need no window: a new bid's fields and number, the removal
// of a bid with its links and sum rows, adding and removing estimates and other items, and the
// per-bid quantity of an other item.
#include "bids/bid_number.h"
#include "data/record_ids.h"
#include "data/update_stamp.h"

#include <QDate>
#include <QString>

#include <functional>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::bids {

using data::RecordId;
using data::UpdateStamp;
using dataset::TableComponent;

// The width of DESC in bid.dbf.
inline constexpr int BidDescriptionWidth = 80;

// "Riverside Roofing Bid 3": the customer's name without surrounding blanks, " Bid " and the count,
// cut to the width of DESC.
QString NewBidDescription(const QString& customerName, int runningNumber);

// How new bids are numbered (BIDNOTYPE of params.dbf).
enum class BidNumbering { Sequential = 1, Random = 2, UserSelect = 3 };

struct NewBidNumbers {
    BidNumber number = 0;      // BIDNO
    BidNumber consecutive = 0; // BIDCN: the last number given plus one, whatever the numbering
};
// Sequential numbering takes the consecutive number; random and user select take the bid's id.
NewBidNumbers NumbersForNewBid(int numbering, BidNumber lastGiven, RecordId bidId);

struct NewBid {
    RecordId cid = 0;
    RecordId bidId = 0;
    QString customerName; // as stored
    int runningNumber = 1;
    QDate today;
    int numbering = 1;       // BIDNOTYPE
    BidNumber lastGiven = 0; // the option BIDNO
    UpdateStamp stamp = 0;   // UPDATE and ADATE
    RecordId organisation = 0;
};

// Fills the new row of the bid view (already in insert state) in the order the program always did:
// flags and customer, ids and stamps, numbers, description and dates, the template's texts (none
// when templates has no current record), zero taxes. Does not post. Returns the number given.
BidNumber FillNewBid(TableComponent& bids, const NewBid& bid, TableComponent* templates);

// The tables a bid's removal writes besides the bid.
struct BidRows {
    TableComponent* otherLinks = nullptr;    // iother.DBF
    TableComponent* estimateLinks = nullptr; // iproj.DBF
    // matssum, hourssum and locssum, in that order; missing ones are skipped.
    TableComponent* sums[3] = {nullptr, nullptr, nullptr};
};

struct RemovedBidRows {
    int otherLinks = 0;
    int estimateLinks = 0;
    int sumRows = 0;
};

// Soft-deletes the current bid of the view with every live link and sum row of it, each with a
// stamp of its own. A link view that follows the bid as a detail view is walked over its own rows
// only; other views over their whole file. Estimates and other items are not touched.
RemovedBidRows RemoveBid(TableComponent& bids, const BidRows& rows,
                         const std::function<UpdateStamp()>& stamp);

enum class LinkResult {
    Added,
    AlreadyInBid,
    Removed,
    NotLinked, // nothing to remove
};

// Links an estimate to a bid unless the bid already has a live link to it. links is the bid's link
// view (iproj.dbf), ids a view of the whole file for the new IPID.
struct NewLink {
    RecordId bidId = 0;
    RecordId itemId = 0; // PID or OTHERID
    RecordId linkId = 0; // IPID or IOTHERID; drawn by the caller when the link is to be added
    UpdateStamp stamp = 0;
    RecordId organisation = 0;
    double quantity = 0; // other items only: the item's default quantity
};
// newId is asked only when the link is really added.
LinkResult AddEstimateToBid(TableComponent& links, NewLink link, const std::function<RecordId()>& newId);
LinkResult AddOtherItemToBid(TableComponent& links, NewLink link, const std::function<RecordId()>& newId);
// Soft-deletes the bid's live link to the estimate or other item.
LinkResult RemoveEstimateFromBid(TableComponent& links, RecordId bidId, RecordId pid, UpdateStamp stamp);
LinkResult RemoveOtherItemFromBid(TableComponent& links, RecordId bidId, RecordId otherId, UpdateStamp stamp);

// Stores an other item's quantity in the bid's live link to it, when the link holds another value
// (compared as stored). Without a live link nothing is written.
// Returns whether the link was written.
bool StoreBidQuantity(TableComponent& allLinks, RecordId bidId, RecordId otherId, double quantity,
                      UpdateStamp stamp);

} // namespace costrel::bids
