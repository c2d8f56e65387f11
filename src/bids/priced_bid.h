#pragma once

// Pricing before an output that needs a priced bid (the bid document, its e-mail, the estimate
// summaries of the project description): what stops the pricing is shown to the user, and the
// caller then builds nothing.
#include "bids/bid_pricing.h"

#include <optional>

namespace costrel::data {
struct MainState;
}

namespace costrel::bids {

// The options every pricing of a bid in this program takes, whatever output asked for it: the
// country's tax rules, the stamp, key and organisation of the new sum rows, and the order of the
// bid's other items (the Bid contents tab's "Sort by"), which decides the taxes' slots and which
// markups and commissions count. The same bid priced with the same options stores the same figures.
PricingOptions PricingOptionsFor(data::MainState& state, data::TEstimateData& data, int otherOrder);

// Prices a bid under the hourglass. Each failed check of its other items shows in its own error box
// ("Change Other items"), in check order; a run held elsewhere shows the busy message. Then nothing
// was written and the result is empty. The bid view is refreshed, so it shows the stored figures.
std::optional<PricingResult> PriceBidForOutput(const PricingOptions& options, data::TEstimateData& data,
                                               estimates::EstimateItemIndex& index, RecordId bidId);

} // namespace costrel::bids
