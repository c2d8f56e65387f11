/*
 * Fills the bid tables of a folder that already holds the large database, the same way on every
 * run. refill recreates one table, stamps each record and passes it to a lambda that sets the
 * other fields from the record's 1-based number. generateBids reads the estimate count from
 * projects.dbf, then writes the bids, the estimate links, the other items, the other-item links
 * and the three sum tables. Each link reaches its bid, estimate or other item through modulo
 * arithmetic, so every id it holds falls within the counts written.
 */
#include "common/bid_database.h"

#include "data/table_schema.h"
#include "platform/dbf/table.h"

#include <QByteArray>
#include <QDate>

#include <algorithm>
#include <cmath>
#include <functional>

namespace costrel::bench {
namespace {

// The bid records are stamped bidStamp + i * 11.5, so record 2 gets bidStamp + 23, with UPDATE and
// CREATION always equal.
constexpr double bidStamp = 800'000'000.0;

int scaledCount(int count, double scale)
{
    // The count never drops below one, so a small scale still writes something: 3 at scale 0.1
    // rounds to 0 and becomes 1, while 2,000 at 0.25 gives 500.
    return std::max(1, static_cast<int>(std::lround(count * scale)));
}

// Refills one table from empty: fill sets the fields of record i (1-based) on a blank buffer that
// already carries the stamps.
void refill(const QString& folder, const char* name, int count,
            const std::function<void(dbf::Table&, int)>& fill)
{
    const QString fileName = QString::fromLatin1(name);
    dbf::createTable(folder, fileName, data::schemaFor(fileName).definition);
    dbf::Table t;
    t.open(folder, fileName, dbf::OpenMode::Exclusive);
    t.beginBatch();
    // The stamp fields are looked up once per table, but fill looks up its own fields by name for
    // each record.
    const int update = t.field("UPDATE"), creation = t.field("CREATION"), deleted = t.field("DELETEDX");
    for (int i = 1; i <= count; ++i) {
        t.clearBuffer();
        t.setNumber(update, bidStamp + i * 11.5);
        t.setNumber(creation, bidStamp + i * 11.5);
        t.setBoolean(deleted, false);
        fill(t, i);
        t.append();
    }
    t.close();
}

} // namespace

void generateBids(const QString& folder, const BidDatabaseSizes& sizes)
{
    const int bids = scaledCount(sizes.bids, sizes.scale);
    const int estimateLinks = scaledCount(sizes.estimateLinks, sizes.scale);
    const int otherItems = scaledCount(sizes.otherItems, sizes.scale);
    const int otherLinks = scaledCount(sizes.otherLinks, sizes.scale);
    int estimates = 1;
    {
        dbf::Table projects;
        projects.open(folder, QStringLiteral("projects.dbf"));
        // The count is at least one, so the modulo that picks an estimate id never divides by zero
        // when projects.dbf is empty.
        estimates = std::max(1, projects.recordCount());
    }
    const QDate first(2024, 1, 8);
    refill(folder, "bid.dbf", bids, [&](dbf::Table& t, int i) {
        const QDate day = first.addDays(i % 365);
        t.setInteger(t.field("BIDID"), FirstBidId + i);
        t.setInteger(t.field("CID"), bidCustomer(i, sizes));
        // With 200 customers, bid 201 belongs to customer 1 and is that customer's second bid:
        // "Customer 1 Bid 2".
        t.setBytes(t.field("DESC"), "Customer " + QByteArray::number(bidCustomer(i, sizes)) + " Bid " +
                                        QByteArray::number(1 + (i - 1) / sizes.bidCustomers));
        t.setDate(t.field("DATE"), day);
        t.setBytes(t.field("SDATE"), day.toString(QStringLiteral("MMM dd, yyyy")).toLatin1());
        t.setNumber(t.field("BIDNO"), i);
        t.setNumber(t.field("BIDCN"), i);
        t.setBoolean(t.field("S3"), i % 3 == 0);
        t.setBytes(t.field("TEXT3"), "Bid number");
    });
    // Each bid's estimates are a run of consecutive estimates, so that the runs of neighbouring bids
    // overlap and an estimate sits in several bids.
    refill(folder, "iproj.dbf", estimateLinks, [&](dbf::Table& t, int i) {
        const int bid = 1 + (i - 1) % bids;
        const int nth = (i - 1) / bids;
        t.setInteger(t.field("IPID"), i);
        t.setInteger(t.field("BIDID"), FirstBidId + bid);
        // Link n of bid b points at estimate 1 + (7b + n) mod estimates. With 10 links per bid,
        // bid 1 takes estimates 8 to 17 and bid 2 takes 15 to 24.
        t.setInteger(t.field("PID"), 1 + (bid * 7 + nth) % estimates);
    });
    static const char* const kinds[] = {"Cleanup", "Delivery", "Sales tax", "Overhead", "Commission"};
    refill(folder, "other.DBF", otherItems, [&](dbf::Table& t, int i) {
        const int type = (i - 1) % 5;
        t.setInteger(t.field("OTHERID"), i);
        t.setInteger(t.field("TYPE"), type);
        t.setBytes(t.field("DESC"), QByteArray(kinds[type]) + ' ' + QByteArray::number(i));
        t.setNumber(t.field("QTY"), 1);
        t.setNumber(t.field("PRICE"), type == 2 || type == 3 ? 0.07 : 125);
        t.setInteger(t.field("ETAXI"), 1);
    });
    refill(folder, "iother.DBF", otherLinks, [&](dbf::Table& t, int i) {
        const int bid = 1 + (i - 1) % bids;
        const int nth = (i - 1) / bids;
        t.setInteger(t.field("IOTHERID"), i);
        t.setInteger(t.field("BIDID"), FirstBidId + bid);
        // This follows the same pattern with a step of 3. QTY is the link's position within its
        // bid plus one.
        t.setInteger(t.field("OTHERID"), 1 + (bid * 3 + nth) % otherItems);
        t.setNumber(t.field("QTY"), 1 + nth);
    });
    const int sumRows = bids * sizes.sumRowsPerBid;
    // hourssum is keyed by HOURSID and the other two tables by MATSID. The sum rows are dealt out
    // to the bids in turn.
    for (const char* table : {"matssum.DBF", "locssum.DBF", "hourssum.DBF"}) {
        const bool rates = QByteArray(table) == "hourssum.DBF";
        refill(folder, table, sumRows, [&](dbf::Table& t, int i) {
            t.setInteger(t.field(rates ? "HOURSID" : "MATSID"), i);
            t.setInteger(t.field("BIDID"), FirstBidId + 1 + (i - 1) % bids);
        });
    }
}

} // namespace costrel::bench
