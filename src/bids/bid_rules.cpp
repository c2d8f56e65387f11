/*
 * Carries out the bid rules on table views: it fills a new bid row from its numbers and the
 * current template, soft-deletes a bid after its links and sum rows, and adds, removes or
 * requantifies links in the link views. Every removal here sets DELETEDX and writes an UPDATE
 * stamp instead of deleting the record. Adding, removing and storing a quantity all find a link
 * through locateLiveLink, which matches only links whose DELETEDX is false, so an add is refused
 * while a live link to the same item exists.
 */
#include "bids/bid_rules.h"

#include "estimates/estimate_rules.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

namespace costrel::bids {

namespace {

const QString BIDID = QStringLiteral("BIDID");
const QString UPDATE = QStringLiteral("UPDATE");
const QString DELETEDX = QStringLiteral("DELETEDX");

// The texts a new bid takes from the current template, by field name in both tables.
const char* const TemplateTextFields[] = {"TEXT1", "TEXT2", "TEXT3", "TEXT4", "TEXT5", "TEXT6",
                                          "TEXT7", "TERMS", "SIG1",  "SIG2",  "TITLE"};

// Soft-deletes every live record of the bid in one table, writing the file under each record's
// lock. Returns how many were written.
int removeRowsOfBid(TableComponent& view, RecordId bidId, const std::function<UpdateStamp()>& stamp)
{
    // A closed view counts as having no rows, so RemoveBid passes it over with a count of zero.
    if (!view.isOpen())
        return 0;
    dbf::Table& file = view.engineTable();
    file.refresh();
    std::vector<int> records;
    // A view following the bid as a detail view walks only its visible records; otherwise every
    // record number from 1 to recordCount is tried, and the filter below sorts them out.
    if (view.masterSource()) {
        records = view.visibleRecords();
    } else {
        records.reserve(static_cast<size_t>(file.recordCount()));
        for (int recno = 1; recno <= file.recordCount(); ++recno)
            records.push_back(recno);
    }
    const int bidField = file.field("BIDID");
    const int deletedField = file.field("DELETEDX");
    int written = 0;
    for (int recno : records) {
        file.read(recno);
        // The first read is made without a lock, so records deleted at file level, of another bid
        // or already soft-deleted are passed over without locking.
        if (file.isDeleted() || file.integer(bidField) != bidId || file.boolean(deletedField))
            continue;
        file.lockRecord(recno);
        try {
            // Read again under the lock so the write starts from the record as it now stands, not
            // as it was before the lock was taken.
            file.read(recno);
            file.setBoolean("DELETEDX", true);
            // The stamp function is called once per record, so each written row gets a stamp of
            // its own.
            file.setNumber("UPDATE", stamp());
            file.write();
        } catch (...) {
            file.unlockRecord(recno);
            throw;
        }
        file.unlockRecord(recno);
        ++written;
    }
    // The view is refreshed only when at least one record changed.
    if (written > 0)
        view.refresh();
    return written;
}

// The locate is made over BIDID, the item field and DELETEDX together, so a soft-deleted link to
// the same item is never found.
bool locateLiveLink(TableComponent& links, RecordId bidId, const QString& itemField, RecordId itemId)
{
    if (!links.isOpen())
        return false;
    return links.locate(BIDID + u';' + itemField + QStringLiteral(";DELETEDX"),
                        {QVariant::fromValue<qint64>(bidId), QVariant::fromValue<qint64>(itemId), false});
}

LinkResult addLink(TableComponent& links, const NewLink& link, const QString& keyField,
                   const QString& itemField, const std::function<RecordId()>& newId, bool withQuantity)
{
    // The duplicate check comes before newId is asked, so no id is drawn for a link that is not
    // added.
    if (locateLiveLink(links, link.bidId, itemField, link.itemId))
        return LinkResult::AlreadyInBid;
    // Without a newId function the caller's linkId is used as the key.
    const RecordId id = newId ? newId() : link.linkId;
    links.append();
    links.setInteger(QStringLiteral("ORGID"), link.organisation);
    links.setNumber(UPDATE, link.stamp);
    links.setNumber(QStringLiteral("CREATION"), 0);
    links.setBoolean(DELETEDX, false);
    links.setInteger(keyField, id);
    links.setInteger(itemField, link.itemId);
    links.setInteger(BIDID, link.bidId);
    // Only other-item links are given a quantity; estimate links do not set QTY here.
    if (withQuantity)
        links.setNumber(QStringLiteral("QTY"), link.quantity);
    links.post();
    links.refresh();
    return LinkResult::Added;
}

LinkResult removeLink(TableComponent& links, RecordId bidId, const QString& itemField, RecordId itemId,
                      UpdateStamp stamp)
{
    if (!locateLiveLink(links, bidId, itemField, itemId))
        return LinkResult::NotLinked;
    // The located link is edited in place: the row stays in the file with DELETEDX true and the
    // new stamp.
    links.edit();
    links.setNumber(UPDATE, stamp);
    links.setBoolean(DELETEDX, true);
    links.post();
    links.refresh();
    return LinkResult::Removed;
}

} // namespace

// Example: "  Riverside Roofing " with 3 gives "Riverside Roofing Bid 3"; left() cuts only text
// longer than BidDescriptionWidth (80).
QString NewBidDescription(const QString& customerName, int runningNumber)
{
    return (customerName.trimmed() + QStringLiteral(" Bid ") + QString::number(runningNumber))
        .left(BidDescriptionWidth);
}

// The consecutive number is computed for every numbering, so BIDCN is set even when BIDNO comes
// from the bid's id.
NewBidNumbers NumbersForNewBid(int numbering, BidNumber lastGiven, RecordId bidId)
{
    NewBidNumbers numbers;
    numbers.consecutive = NextSequentialBidNumber(lastGiven);
    numbers.number = numbering == static_cast<int>(BidNumbering::Sequential) ? numbers.consecutive
                                                                             : BidNumberFromId(bidId);
    return numbers;
}

BidNumber FillNewBid(TableComponent& bids, const NewBid& bid, TableComponent* templates)
{
    for (const char* flag : {"NEW", "S3", "S4", "DELETEDX"})
        bids.setBoolean(QString::fromLatin1(flag), false);
    bids.setInteger(QStringLiteral("CID"), bid.cid);
    const NewBidNumbers numbers = NumbersForNewBid(bid.numbering, bid.lastGiven, bid.bidId);
    // The template counts only when it has a current record; otherwise BIDFID is 0 and all eleven
    // template texts are written blank.
    const bool withTemplate = templates && templates->hasRecord();
    bids.setInteger(BIDID, bid.bidId);
    bids.setInteger(QStringLiteral("ORGID"), bid.organisation);
    bids.setNumber(UPDATE, bid.stamp);
    bids.setNumber(QStringLiteral("CREATION"), 0);
    bids.setInteger(QStringLiteral("BIDFID"),
                    withTemplate ? templates->integer(QStringLiteral("BIDFID2")) : 0);
    bids.setNumber(QStringLiteral("BIDNO"), numbers.number);
    bids.setNumber(QStringLiteral("BIDCN"), numbers.consecutive);
    bids.setText(QStringLiteral("DESC"), NewBidDescription(bid.customerName, bid.runningNumber));
    bids.setText(QStringLiteral("SDATE"), estimates::EstimateDateText(bid.today));
    bids.setNumber(QStringLiteral("ADATE"), bid.stamp);
    bids.setDate(QStringLiteral("DATE"), bid.today);
    for (const char* field : TemplateTextFields) {
        const QString name = QString::fromLatin1(field);
        bids.setText(name, withTemplate ? templates->text(name) : QString());
    }
    bids.setNumber(QStringLiteral("GTOTAL"), 0);
    // All three tax slots start at zero amount and zero rate, and their descriptions are blanked.
    for (int slot = 1; slot <= 3; ++slot) {
        bids.setNumber(QStringLiteral("TAX%1").arg(slot), 0);
        bids.setNumber(QStringLiteral("TAXR%1").arg(slot), 0);
    }
    for (int slot = 3; slot >= 1; --slot)
        bids.setText(QStringLiteral("DTAX%1").arg(slot), QString());
    return numbers.number;
}

RemovedBidRows RemoveBid(TableComponent& bids, const BidRows& rows, const std::function<UpdateStamp()>& stamp)
{
    RemovedBidRows removed;
    // With no current bid nothing is written and every count stays zero.
    if (!bids.hasRecord())
        return removed;
    const RecordId bidId = bids.integer(BIDID);
    if (rows.otherLinks)
        removed.otherLinks = removeRowsOfBid(*rows.otherLinks, bidId, stamp);
    if (rows.estimateLinks)
        removed.estimateLinks = removeRowsOfBid(*rows.estimateLinks, bidId, stamp);
    // Each sum view is optional; null entries are skipped and the counts of the others add up into
    // sumRows.
    for (TableComponent* sums : rows.sums)
        if (sums)
            removed.sumRows += removeRowsOfBid(*sums, bidId, stamp);
    // The bid itself last: the link views follow it and must still stand on it above.
    if (bids.locate(BIDID, bidId)) {
        // The edit and its stamp happen only when the bid is found again by its id; the view is
        // refreshed either way.
        bids.edit();
        bids.setNumber(UPDATE, stamp());
        bids.setBoolean(DELETEDX, true);
        bids.post();
    }
    bids.refresh();
    return removed;
}

LinkResult AddEstimateToBid(TableComponent& links, NewLink link, const std::function<RecordId()>& newId)
{
    return addLink(links, link, QStringLiteral("IPID"), QStringLiteral("PID"), newId, false);
}

LinkResult AddOtherItemToBid(TableComponent& links, NewLink link, const std::function<RecordId()>& newId)
{
    return addLink(links, link, QStringLiteral("IOTHERID"), QStringLiteral("OTHERID"), newId, true);
}

LinkResult RemoveEstimateFromBid(TableComponent& links, RecordId bidId, RecordId pid, UpdateStamp stamp)
{
    return removeLink(links, bidId, QStringLiteral("PID"), pid, stamp);
}

LinkResult RemoveOtherItemFromBid(TableComponent& links, RecordId bidId, RecordId otherId, UpdateStamp stamp)
{
    return removeLink(links, bidId, QStringLiteral("OTHERID"), otherId, stamp);
}

bool StoreBidQuantity(TableComponent& allLinks, RecordId bidId, RecordId otherId, double quantity,
                      UpdateStamp stamp)
{
    // Without a live link nothing is written and false is returned.
    if (!locateLiveLink(allLinks, bidId, QStringLiteral("OTHERID"), otherId))
        return false;
    const QString qty = QStringLiteral("QTY");
    // The stored value and the new one are compared exactly as doubles; when they are equal,
    // UPDATE keeps its old stamp and false is returned.
    if (allLinks.number(qty) == quantity)
        return false;
    allLinks.edit();
    allLinks.setNumber(qty, quantity);
    allLinks.setNumber(UPDATE, stamp);
    allLinks.post();
    return true;
}

} // namespace costrel::bids
