#include "bids/bid_number.h"

#include <cmath>
#include <cstdio>

namespace costrel::bids {

QString FormatBidNumber(BidNumber number)
{
    // floor, not truncation: a negative number with a fraction must not pass for a whole one.
    const bool whole = number == std::floor(number);
    char text[64];
    std::snprintf(text, sizeof text, whole ? "%15.0f" : "%15.4f", number);
    return QString::fromLatin1(text).trimmed();
}

QString FormatSequentialBidNumber(BidNumber lastGiven)
{
    char text[64];
    std::snprintf(text, sizeof text, "%15.0f", lastGiven);
    return QString::fromLatin1(text).trimmed();
}

} // namespace costrel::bids
