#pragma once

// The structure upgrade of estimate items from the earlier structure, the large-database figure
// that bench_startup and bench_data_maintenance both print.

#include <QString>

namespace costrel::bench {

// Writes estimate.dbf of the earlier structure (no stamps, no unit fields) with `count` items.
void writeEarlierEstimateItems(const QString& folder, int count);

// Upgrades `count` earlier items in a fresh data database and returns the wall time of the upgrade
// alone, in seconds; the old table is written and synced before the clock starts (an old table has
// long been on disk when a start-up upgrades it).
double timeEstimateItemsUpgrade(int count);

} // namespace costrel::bench
