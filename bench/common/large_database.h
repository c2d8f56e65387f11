#pragma once

// The large data database every benchmark measures against: the sizes a big installation reaches
// (a 200,000-part catalog, a million estimate items), made the same way every time.
//
//   bench::LargeDatabaseSizes sizes;            // the full size; sizes.scale = 0.5 for half of it
//   sizes.deletedShare = 0.2;                   // a fifth of the estimate items soft-deleted
//   bench::generateLargeDatabase(folder, sizes);
//
// The folder gets the empty data database from the program's own creation code, then every table
// is filled through the dBASE engine. Same sizes, same files: the data come from a fixed seed.

#include <QString>

namespace costrel::bench {

struct LargeDatabaseSizes {
    int parts = 200'000;
    int laborItems = 20'000;
    int assemblies = 5'000;
    int assemblyLines = 50'000; // part and labor lines of the assemblies together
    int customers = 5'000;
    int estimates = 20'000;
    int estimateItems = 1'000'000;
    double deletedShare = 0; // share of the estimate items with DELETEDX set, spread evenly
    double scale = 1.0;      // multiplies every count above
};

// Writes the data database into folder (created when missing). Tables already there are refilled
// from empty. Throws dbf::DbfError.
void generateLargeDatabase(const QString& folder, const LargeDatabaseSizes& sizes = {});

// How many estimate items generateLargeDatabase marks soft-deleted for these sizes.
int deletedEstimateItems(const LargeDatabaseSizes& sizes);

} // namespace costrel::bench
