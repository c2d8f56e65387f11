#pragma once

// The number of a new bid is read, given and written in one step under the lock on the options
// record (params.dbf): two workstations making bids at once never give the same number, and a bid that
// is not stored uses none.
#include "bids/bid_number.h"

#include <chrono>
#include <functional>

namespace costrel::dataset {
class TableComponent;
} // namespace costrel::dataset

namespace costrel::bids {

// What a new bid is told when the options record stays held by another workstation.
extern const char* const OptionsHeldElsewhereText;

// Locks the options record, then reads BIDNOTYPE and BIDNO as stored now, sets BIDNO and BIDCN of the
// new bid being inserted in `bids`, writes the bid's number as the last one given and runs `write`
// (which writes that bid) before the lock goes: when either write fails, both files are left as they
// were and the failure is thrown. A lock another workstation holds is waited for up to `patience`,
// calling `whileWaiting` every few milliseconds (the window's thread paints there); beyond it nothing
// is written and OptionsHeldElsewhereText is thrown. Returns the number given.
BidNumber StoreNewBidNumbered(dataset::TableComponent& bids, dataset::TableComponent& options,
                              const std::function<void()>& write,
                              std::chrono::milliseconds patience = std::chrono::seconds(2),
                              const std::function<void()>& whileWaiting = {});

} // namespace costrel::bids
