#pragma once

#include "platform/dbf/table.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace costrel::dbf {

// Asks the system, in the reads lane of the program's background tasks (os::runInBackground), to start
// reading the named tables of a folder into the page cache: tables that are about to be read whole then come
// from memory rather than from the disk while the window waits. Only advice: a table that is missing or
// cannot be opened is passed over, and so is one whose orders and live records are kept beside it (it is not
// read whole).
void readAheadInBackground(const QString& folder, const QStringList& tables);

// Reads the first pages of every file in the folders (the headers and field lists of the tables, the headers
// of their memo and tag files) on another thread (os::runAside) while the calling thread calls `between`
// every few milliseconds, and returns once they are in memory: the opens that follow on the window's thread
// then find them there, however slow the disk is meanwhile. Files that cannot be read are passed over.
void readHeadersAside(const QStringList& folders, const std::function<void()>& between);

// Reads the pieces of the file at `path`, so that they are in memory afterwards: for a thread aside. A
// file that cannot be opened is passed over (its reader in place meets the fault itself).
void readPieces(const QString& path, const std::vector<Table::FileSpan>& pieces);

// Reads the records among `recnos` that `table` would wait for the disk for (Table::recordOnDisk) on another
// thread while the calling thread calls `between`, as readHeadersAside does, and returns once they are in
// memory; without `between` they are read on the calling thread.
void readRecordsAside(const Table& table, const std::vector<int>& recnos,
                      const std::function<void()>& between);

} // namespace costrel::dbf
