#pragma once

// Setting up the two databases from the table schemas, as an installation does: the parameters
// database with the reference copies and the option and scratch tables, and an empty data database.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace costrel::data {

// Makes folder (created when missing) hold the parameters database:
// - every reference table, empty; one that exists with another structure than the schema (an
//   older program's) or that cannot be read is replaced, since the structure check depends on it;
// - params.dbf, qbsetup.dbf and eparams.dbf with their one blank record (start-up fills in the
//   first-run values), and the empty cest.DBF, sorts.DBF and items.DBF.
// Existing option and scratch tables are never replaced, so the options survive; an option table
// left without its record gets the blank record back.
// Returns the file names of the tables created or replaced. Throws dbf::DbfError.
// progress is told after each table (each is written and synced), done of total; what it returns
// is ignored.
using CreationProgress = std::function<bool(std::int64_t done, std::int64_t total)>;
QStringList createParametersDatabase(const QString& folder, const CreationProgress& progress = {});

// Makes folder (created when missing) hold the 25 data tables, empty. Tables that exist already
// are left as they are, so running it on a database loses nothing. estimate.dbf, whose presence
// marks a valid database, is written last: an interrupted run leaves a folder that is not taken for
// a database, and running again completes it.
// Returns the file names of the tables created. Throws dbf::DbfError.
QStringList createDataDatabase(const QString& folder, const CreationProgress& progress = {});

} // namespace costrel::data
