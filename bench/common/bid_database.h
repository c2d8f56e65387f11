#pragma once

// Bids over the large database (large_database.h): bids of a few hundred customers, their estimate
// and other-item links, the other items, and rows in the three bid summary tables, made the same
// way every time.
//
//   bench::generateLargeDatabase(folder);
//   bench::generateBids(folder);                // 2,000 bids, 20,000 estimate links, 500 other items

#include <QString>

namespace costrel::bench {

struct BidDatabaseSizes {
    int bids = 2'000;
    int estimateLinks = 20'000; // spread evenly over the bids
    int otherItems = 500;
    int otherLinks = 4'000; // spread evenly over the bids
    int sumRowsPerBid = 5;  // in each of matssum, hourssum and locssum
    int bidCustomers = 200; // bids belong to customers 1 to this, in turn
    double scale = 1.0;     // multiplies every count above but the sum rows per bid
};

// The id of bid number n (1-based) and of its customer.
inline constexpr int FirstBidId = 1'000'000;
inline int bidCustomer(int n, const BidDatabaseSizes& sizes = {})
{
    return 1 + (n - 1) % sizes.bidCustomers;
}

// Writes bid.dbf, iproj.dbf, iother.DBF, other.DBF and the three sum tables into a folder that holds
// the large database (its estimate count is read from projects.dbf). Tables already there are
// refilled from empty. Throws dbf::DbfError.
void generateBids(const QString& folder, const BidDatabaseSizes& sizes = {});

} // namespace costrel::bench
