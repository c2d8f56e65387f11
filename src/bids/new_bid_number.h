#pragma once

// The number of a new bid is given when the bid is stored, not when "+" shows it: read from the
// options record as stored at that moment, under that record's lock, so that two workstations storing
// new bids at once never give the same number, and a new bid dropped unwritten uses none.
#include "bids/bid_number.h"

#include <chrono>
#include <functional>

namespace costrel::dataset {
class TableComponent;
} // namespace costrel::dataset

namespace costrel::bids {

// Holds the options record (params.dbf) locked, reads BIDNOTYPE and BIDNO as stored now, sets BIDNO
// and BIDCN of the new bid being inserted in `bids`, runs `write` (which writes that bid), then stores
// the bid's number as the last one given and lets the lock go. A lock another workstation holds is
// waited for up to `patience`; beyond it nothing is written and the error says to try again. A write
// that fails leaves the options record as it was. Returns the number given.
BidNumber StoreNewBidNumbered(dataset::TableComponent& bids, dataset::TableComponent& options,
                              const std::function<void()>& write,
                              std::chrono::milliseconds patience = std::chrono::seconds(2));

} // namespace costrel::bids
