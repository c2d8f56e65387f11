#pragma once

// The bid summary's "Send to QuickBooks" joined to the accounting link: the dialog's controls and
// the main window's choices handed to the send.

#include <QString>

namespace costrel::reports {
class TPrintPreviewBidSummary;
}

namespace costrel::core {

class TMainScreen;

void ConnectQuickBooksSend(reports::TPrintPreviewBidSummary& dialog, TMainScreen& screen);

// A send's outcome on the status bar as a panel too narrow for the names can still show it: "Garage
// and porch not sent to QB: no QuickBooks session" becomes "Not sent to QB: no QuickBooks session –
// Garage and porch", "Acme Roofing customer added to QB" "Customer added to QB – Acme Roofing". Any
// other text is kept as it is.
QString OutcomeBeforeNames(const QString& text);

} // namespace costrel::core
