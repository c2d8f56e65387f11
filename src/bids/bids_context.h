#pragma once

#include "bids/bid_number.h"
#include "data/main_state.h"
#include "data/update_stamp.h"

#include <QString>

#include <functional>

namespace costrel::data {
class TEstimateData;
class ChangeTracking;
} // namespace costrel::data

namespace costrel::bids {

using data::RecordId;
using data::UpdateStamp;

// What the Bid contents tab and the bid dialogs reach in the main window and in the subsystems
// beside them. The main window fills it in; an empty hook does nothing.
struct BidsContext {
    data::MainState* State = nullptr;
    data::TEstimateData* Data = nullptr;
    data::ChangeTracking* Changes = nullptr;
    std::function<data::MainPage()> ActivePage;
    // The customer filters of the bid and estimate lists (the Customers tab's).
    std::function<void()> ApplyCustomerFilters;
    // The bid number on the Bid document tab.
    std::function<void(BidNumber)> ShowBidNumber;
    // The Bid document tab's half of the bid view's refresh (template, date, fonts, addendum).
    std::function<void()> RefreshBidDocument;
    // "Print / export bid summary": the bid summary dialog for the current bid.
    std::function<void()> ShowBidSummary;

    void status(int panel, const QString& text) const
    {
        if (State)
            State->ShowStatusText(panel, text);
    }
    template <typename Hook, typename... Args> static void call(const Hook& hook, Args&&... args)
    {
        if (hook)
            hook(std::forward<Args>(args)...);
    }
};

} // namespace costrel::bids
