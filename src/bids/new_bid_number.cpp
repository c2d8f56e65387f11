#include "bids/new_bid_number.h"

#include "bids/bid_rules.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table.h"
#include "platform/os/clock.h"

#include <QThread>

#include <stdexcept>

namespace costrel::bids {

const char* const OptionsHeldElsewhereText =
    "Another workstation holds the options (where the last bid number given is kept), so no bid was "
    "made. Press + again in a moment.";

namespace {

// Another workstation holds the record only while it numbers one bid: a short wait. The caller has its
// turn after every refused try, also the last, however slowly the tries came.
void editHeldRecord(dataset::TableComponent& options, std::chrono::milliseconds patience,
                    const std::function<void()>& whileWaiting)
{
    const qint64 start = os::steadyMilliseconds();
    for (;;) {
        try {
            options.first();
            options.edit(); // locks, then reads the record as stored now; a new one on an empty table
            return;
        } catch (const dbf::DbfError& error) {
            if (error.code() != dbf::ErrorCode::RecordLocked)
                throw;
        }
        if (whileWaiting)
            whileWaiting();
        if (os::steadyMilliseconds() - start >= patience.count())
            throw std::runtime_error(OptionsHeldElsewhereText);
        QThread::msleep(5);
    }
}

void writeLastGiven(dbf::Table& file, int recno, double number)
{
    file.read(recno);
    file.setNumber("BIDNO", number);
    file.write();
}

} // namespace

BidNumber StoreNewBidNumbered(dataset::TableComponent& bids, dataset::TableComponent& options,
                              const std::function<void()>& write, std::chrono::milliseconds patience,
                              const std::function<void()>& whileWaiting)
{
    editHeldRecord(options, patience, whileWaiting);
    try {
        const double before = options.number(QStringLiteral("BIDNO"));
        const NewBidNumbers numbers =
            NumbersForNewBid(static_cast<int>(options.integer(QStringLiteral("BIDNOTYPE"))), before,
                             bids.integer(QStringLiteral("BIDID")));
        bids.setNumber(QStringLiteral("BIDNO"), numbers.number);
        bids.setNumber(QStringLiteral("BIDCN"), numbers.consecutive);
        if (options.state() == dataset::TableComponent::State::Insert) {
            // No options record yet, so nobody else can hold one: it is made first.
            options.setNumber(QStringLiteral("BIDNO"), numbers.number);
            options.post();
            write();
            return numbers.number;
        }
        // Both writes happen while the lock is held, the options record in place through the engine;
        // a bid the disk refuses puts the last number given back.
        const int recno = options.physicalRecord();
        dbf::Table& file = options.engineTable();
        writeLastGiven(file, recno, numbers.number);
        try {
            write();
        } catch (...) {
            writeLastGiven(file, recno, before);
            throw;
        }
        options.cancel();
        options.refresh();
        return numbers.number;
    } catch (...) {
        if (options.isEditing())
            options.cancel();
        throw;
    }
}

} // namespace costrel::bids
