/*
 * Prepares and runs the pricing of a bid for an output. PricingOptionsFor fills the options from
 * the main state and the stored sum stamps. PriceBidForOutput then prices the bid, reports any
 * problems in message boxes and, on success, refreshes the open bid and project views before
 * handing back the result.
 */
#include "bids/priced_bid.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/message_box.h"

namespace costrel::bids {

PricingOptions PricingOptionsFor(data::MainState& state, data::TEstimateData& data, int otherOrder)
{
    PricingOptions options;
    options.country = state.Country;
    options.stamps = ProgramSumStamps(state, data);
    options.otherOrder = otherOrder;
    return options;
}

std::optional<PricingResult> PriceBidForOutput(const PricingOptions& options, data::TEstimateData& data,
                                               estimates::EstimateItemIndex& index, RecordId bidId)
{
    PricingResult result;
    {
        // The busy cursor lives only in this block, so it is gone again before any message box
        // below asks for the user's attention.
        widgets::BusyCursor busy;
        result = PriceBid(data, index, bidId, options);
    }
    for (const QString& message : result.validation)
        widgets::showMessage(message, OtherItemsCheckCaption, widgets::MessageIcon::Error);
    if (!result.busy.isEmpty())
        widgets::showMessage(result.busy, QStringLiteral("Costrel Works"), widgets::MessageIcon::Warning);
    // The messages are shown first, so a failed pricing still tells the user why before the caller
    // gets no result.
    if (!result.ok())
        return std::nullopt;
    // Closed views are skipped, and only open ones are re-read.
    for (dataset::TableComponent* view : {&data.BidTable, &data.IProjectTable, &data.IProjectTable2})
        if (view->isOpen())
            view->refresh();
    return result;
}

} // namespace costrel::bids
