#pragma once

// The amount each line of the estimate carries, so that the estimate adds up to the bid: a cost
// line is its amount in the bid and its share of the bid's markups, a commission the bid's own.
#include "platform/money/cents.h"
#include "quickbooks/estimate_send.h"

#include <vector>

namespace costrel::quickbooks {

struct LineAmounts {
    // Per section of the bid (its order), with markup; 0 where the section sends no such line.
    std::vector<money::Cents> sectionMaterial, sectionLabor;
    // Per other item of the bid (its order): a general or freight item's price x quantity with its
    // markup, a commission's amount as the bid shows it (none past the third, as the bid keeps
    // three); 0 for the other kinds.
    std::vector<money::Cents> others;
    money::Cents beforeTaxes = 0; // the bid's total before taxes (GTOTAL)
    money::Cents taxes = 0;       // the bid's taxes
};

// The bid's markups (as its summary rounds each) are shared out over the lines they raise by the
// lines' exact marked-up values, material over material lines and labor over labor lines; a line
// whose marked-up value is whole cents carries them. A section of credits goes as its negative
// amount and takes its negative share; a section amount of 0 is not sent and takes no share.
// country as the bid's pricing takes it.
LineAmounts EstimateLineAmounts(const BidFigures& bid, int country);

} // namespace costrel::quickbooks
