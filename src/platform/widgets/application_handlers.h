#pragma once

#include <QObject>

namespace costrel::widgets {

// A handler that a window connects to the application's signals (focus changes, screens, style hints)
// or installs as an application-wide event filter outlives the window's child widgets: the window's
// QObject part disconnects it only after they are gone, and a child dying with the focus would run it
// on members already freed. A window's destructor calls this once its handlers may no longer run:
// every such handler of `owner` and of every object inside it is disconnected or removed.
void detachFromApplication(QObject& owner);

} // namespace costrel::widgets
