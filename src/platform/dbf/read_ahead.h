#pragma once

#include <QString>
#include <QStringList>

namespace costrel::dbf {

// Asks the system, on a thread of its own, to start reading the named tables of a folder into the page
// cache: tables that are about to be read whole then come from memory rather than from the disk while
// the window waits. Only advice: a table that is missing or cannot be opened is passed over, and so is
// one whose orders and live records are kept beside it (it is not read whole).
void readAheadInBackground(const QString& folder, const QStringList& tables);

} // namespace costrel::dbf
