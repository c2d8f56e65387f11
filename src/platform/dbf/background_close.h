#pragma once

#include "platform/dbf/file_handle.h"

namespace costrel::dbf {

// Closes a handle on a thread of its own. For the last handle of a file that no name leads to any more
// (the old file a pack replaced): its close gives the file's pages and disk blocks back to the system in
// one long call, about a third of a second for a large table, which nothing needs to wait for. The
// closes are done in the order given; the program's exit waits for those still to do.
void closeInBackground(FileHandle file);

// Waits until every close given so far is done (for tests).
void waitForBackgroundCloses();

} // namespace costrel::dbf
