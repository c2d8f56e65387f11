#include "bids/priced_bid.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/record_stamping.h"
#include "data/update_stamp.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/message_box.h"

namespace costrel::bids {

PricingOptions PricingOptionsFor(data::MainState& state, data::TEstimateData& data)
{
    PricingOptions options;
    options.country = state.Country;
    options.stamps.stamp = [&state] { return data::CurrentUpdateStamp(state.NoDaylightSaving); };
    options.stamps.newId = [&state, &data](const QString& table) {
        if (table == QLatin1String("hourssum"))
            return data::NewUniqueId(state, data.HourssumTable, QStringLiteral("HOURSID"));
        return data::NewUniqueId(state,
                                 table == QLatin1String("locssum") ? data.LocssumTable : data.MatssumTable,
                                 QStringLiteral("MATSID"));
    };
    options.stamps.organisation = state.OrganizationId;
    return options;
}

std::optional<PricingResult> PriceBidForOutput(data::MainState& state, data::TEstimateData& data,
                                               estimates::EstimateItemIndex& index, RecordId bidId)
{
    PricingResult result;
    {
        widgets::BusyCursor busy;
        result = PriceBid(data, index, bidId, PricingOptionsFor(state, data));
    }
    for (const QString& message : result.validation)
        widgets::showMessage(message, OtherItemsCheckCaption, widgets::MessageIcon::Error);
    if (!result.busy.isEmpty())
        widgets::showMessage(result.busy, QStringLiteral("Costrel Works"), widgets::MessageIcon::Warning);
    if (!result.ok())
        return std::nullopt;
    for (dataset::TableComponent* view : {&data.BidTable, &data.IProjectTable, &data.IProjectTable2})
        if (view->isOpen())
            view->refresh();
    return result;
}

} // namespace costrel::bids
