#pragma once

// "Send to QuickBooks" of the bid summary dialog: the bid priced again, one QuickBooks session, the
// customer and the question, the item lists, the estimate, the group lines and the group item's
// description given back; the outcome shown where the user sees it once the dialog has closed.
// The dialog fills a BidSendContext from its controls and the main window's hooks.

#include "data/record_ids.h"

#include <QString>

#include <functional>

class QDateTimeEdit;
class QStatusBar;

namespace costrel::quickbooks {

class QuickBooksLink;
class QuickBooksCustomerPanel;

struct BidSendContext {
    QuickBooksLink* Link = nullptr; // main state, data module (BidTable, CompanyTable, ...), item lists
    // The dialog's bid and its bid number text; 0 takes BIDID of BidTable's current record.
    data::RecordId BidId = 0;
    QString BidNumberText;
    QDateTimeEdit* DatePicker = nullptr;              // the estimate's date
    QuickBooksCustomerPanel* CustomerPanel = nullptr; // the list choice and the QuickBooks customer list
    QStatusBar* StatusBar = nullptr;                  // the dialog's; the panel's when not given
    int LineItemsSelection = 0;                       // item of the Bid document tab's "Addendum"
    int OtherSortBy = 0;                              // item of the Bid contents tab's other items "Sort by"

    // The main window's and the dialog's operations; an empty one is passed over.
    std::function<int(int item)> MapAddendumType;
    // The dialog opened quietly for the current bid; false stops the send.
    std::function<bool()> OpenBidSummaryQuietly;
    // The bid priced and its line list built for the addendum mode; false stops the send.
    std::function<bool(int mode)> BuildBidLineList;
    std::function<void()> FilterOtherItemsToBid;
    std::function<void()> CloseDialog;
};

enum class BidSendResult {
    Sent,           // the estimate is in QuickBooks and every step after it succeeded
    SentIncomplete, // the estimate is in QuickBooks, a later step failed
    NotSent,        // a failure stopped the send before the estimate was added
    Cancelled,      // the question was not answered OK
    CustomerNeeded, // the list choice is on and no QuickBooks customer is selected
};

struct BidSendOutcome {
    BidSendResult result = BidSendResult::NotSent;
    QString text; // what the main window's status bar shows
};

// The whole send; the dialog closes afterwards, but when a customer must first be picked from
// the list, which is then filled and stays on screen.
BidSendOutcome ExportBidSummary(BidSendContext& context);

} // namespace costrel::quickbooks
