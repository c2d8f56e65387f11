// Smart restore of a backup of the large database into a live database of the same size whose
// records differ in one in ten (the backup newer there, so those are written), at full and half
// size, beside its floor in the same run (the archive extracted and its files synced); and "Empty database"
// of all customers and estimates of the large database, pack included (the pack keeps soft-deleted records
// only while the installation syncs, so here it removes them).
//
//   bench_restore [--benchmark_filter=...]      COSTREL_BENCH_DIR: where the data go (default /tmp)
#include "common/large_database.h"
#include "common/offscreen_benchmarks.h"
#include "common/paint_gap_meter.h"
#include "data/database_creation.h"
#include "data/database_open.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/pack_reindex.h"
#include "data/table_schema.h"
#include "exchange/backup_archive.h"
#include "exchange/database_emptier.h"
#include "exchange/smart_restore.h"
#include "platform/dbf/file_handle.h"
#include "platform/dbf/table.h"
#include "platform/lha/lha_reader.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/message_box.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace costrel;

namespace {

QString BenchRoot()
{
    const QByteArray dir = qgetenv("COSTREL_BENCH_DIR");
    return dir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(dir);
}

// Every box answered Yes.
class YesToAll : public widgets::MessageSink {
public:
    YesToAll() { widgets::installMessageSink(this); }
    ~YesToAll() override { widgets::installMessageSink(nullptr); }
    widgets::MessageButton show(const widgets::MessageRequest&) override
    {
        return widgets::MessageButton::Yes;
    }
};

// The live database: the generated one with the stamps of one record in ten set back, so that the
// backup's copy of those records is newer.
int AgeOneInTen(const QString& folder)
{
    int aged = 0;
    for (const exchange::RestoreTableEntry& entry : exchange::RestoreTableList()) {
        dbf::Table t;
        t.open(folder, entry.file, dbf::OpenMode::Exclusive);
        const int update = t.field("UPDATE");
        for (int r = 10; r <= t.recordCount(); r += 10) {
            t.read(r);
            if (t.isDeleted())
                continue;
            t.setNumber(update, t.number(update) - 1000);
            t.write();
            ++aged;
        }
    }
    return aged;
}

struct Installation {
    QTemporaryDir root{BenchRoot() + "/costrel-restore-XXXXXX"};
    QString data = root.filePath("data"), parameters = root.filePath("program"),
            restore = root.filePath("restore"), backups = root.filePath("backups");
    data::MainState state;
    std::unique_ptr<data::TEstimateData> store = std::make_unique<data::TEstimateData>();

    Installation()
    {
        QDir().mkpath(backups);
        data::createParametersDatabase(parameters);
        state.DataFolder = data;
        state.ParametersFolder = parameters;
        state.RestoreFolder = restore;
        state.OrganizationId = 77;
    }
    void point() { data::PointDatabases(state, *store); }
};

// The floor of a restore: the archive extracted by the program's own reader into a fresh folder and
// every file synced to the disk, on the same archive in the same run.
double ExtractAndSyncSeconds(const QString& archive, const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    QDir().mkpath(folder);
    lha::LhaReader reader(archive);
    reader.extractAll(folder);
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        dbf::FileHandle handle;
        handle.open(file.filePath(), dbf::FileHandle::Access::ReadOnly);
        handle.sync();
    }
    dbf::syncFolder(folder);
    const double seconds = timer.nsecsElapsed() / 1e9;
    QDir(folder).removeRecursively();
    return seconds;
}

double LoadNow()
{
    double load[1] = {0};
    getloadavg(load, 1);
    return load[0];
}

std::map<double, double> restoreSeconds; // scale -> seconds
std::map<double, double> floorSeconds;   // scale -> seconds of the extraction and sync
std::map<double, double> restoreLoads;   // scale -> load average when the restore ended
std::map<double, qint64> restoreGaps;    // scale -> longest gap between two paints, ms

