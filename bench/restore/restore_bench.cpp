// Smart restore of a backup of the large database into a live database of the same size whose
// records differ in one in ten (the backup newer there, so those are written), at half, full and double
// size, beside its floor in the same run (the archive extracted and its files synced). The restore runs
// as a user meets it: the program is started on the database in a child process ("--window HOME
// ARCHIVE"), the archive chosen in the Utilities tab's file list and its "Smart restore" button
// clicked, so every step of the button's path is timed (the reopen, the pack, the views shown afresh).
// Each size restores twice in one home, with a restore killed part-way between the two. Each restore
// reports its time against its floor, the longest gap between two paints of the window, the peak
// resident memory of the program (its start and the restore) and what was left in the restore folder
// once the program had ended; the summary compares the peak memory at double and full size.
// Also "Empty database" of all customers and estimates of the large database, pack included (the pack
// keeps soft-deleted records only while the installation syncs, so here it removes them).
//
//   bench_restore [--benchmark_filter=...]      COSTREL_BENCH_DIR: where the data go (default /tmp)
//   COSTREL_BENCH_STATUS=1: each status text and each rise of the resident memory on the standard error
//   COSTREL_BENCH_RESTORE_WRAPPER="strace -f -c -A -o FILE": a command each restoring child runs under
//   COSTREL_BENCH_PROBE=xpaint with DISPLAY: the window on the display, watched by the outside probe
#include "common/archive_choice.h"
#include "common/child_output.h"
#include "common/database_aging.h"
#include "common/large_database.h"
#include "common/offscreen_benchmarks.h"
#include "common/outside_paint_probe.h"
#include "common/paint_gap_meter.h"
#include "common/program_in_process.h"
#include "core/main_screen.h"
#include "data/database_creation.h"
#include "data/database_open.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/pack_reindex.h"
#include "data/table_schema.h"
#include "exchange/backup_archive.h"
#include "exchange/backup_media_panel.h"
#include "exchange/database_emptier.h"
#include "exchange/restore_extraction.h"
#include "exchange/smart_restore.h"
#include "platform/dbf/file_handle.h"
#include "platform/dbf/table.h"
#include "platform/lha/lha_reader.h"
#include "platform/os/app_paths.h"
#include "platform/os/clock.h"
#include "platform/os/file_writes.h"
#include "platform/os/settings_writer.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/message_box.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace costrel;

