#pragma once

// The boxes of the QuickBooks operations. The operations run under the hourglass; a box shows the
// normal cursor while it waits for the user.

#include "platform/widgets/message_box.h"

namespace costrel::quickbooks {

widgets::MessageButton ShowBox(const widgets::MessageRequest& request);
widgets::MessageButton ShowBox(const QString& text, const QString& caption, widgets::MessageIcon icon);

} // namespace costrel::quickbooks
