#pragma once

#include "platform/widgets/message_box.h"

namespace costrel::widgets {

// Shows a request in the advisory window (MessageLook::Advisory) modally and returns "OK" when it
// is closed. Reached through showMessage, so that tests answer it like any other box.
MessageButton showAdvisory(const MessageRequest& request);

} // namespace costrel::widgets
