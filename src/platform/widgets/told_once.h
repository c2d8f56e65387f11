#pragma once

// A file the program reads all through a run (the settings, the aliases) and finds unreadable is met
// again by every later step that reads or writes it. The user hears of each cause once a run: the
// steps after the first go on as far as they can without a box.

#include <QString>

namespace costrel::widgets {

// Whether the failure told by `text` is new this run; remembers it. Texts that name the same file and
// reason ("Cannot read F: a named pipe, not a file", "Cannot write F: a named pipe, not a file") are
// one cause.
bool FirstTelling(const QString& text);

// Forgets what was told, as a new run would (tests that play several runs in one process).
void ForgetTellings();

} // namespace costrel::widgets
