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

// The options of a pricing run in this program: the country's tax rules, and the stamp, key and
// organisation of the new sum rows.
PricingOptions PricingOptionsFor(data::MainState& state, data::TEstimateData& data);

// Prices a bid under the hourglass. Each failed check of its other items shows in its own error box
// ("Change Other items"), in check order; a run held elsewhere shows the busy message. Then nothing
// was written and the result is empty. The bid view is refreshed, so it shows the stored figures.
std::optional<PricingResult> PriceBidForOutput(data::MainState& state, data::TEstimateData& data,
                                               estimates::EstimateItemIndex& index, RecordId bidId);

} // namespace costrel::bids