namespace {

QString BenchRoot()
{
    const QByteArray dir = qgetenv("COSTREL_BENCH_DIR");
    return dir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(dir);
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
    os::SyncFolder(folder);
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

// What one restore through the window showed.
struct RestoreRun {
    double seconds = -1, floor = 0, load = 0, peakMegabytes = 0;
    qint64 gap = -1;
    double probeGap = -1; // seen on X by the outside paint probe, when it watched
    double busy = -1;     // the most processor time the window's thread spent between two paints
    qint64 leftBytes = 0; // what the restore folder held once the program had ended
};
std::map<double, std::vector<RestoreRun>> restoreRuns; // scale -> the restores in one home, in order
std::map<double, qint64> killedLeft; // scale -> bytes a restore killed part-way left in the restore folder

// Files and their bytes under a folder, hidden ones included.
qint64 BytesUnder(const QString& folder)
{
    qint64 bytes = 0;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        bytes += files.fileInfo().size();
    }
    return bytes;
}

// ---- the child: the program started on a home, and its Restore button clicked ----

// Chooses the archive in the file list as a click would, clicks "Smart restore" and prints how long the
// restore took, the longest time the window went without painting and the status it ended with.
void clickRestore(core::TMainScreen& screen, const QString& archive)
{
    exchange::BackupMediaPanel& panel = bench::chooseArchiveToRestore(screen, archive);
    data::MainState& state = screen.State;
    bench::YesToAll yes;
    bench::PaintGapMeter meter;
    const bool timeline = qEnvironmentVariableIsSet("COSTREL_BENCH_STATUS");
    QElapsedTimer clock;
    int progress = 0;
    QString lastStatus;
    const std::function<void(int, const QString&)> shown = state.ShowStatusText;
    state.ShowStatusText = [&](int panelNumber, const QString& text) {
        const bool count = panelNumber == 1 && text.startsWith(QLatin1String("Record "));
        if (count)
            ++progress;
        if (timeline && !count && !text.isEmpty() && clock.isValid())
            std::fprintf(stderr, "%8.3f  %6.0f MB  %d  %s\n", clock.nsecsElapsed() / 1e9,
                         bench::residentMemoryMegabytes(), panelNumber, qPrintable(text));
        if (!text.isEmpty()) {
            meter.doing = QStringLiteral("%1: %2").arg(panelNumber).arg(text);
            lastStatus = text;
        }
        if (shown)
            shown(panelNumber, text);
    };
    const double clickedAt = bench::wallClockSeconds();
    clock.start();
    meter.restart();
    // With the timeline, each rise of the resident memory by 20 MB is shown beside the status then.
    std::mutex statusLock;
    std::string statusNow;
    std::atomic<bool> sampling{timeline};
    std::thread sampler([&] {
        double highest = 0;
        while (sampling) {
            const double resident = bench::residentMemoryMegabytes();
            if (resident > highest + 20) {
                highest = resident;
                const std::lock_guard hold(statusLock);
                std::fprintf(stderr, "%8.3f  %6.0f MB  rising, during: %s\n", clock.nsecsElapsed() / 1e9,
                             resident, statusNow.c_str());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    if (timeline) {
        const std::function<void(int, const QString&)> inner = state.ShowStatusText;
        state.ShowStatusText = [&, inner](int panelNumber, const QString& text) {
            {
                const std::lock_guard hold(statusLock);
                statusNow = QStringLiteral("%1: %2").arg(panelNumber).arg(text).toStdString();
            }
            inner(panelNumber, text);
        };
    }
    panel.Restore->click();
    sampling = false;
    sampler.join();
    meter.repaint(); // a gap that lasted to the end counts too
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("restore_from %.6f\nrestore_to %.6f\n", clickedAt, bench::wallClockSeconds());
    std::printf("restore_s %.6f\npaint_gap_ms %lld\nprogress_texts %d\npeak_mb %.1f\n", seconds,
                meter.longestGapMilliseconds(), progress, bench::peakMemoryMegabytes());
    std::printf("paint_gap_from\t%s\npaint_gap_to\t%s\nlast_status\t%s\n", qPrintable(meter.longestGapFrom()),
                qPrintable(meter.longestGapAt()), qPrintable(lastStatus));
    std::printf("busy_ms %.1f\nbusy_from\t%s\nbusy_to\t%s\n", meter.longestBusyMilliseconds(),
                qPrintable(meter.longestBusyFrom()), qPrintable(meter.longestBusyAt()));
}

// Starts the program on the home; with an archive, restores it through the window once started.
int runWindowChild(const QString& home, const QString& archive, int argc, char** argv)
{
    bench::useOffscreenHome(home);
    bench::showOnDisplayWhenProbed();
    QApplication app(argc, argv);
    bench::setLastPack(false);
    const bench::ProgramInProcess program;
    core::TMainScreen* screen = program.screen;
    if (!screen)
        return 1;
    int result = 0;
    program.whenStartedUp([&] {
        try {
            if (!archive.isEmpty())
                clickRestore(*screen, archive);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            result = 1;
        }
        QCoreApplication::exit(0);
    });
    screen->show();
    QApplication::exec();
    // As the program's exit does: what it removes in the background is gone before it ends.
    exchange::WaitForExtractionRemovals();
    std::fflush(stdout);
    // What the start saved is on disk for the next start.
    os::SettingsWriter::waitForSaves();
    std::_Exit(result); // the shut-down (with its backup) is not part of the restore
}

// ---- the parent ----

std::string self;

using WindowResult = bench::ChildOutput;

WindowResult runWindow(const QString& home, const QString& archive)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--window"), home};
    if (!archive.isEmpty())
        arguments << archive;
    // A command to run the restoring child under (strace -f -c ..., to count its system calls).
    const QStringList wrapper =
        archive.isEmpty()
            ? QStringList()
            : qEnvironmentVariable("COSTREL_BENCH_RESTORE_WRAPPER").split(u' ', Qt::SkipEmptyParts);
    if (wrapper.isEmpty())
        child.start(QString::fromStdString(self), arguments);
    else
        child.start(wrapper.front(), wrapper.mid(1) + QStringList{QString::fromStdString(self)} + arguments);
    std::unique_ptr<bench::OutsidePaintProbe> probe;
    if (!archive.isEmpty() && !bench::outsideProbeProgram().isEmpty() && child.waitForStarted(-1))
        probe = std::make_unique<bench::OutsidePaintProbe>(child.processId(), home + "/paint-probe.log");
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error("the program's child failed: " + out.toStdString());
    WindowResult result = bench::parseChildOutput(out);
    if (probe && result.values.count("restore_from") && result.values.count("restore_to"))
        result.values["probe_gap_ms"] =
            probe->longestGapMilliseconds(result.values["restore_from"], result.values["restore_to"]);
    return result;
}

// Starts a restore through the window and kills the program `after` seconds into the restore (counted
// from the moment its extraction folder appears), as a power cut would.
void killRestore(const QString& home, const QString& archive, const QString& restoreFolder, double after)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(QString::fromStdString(self), {QStringLiteral("--window"), home, archive});
    const QStringList pattern{exchange::SmartRestore::ExtractionPrefix + "*"};
    while (child.state() != QProcess::NotRunning &&
           QDir(restoreFolder).entryList(pattern, QDir::Dirs).isEmpty())
        QThread::msleep(5);
    QThread::msleep(static_cast<unsigned long>(after * 1000));
    child.kill();
    child.waitForFinished(-1);
}

// Two restores of the same backup in one home, as a user meets them: the second finds what the first
// left behind. Between them a restore is killed part-way; the second start must clear what it left
// without holding up the window, and the second restore must find the data whole.
void BM_SmartRestore(benchmark::State& bench)
{
    const double scale = double(bench.range(0)) / 100.0;
    bench::LargeDatabaseSizes sizes;
    sizes.scale = scale;
    for (auto _ : bench) {
        bench.PauseTiming();
        QTemporaryDir home(BenchRoot() + "/costrel-restore-XXXXXX");
        const QString database = home.filePath("data/database");
        const QString restoreFolder = home.filePath("data/restore");
        bench::generateLargeDatabase(database, sizes);
        runWindow(home.path(), {}); // the program's first start on the database: it installs itself
        const QString archives = home.filePath("archives");
        QDir().mkpath(archives);
        const QString archive = archives + "/CWXData_bench.zip";
        exchange::WriteBackupArchive(archive, database, exchange::FilesToBackUp(database, "CWXData"), {});
        std::vector<RestoreRun>& runs = restoreRuns[scale];
        runs.clear();
        for (int round = 1; round <= 2; ++round) {
            RestoreRun run;
            const int aged = bench::ageOneInTen(database);
            run.floor = ExtractAndSyncSeconds(archive, home.filePath("floor"));
            if (round == 2) {
                killRestore(home.path(), archive, restoreFolder, runs.front().seconds / 2);
                killedLeft[scale] = BytesUnder(restoreFolder);
            }
            bench.ResumeTiming();

            const WindowResult restored = runWindow(home.path(), archive);

            bench.PauseTiming();
            auto value = [&](const char* name, double otherwise) {
                return restored.values.count(name) ? restored.values.at(name) : otherwise;
            };
            auto text = [&](const char* name) {
                return restored.texts.count(name) ? restored.texts.at(name) : std::string();
            };
            run.seconds = value("restore_s", -1);
            run.gap = qint64(value("paint_gap_ms", -1));
            run.probeGap = value("probe_gap_ms", -1);
            run.busy = value("busy_ms", -1);
            run.peakMegabytes = value("peak_mb", 0);
            run.load = LoadNow();
            run.leftBytes = BytesUnder(restoreFolder);
            if (round == 2)
                std::printf("a restore killed part-way left %lld bytes in the restore folder\n",
                            killedLeft[scale]);
            std::printf(
                "smart restore %d in one home through the window at %.2f of the large database: %.1f s "
                "(floor %.1f s), longest gap between paints %lld ms, peak memory %.0f MB, left in the "
                "restore folder %lld bytes\n  the longest gap began at: %s\n  and ended at: %s\n  the "
                "window's "
                "thread was busy at most %.0f ms between two paints, from: %s\n  to: %s\n  the restore ended "
                "with the status \"%s\"\n",
                round, scale, run.seconds, run.floor, run.gap, run.peakMegabytes, run.leftBytes,
                text("paint_gap_from").c_str(), text("paint_gap_to").c_str(), run.busy,
                text("busy_from").c_str(), text("busy_to").c_str(), text("last_status").c_str());
            if (text("last_status") != "Completed database update")
                bench.SkipWithError("the restore did not complete");
            bench.counters["aged_records"] = aged;
            bench.counters[round == 1 ? "first_to_floor" : "second_to_floor"] = run.seconds / run.floor;
            bench.counters[round == 1 ? "first_peak_mb" : "second_peak_mb"] = run.peakMegabytes;
            runs.push_back(run);
            if (round == 1)
                bench.SetIterationTime(run.seconds);
        }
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

BENCHMARK(BM_SmartRestore)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseManualTime();
// 0: deleted at once; 1: "Propagate deletes to cloud", every record soft-deleted and stamped.
BENCHMARK(BM_EmptyCustomersAndEstimates)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--window")
        return runWindowChild(QString::fromLocal8Bit(argv[2]),
                              argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString(), argc, argv);
    self = std::filesystem::canonical("/proc/self/exe").string();
    bench::runBenchmarksOffscreen(argc, argv);
    for (const auto& [scale, runs] : restoreRuns) {
        for (size_t i = 0; i < runs.size(); ++i) {
            const RestoreRun& run = runs[i];
            const double ratio = run.seconds / run.floor;
            std::printf(
                "Smart restore %zu in one home at %.2f of the large database (load %.1f): %.1f s against its "
                "floor (archive extracted, files synced) %.1f s: %.2f, goal <= 3.0 %s; longest gap between "
                "paints %lld ms, goal <= 200 ms %s; left in the restore folder %lld bytes, goal 0 %s; peak "
                "memory %.0f MB\n",
                i + 1, scale, run.load, run.seconds, run.floor, ratio, ratio <= 3.0 ? "met" : "NOT MET",
                run.gap, run.gap >= 0 && run.gap <= 200 ? "met" : "NOT MET", run.leftBytes,
                run.leftBytes == 0 ? "met" : "NOT MET", run.peakMegabytes);
            std::printf("  the window's thread busy at most %.0f ms between two paints, goal <= 40 ms %s\n",
                        run.busy, run.busy >= 0 && run.busy <= 40 ? "met" : "NOT MET");
            if (run.probeGap >= 0)
                std::printf("  on X, seen by the outside paint probe: longest gap between paints %.0f ms, "
                            "goal <= 200 ms %s\n",
                            run.probeGap, run.probeGap <= 200 ? "met" : "NOT MET");
            if (i == 0 && killedLeft.count(scale))
                std::printf("  then a restore killed part-way left %lld bytes extracted, for the next start "
                            "to clear\n",
                            killedLeft[scale]);
        }
    }
    auto peak = [](double scale) {
        double most = 0;
        for (const RestoreRun& run : restoreRuns[scale])
            most = std::max(most, run.peakMegabytes);
        return most;
    };
    if (restoreRuns.count(2.0)) {
        const double doubled = peak(2.0);
        std::printf("Smart restore at double size: peak memory %.0f MB, goal <= 256 MB %s\n", doubled,
                    doubled <= 256 ? "met" : "NOT MET");
        if (restoreRuns.count(1.0)) {
            const double ratio = doubled / peak(1.0);
            std::printf(
                "Smart restore: peak memory at double size %.2f times the full size's (%.0f MB), goal <= "
                "1.2 %s\n",
                ratio, peak(1.0), ratio <= 1.2 ? "met" : "NOT MET");
        }
    }
    if (restoreRuns.count(0.5) && restoreRuns.count(1.0)) {
        const double full = restoreRuns[1.0].front().seconds, half = restoreRuns[0.5].front().seconds;
        const double ratio = full / half;
        std::printf("Smart restore: full %.1f s, half %.1f s, ratio %.2f, goal <= 2.5 (linear: 2.0) %s\n",
                    full, half, ratio, ratio <= 2.5 ? "met" : "NOT MET");
    }
    return 0;
}
