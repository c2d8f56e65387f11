#pragma once

// Bid numbers: one type and one text form for every place that shows, stores or sends one (the bid
// grid, the number dialog, the Bid document tab, the bid summary, the bid document and the
// accounting export).
//
// They are held in double precision, as the N fields of bid.dbf and params.dbf store them. A number
// drawn from a record id is worked out in single precision, as bids made elsewhere are: whole numbers
// are exact up to 16,777,216 and an id above that gives the nearest single-precision value (50,000,001
// gives 50,000,000). Counting on by one stays exact, so that sequential numbering never gives two bids
// one number.
#include <QString>

#include <cstdint>

namespace costrel::bids {

using BidNumber = double;

// A whole number shows without decimals ("42"); one with a fraction shows four ("42.5000",
// "-42.5000"); no surrounding blanks.
QString FormatBidNumber(BidNumber number);

// The last number given as the "Sequential" box of the bid number dialog offers it: rounded to a
// whole number ("%15.0f", trimmed), so numbering on from it gives whole numbers again: 42.5 gives
// "42".
QString FormatSequentialBidNumber(BidNumber lastGiven);

// The number that sequential numbering gives after the last one given.
inline BidNumber NextSequentialBidNumber(BidNumber lastGiven)
{
    return lastGiven + 1;
}

// The number that random and user-select numbering give a bid: its record id.
inline BidNumber BidNumberFromId(std::int64_t bidId)
{
    return static_cast<float>(bidId);
}

} // namespace costrel::bids
