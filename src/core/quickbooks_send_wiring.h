#pragma once

// The bid summary's "Send to QuickBooks" joined to the accounting link: the dialog's controls and
// the main window's choices handed to the send.

namespace costrel::reports {
class TPrintPreviewBidSummary;
}

namespace costrel::core {

class TMainScreen;

void ConnectQuickBooksSend(reports::TPrintPreviewBidSummary& dialog, TMainScreen& screen);

} // namespace costrel::core
