/*
 * Installs the bid summary dialog's send handler. When it runs, it fills a BidSendContext from the
 * dialog's controls, the main window's bid document tab and its other-items sort order, and calls
 * ExportBidSummary. It then rewrites each of the first two status panels that cannot show its text
 * whole, so the outcome comes before the names, using OutcomeBeforeNames.
 */
#include "core/quickbooks_send_wiring.h"

#include "bids/bid_document_page.h"
#include "bids/priced_bid.h"
#include "core/main_screen.h"
#include "data/estimate_data.h"
#include "platform/widgets/radio_group.h"
#include "quickbooks/bid_send.h"
#include "quickbooks/quickbooks_link.h"
#include "reports/print_preview_bid_summary.h"

#include <QDateEdit>

namespace costrel::core {

QString OutcomeBeforeNames(const QString& text)
{
    // The outcomes a send writes after the bid's or the customer's name.
    static const QString outcomes[] = {QStringLiteral(" not sent to QB"), QStringLiteral(" sent to QB"),
                                       QStringLiteral(" customer added to QB")};
    qsizetype at = -1;
    // The earliest match wins, which matters because " sent to QB" lies inside " not sent to QB".
    // For "Garage not sent to QB" the matches are at 6 and 10, so 6 is kept. A match at 0 is
    // ignored because no name precedes it.
    for (const QString& outcome : outcomes)
        if (const qsizetype found = text.indexOf(outcome); found > 0 && (at < 0 || found < at))
            at = found;
    if (at <= 0)
        return text;
    // Drops the leading space, so at 6 gives "not sent to QB" and then "Not sent to QB – Garage".
    QString outcome = text.mid(at + 1);
    outcome[0] = outcome[0].toUpper();
    return outcome + QStringLiteral(" \u2013 ") + text.left(at);
}

void ConnectQuickBooksSend(reports::TPrintPreviewBidSummary& dialog, TMainScreen& screen)
{
    dialog.ExportToQuickBooks = [&screen](reports::TPrintPreviewBidSummary& d) {
        quickbooks::BidSendContext c;
        c.Link = &quickbooks::QuickBooksLink::of(&screen, &screen.State, screen.Data);
        c.BidId = d.BidId;
        c.BidNumberText = d.BidNumberText;
        c.DatePicker = d.DatePicker;
        c.CustomerPanel = d.Customers;
        c.StatusBar = d.StatusBar;
        bids::BidDocumentPage* document = screen.BidDocumentTab;
        // Without a bid document tab, the selection is 0 and every addendum type maps to 0.
        c.LineItemsSelection = document ? document->LineItemsSelection->itemIndex() : 0;
        c.MapAddendumType = [document](int item) { return document ? document->MapAddendumType(item) : 0; };
        c.OtherSortBy = screen.BidPricingOptions().otherOrder;
        c.OpenBidSummaryQuietly = [&d, &screen] { return d.OpenBidSummary(&screen, true); };
        // Only whether a line list was built is passed on; the list itself is dropped.
        c.BuildBidLineList = [&d](int mode) { return d.BuildBidLineList(mode).has_value(); };
        c.FilterOtherItemsToBid = [&d] {
            if (d.context().FilterOtherItemsToBid && d.context().Data)
                d.context().FilterOtherItemsToBid(d.context().Data->OtherTable3);
        };
        // The modal dialog ends when the send returns.
        c.CloseDialog = [&d] { d.close(); };
        quickbooks::ExportBidSummary(c);
        // A long bid or customer name would leave no room for what became of the send.
        for (int panel = 0; panel < 2; ++panel)
            if (!screen.statusTextShowsWhole(panel))
                if (const QString shown = OutcomeBeforeNames(screen.statusText(panel));
                    shown != screen.statusText(panel))
                    screen.setStatusText(panel, shown);
    };
}

} // namespace costrel::core
