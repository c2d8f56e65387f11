#include "bids/new_bid_number.h"

#include "bids/bid_rules.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/dbf_error.h"

#include <QDeadlineTimer>
#include <QThread>

#include <stdexcept>

namespace costrel::bids {

namespace {

// Another workstation holds the record only while it writes one bid and one option: a short wait.
void editHeldRecord(dataset::TableComponent& options, std::chrono::milliseconds patience)
{
    const QDeadlineTimer deadline(patience);
    for (;;) {
        try {
            options.first();
            options.edit(); // the record as stored now; a new one on an empty table
            return;
        } catch (const dbf::DbfError& error) {
            if (error.code() != dbf::ErrorCode::RecordLocked)
                throw;
            if (deadline.hasExpired())
                throw std::runtime_error(
                    "Another workstation is numbering a bid right now, so this bid was not stored yet. "
                    "Nothing typed is lost: store it again (Return, or a click on another row).");
        }
        QThread::msleep(5);
    }
}

} // namespace

BidNumber StoreNewBidNumbered(dataset::TableComponent& bids, dataset::TableComponent& options,
                              const std::function<void()>& write, std::chrono::milliseconds patience)
{
    editHeldRecord(options, patience);
    try {
        const NewBidNumbers numbers =
            NumbersForNewBid(static_cast<int>(options.integer(QStringLiteral("BIDNOTYPE"))),
                             options.number(QStringLiteral("BIDNO")), bids.integer(QStringLiteral("BIDID")));
        bids.setNumber(QStringLiteral("BIDNO"), numbers.number);
        bids.setNumber(QStringLiteral("BIDCN"), numbers.consecutive);
        write();
        options.setNumber(QStringLiteral("BIDNO"), numbers.number);
        options.post();
        return numbers.number;
    } catch (...) {
        if (options.isEditing())
            options.cancel();
        throw;
    }
}

} // namespace costrel::bids
