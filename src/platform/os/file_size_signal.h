#pragma once

namespace costrel::os {

// A write past the system's limit on file sizes (ulimit -f) fails with "File too large", which the
// step that wrote tells the user with the old files whole, instead of ending the program by signal.
// Call once, at start-up.
void TellFileSizeLimitAsError();

} // namespace costrel::os