void BM_SmartRestore(benchmark::State& bench)
{
    const double scale = double(bench.range(0)) / 100.0;
    bench::LargeDatabaseSizes sizes;
    sizes.scale = scale;
    for (auto _ : bench) {
        bench.PauseTiming();
        Installation site;
        bench::generateLargeDatabase(site.data, sizes);
        const QString archive = site.backups + "/CWXData_bench.zip";
        exchange::WriteBackupArchive(archive, site.data, exchange::FilesToBackUp(site.data, "CWXData"), {});
        const int aged = AgeOneInTen(site.data);
        const double floor = ExtractAndSyncSeconds(archive, site.root.filePath("floor"));
        site.point();
        data::OpenAndValidateDatabase(site.state, *site.store);
        int progress = 0;
        // As the window runs it, as long work: the longest gap between two paints of a window.
        bench::PaintGapMeter meter;
        // COSTREL_BENCH_STATUS=1 lists the restore's steps on the restore's clock (not its record counts).
        const bool timeline = qEnvironmentVariableIsSet("COSTREL_BENCH_STATUS");
        QElapsedTimer clock;
        site.state.ShowStatusText = [&](int panel, const QString& text) {
            const bool count = panel == 1 && text.startsWith(QLatin1String("Record "));
            if (count)
                ++progress;
            if (timeline && !count && !text.isEmpty() && clock.isValid())
                std::fprintf(stderr, "%8.3f  %d  %s\n", clock.nsecsElapsed() / 1e9, panel, qPrintable(text));
            if (!text.isEmpty())
                meter.doing = QStringLiteral("%1: %2").arg(panel).arg(text);
        };
        exchange::RestoreHooks hooks;
        hooks.SelectedFile = [archive] { return archive; };
        hooks.CheckAdministrator = [&](const QString&) { site.state.IsAdministrator = true; };
        hooks.CloseAllTables = [&] { data::CloseAllTables(site.state, *site.store); };
        hooks.OpenAndValidateDatabase = [&] { data::OpenAndValidateDatabase(site.state, *site.store); };
        // As the window's hook does it: the pack tells its progress to the running long work.
        hooks.PackAndReindexAll = [&] {
            widgets::LongWork work;
            data::PackAndReindexAll(site.state, *site.store, {}, work.progress());
        };
        YesToAll yes;
        bench.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        clock.start();
        meter.restart();
        {
            // As the window's Restore button does it: the restore tells its progress to the long work.
            widgets::LongWork work;
            hooks.Progress = work.progress();
            exchange::SmartRestore(site.state, *site.store, hooks).RestoreClick();
        }
        meter.repaint(); // a gap that lasted to the end counts too
        const double seconds = timer.nsecsElapsed() / 1e9;
        restoreGaps[scale] = std::max(restoreGaps[scale], meter.longestGapMilliseconds());
        std::printf("smart restore at %.2f of the large database: longest gap between paints %lld ms "
                    "(goal <= 200 ms: %s)\n  the longest gap began at: %s\n  and ended at: %s\n",
                    scale, meter.longestGapMilliseconds(),
                    meter.longestGapMilliseconds() <= 200 ? "met" : "NOT MET",
                    qPrintable(meter.longestGapFrom()), qPrintable(meter.longestGapAt()));

        bench.PauseTiming();
        restoreSeconds[scale] =
            restoreSeconds.count(scale) ? std::min(restoreSeconds[scale], seconds) : seconds;
        floorSeconds[scale] = floorSeconds.count(scale) ? std::min(floorSeconds[scale], floor) : floor;
        restoreLoads[scale] = LoadNow();
        bench.counters["floor_s"] = floor;
        bench.counters["to_floor"] = seconds / floor;
        bench.counters["aged_records"] = aged;
        bench.counters["progress_texts"] = progress;
        bench.counters["progress_per_s"] = progress / seconds;
        site.store.reset();
        bench.ResumeTiming();
    }
}

void BM_EmptyCustomersAndEstimates(benchmark::State& bench)
{
    for (auto _ : bench) {
        bench.PauseTiming();
        Installation site;
        bench::generateLargeDatabase(site.data, {});
        site.point();
        data::OpenAndValidateDatabase(site.state, *site.store);
        exchange::EmptyChoices choices;
        choices.AllParts = choices.AllLabor = choices.OtherItems = choices.AllBids = false;
        choices.PropagateDelete = bench.range(0) != 0;
        bench.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        const exchange::EmptyResult result = exchange::DatabaseEmptier(site.state, *site.store).Run(choices);
        const double removal = timer.nsecsElapsed() / 1e9;
        data::PackAndReindexAll(site.state, *site.store);

        bench.PauseTiming();
        bench.counters["removal_s"] = removal;
        bench.counters["pack_s"] = timer.nsecsElapsed() / 1e9 - removal;
        if (!result.error.isEmpty())
            bench.SkipWithError(result.error.toStdString().c_str());
        site.store.reset();
        bench.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_SmartRestore)->Arg(50)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
// 0: deleted at once; 1: "Propagate deletes to cloud", every record soft-deleted and stamped.
BENCHMARK(BM_EmptyCustomersAndEstimates)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    bench::runBenchmarksOffscreen(argc, argv);
    for (const auto& [scale, seconds] : restoreSeconds) {
        const double floor = floorSeconds[scale];
        std::printf(
            "Smart restore at %.2f of the large database: %.1f s against its floor (archive extracted, "
            "files synced) %.1f s: %.2f, goal <= 3.0 %s; longest gap between paints %lld ms, goal <= "
            "200 ms %s; load %.1f\n",
            scale, seconds, floor, seconds / floor, seconds / floor <= 3.0 ? "met" : "NOT MET",
            restoreGaps[scale], restoreGaps[scale] <= 200 ? "met" : "NOT MET", restoreLoads[scale]);
    }
    if (restoreSeconds.count(0.5) && restoreSeconds.count(1.0))
        std::printf("Smart restore: full %.1f s, half %.1f s, ratio %.2f (linear: 2.0)\n",
                    restoreSeconds[1.0], restoreSeconds[0.5], restoreSeconds[1.0] / restoreSeconds[0.5]);
    return 0;
}
