#pragma once

// The rules of the Customers tab that need no window: the filter texts of the lists that follow
// the current customer, the counts, the find by words, the delete test, the alternate address
// copy, the mark-all walks and the fields of a new customer.
#include "data/record_ids.h"
#include "data/update_stamp.h"

#include <QString>

#include <optional>
#include <vector>

#include <functional>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::estimates {

using data::RecordId;
using data::UpdateStamp;

// The customer list's filters: every live customer, or the live active ones.
inline constexpr QLatin1String AllCustomersFilter{"NOT DELETEDX"};
inline constexpr QLatin1String ActiveCustomersFilter{"(NOT S1) AND (NOT DELETEDX)"};
// The filter "Restrict to active customers" gives the list, ticked or not.
inline QString CustomerListFilter(bool activeOnly)
{
    return activeOnly ? QString(ActiveCustomersFilter) : QString(AllCustomersFilter);
}

// The bid list of a customer: "(CID = 7) AND (NOT DELETEDX)", with "(S3) AND " before the
// NOT DELETEDX term for approved bids only.
QString CustomerBidFilter(RecordId cid, bool approvedOnly);
// The estimate list of a customer: "(NOT DELETEDX) AND (CID = 7)".
QString CustomerEstimateFilter(RecordId cid);
// The records of a customer's rows in a view's file (estimates or bids, by their CID), found through the
// file's CID tag: every record that filter can pass, without a pass over the whole file. nullopt when
// the file has no CID tag.
std::optional<std::vector<int>> CustomerRecords(dataset::TableComponent& view, RecordId cid);

struct CustomerCounts {
    int total = 0;  // live customers
    int active = 0; // live customers not marked inactive
};
// Walks every record of an unfiltered customer view; while reads go aside (dataset::RowReadsAside), a
// view of a large file is counted by another open of it on a thread of its own instead.
CustomerCounts CountCustomerRecords(dataset::TableComponent& customers);

struct CustomerFind {
    int count = 0;  // live customers whose NAME holds every word of the phrase
    QString filter; // the list filter that shows exactly them; empty when count is 0
};
// Finds customers by the words of a phrase in their names over an unfiltered view. A phrase of
// fewer than two characters finds nothing. Soft-deleted customers are skipped, so the count is
// what the list then shows.
CustomerFind FindCustomersByName(dataset::TableComponent& customers, const QString& phrase);

// Whether the customer still has an estimate that is not soft-deleted (bids do not count), over an
// unfiltered estimate view.
bool HasLiveEstimates(dataset::TableComponent& estimates, RecordId cid);

// The nine address fields of the main address and the alternate field each is copied into.
struct FieldPair {
    const char* from;
    const char* to;
};
extern const FieldPair AlternateAddressPairs[9];
// Copies the current customer's main address into the alternate fields, each without surrounding
// blanks, and stamps the record; CONTACT1 and USEALT are left alone. Posts.
void CopyAddressToAlternate(dataset::TableComponent& customers, UpdateStamp stamp);

// Marks every record of an unfiltered view (soft-deleted ones too) active or inactive, each with a
// stamp of its own. Returns how many were written.
int MarkAllCustomers(dataset::TableComponent& customers, bool inactive,
                     const std::function<UpdateStamp()>& stamp);

// The name a new customer is given until the user types one.
inline const QString NewCustomerName = QStringLiteral("New customer");

// The fields of a new customer in the row the view has open; the caller posts.
void FillNewCustomer(dataset::TableComponent& customers, RecordId cid, UpdateStamp stamp,
                     RecordId organisation);

// Soft-deletes the current record of a view: DELETEDX true and the stamp. Posts.
void SoftDeleteCurrent(dataset::TableComponent& table, UpdateStamp stamp);

} // namespace costrel::estimates
