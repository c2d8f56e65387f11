// The setup dialog over the large database: opening it (and closing it untouched), and "Change ID",
// which re-stamps every record of the data database.
#include "common/large_database.h"
#include "common/offscreen_benchmarks.h"
#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "setup/cw_setup.h"
#include "setup/organization_id.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace costrel;

namespace {

// A large database and a fresh parameters database in one temporary folder, with the state set as
// if the database were already open and started up, pointing the data at both folders.
struct LargeSetup {
    QTemporaryDir folder;
    data::TEstimateData data;
    data::MainState state;

    LargeSetup()
    {
        const QString dataFolder = folder.path() + "/data";
        const QString parameters = folder.path() + "/program";
        bench::generateLargeDatabase(dataFolder);
        data::createParametersDatabase(parameters);
        data.CostrelDatabase.setFolder(dataFolder);
        data.ParametersDatabase.setFolder(parameters);
        state.DataFolder = dataFolder;
        state.ParametersFolder = parameters;
        state.DatabaseOpen = true;
        state.StartupDone = true;
        state.OrganizationId = 5;
        // The parameters table is opened and, when it holds no record, given one blank record
        // appended and posted; a table that already has records is left as it is.
        data.ParamsTable.open();
        if (data.ParamsTable.isEmpty()) {
            data.ParamsTable.append();
            data.ParamsTable.post();
        }
    }

    // Each context points at this fixture's own state and data, so every dialog and ID change
    // works on the same objects.
    setup::SetupContext context()
    {
        setup::SetupContext c;
        c.State = &state;
        c.Data = &data;
        return c;
    }
};

// Built on the first call only, so both benchmarks run over one generated database, and the later
// one sees what the earlier left.
LargeSetup& large()
{
    static LargeSetup instance;
    return instance;
}

void BM_OpenAndCloseSetup(benchmark::State& run)
{
    LargeSetup& l = large();
    // Built once, outside the loop: each of the ten iterations only prepares, shows and closes the
    // same dialog.
    setup::TCWSetup dialog(l.context());
    for (auto _ : run) {
        dialog.PrepareToShow(nullptr);
        dialog.show();
        dialog.close();
    }
}
BENCHMARK(BM_OpenAndCloseSetup)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ChangeOrganizationId(benchmark::State& run)
{
    LargeSetup& l = large();
    // Incremented before use, so the single iteration stamps 1001, never the 5 the fixture set.
    std::int64_t id = 1000;
    for (auto _ : run)
        setup::ChangeOrganizationId(l.state, l.data, ++id, {});
}
BENCHMARK(BM_ChangeOrganizationId)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    costrel::bench::runBenchmarksOffscreen(argc, argv);
    return 0;
}
