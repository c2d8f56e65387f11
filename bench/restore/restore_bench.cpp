// Smart restore of a backup of the large database into a live database of the same size whose
// records differ in one in ten (the backup newer there, so those are written), at half, full and double
// size, beside its floor in the same run (the archive extracted and its files synced). The restore runs
// as a user meets it: the program is started on the database in a child process ("--window HOME
// ARCHIVE"), the archive chosen in the Utilities tab's file list and its "Smart restore" button
// clicked, so every step of the button's path is timed (the reopen, the pack, the views shown afresh).
// Also "Empty database" of all customers and estimates of the large database, pack included (the pack
// keeps soft-deleted records only while the installation syncs, so here it removes them).
//
//   bench_restore [--benchmark_filter=...]      COSTREL_BENCH_DIR: where the data go (default /tmp)
#include "common/child_output.h"
#include "common/large_database.h"
#include "common/offscreen_benchmarks.h"
#include "common/paint_gap_meter.h"
#include "core/main_screen.h"
#include "core/program_entry.h"
#include "core/startup_services.h"
#include "data/database_creation.h"
#include "data/database_open.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/pack_reindex.h"
#include "data/table_schema.h"
#include "exchange/backup_archive.h"
#include "exchange/backup_media_panel.h"
#include "exchange/database_emptier.h"
#include "exchange/smart_restore.h"
#include "platform/dbf/file_handle.h"
#include "platform/dbf/table.h"
#include "platform/lha/lha_reader.h"
#include "platform/os/app_paths.h"
#include "platform/os/clock.h"
#include "platform/os/file_writes.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/message_box.h"

#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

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

std::map<double, double> restoreSeconds; // scale -> seconds
std::map<double, double> floorSeconds;   // scale -> seconds of the extraction and sync
std::map<double, double> restoreLoads;   // scale -> load average when the restore ended
std::map<double, qint64> restoreGaps;    // scale -> longest gap between two paints, ms

// ---- the child: the program started on a home, and its Restore button clicked ----

// The date of the last maintenance run today, so that the start does not pack.
void setNoPackDue()
{
    const QString folder = os::AppPaths::programFolder();
    if (!dbf::tableExists(folder, QStringLiteral("params.dbf")))
        return; // the first start packs anyway
    dbf::Table params;
    params.open(folder, QStringLiteral("params.dbf"));
    params.read(1);
    params.setDate("RIDATE1", os::currentDateTime().date());
    params.write();
}

// Chooses the archive in the file list as a click would, clicks "Smart restore" and prints how long the
// restore took, the longest time the window went without painting and the status it ended with.
void clickRestore(core::TMainScreen& screen, const QString& archive)
{
    auto* panel = screen.Utilities ? screen.Utilities->findChild<exchange::BackupMediaPanel*>() : nullptr;
    if (!panel)
        throw std::runtime_error("no backup panel");
    data::MainState& state = screen.State;
    state.BackupFolder = QFileInfo(archive).path();
    panel->ShowBackupFolder();
    const QList<QListWidgetItem*> items =
        panel->FileListBox->findItems(QFileInfo(archive).fileName(), Qt::MatchExactly);
    if (items.isEmpty())
        throw std::runtime_error("the archive is not in the file list");
    panel->FileListBox->setCurrentItem(items.first());
    YesToAll yes;
    // After the restore the program asks for a restart and closes; here it stays to be measured.
    state.CloseMainWindow = [] {};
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
            std::fprintf(stderr, "%8.3f  %d  %s\n", clock.nsecsElapsed() / 1e9, panelNumber,
                         qPrintable(text));
        if (!text.isEmpty()) {
            meter.doing = QStringLiteral("%1: %2").arg(panelNumber).arg(text);
            lastStatus = text;
        }
        if (shown)
            shown(panelNumber, text);
    };
    clock.start();
    meter.restart();
    panel->Restore->click();
    meter.repaint(); // a gap that lasted to the end counts too
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("restore_s %.6f\npaint_gap_ms %lld\nprogress_texts %d\n", seconds,
                meter.longestGapMilliseconds(), progress);
    std::printf("paint_gap_from\t%s\npaint_gap_to\t%s\nlast_status\t%s\n", qPrintable(meter.longestGapFrom()),
                qPrintable(meter.longestGapAt()), qPrintable(lastStatus));
}

// Starts the program on the home; with an archive, restores it through the window once started.
int runWindowChild(const QString& home, const QString& archive, int argc, char** argv)
{
    bench::useOffscreenHome(home);
    QApplication app(argc, argv);
    setNoPackDue();
    core::StartupServices services;
    core::ProgramEntry entry(services);
    entry.createForms();
    core::TMainScreen* screen = entry.mainScreen();
    if (!screen)
        return 1;
    int result = 0;
    // Connected after the window's own handler: runs once the start-up is through.
    QObject::connect(screen->Start, &QTimer::timeout, &app, [&] {
        QTimer::singleShot(0, qApp, [&] {
            try {
                if (!archive.isEmpty())
                    clickRestore(*screen, archive);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s\n", error.what());
                result = 1;
            }
            QCoreApplication::exit(0);
        });
    });
    screen->show();
    QApplication::exec();
    std::fflush(stdout);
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
    child.start(QString::fromStdString(self), arguments);
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error("the program's child failed: " + out.toStdString());
    return bench::parseChildOutput(out);
}

void BM_SmartRestore(benchmark::State& bench)
{
    const double scale = double(bench.range(0)) / 100.0;
    bench::LargeDatabaseSizes sizes;
    sizes.scale = scale;
    for (auto _ : bench) {
        bench.PauseTiming();
        QTemporaryDir home(BenchRoot() + "/costrel-restore-XXXXXX");
        const QString database = home.filePath("data/database");
        bench::generateLargeDatabase(database, sizes);
        runWindow(home.path(), {}); // the program's first start on the database: it installs itself
        const QString archives = home.filePath("archives");
        QDir().mkpath(archives);
        const QString archive = archives + "/CWXData_bench.zip";
        exchange::WriteBackupArchive(archive, database, exchange::FilesToBackUp(database, "CWXData"), {});
        const int aged = AgeOneInTen(database);
        const double floor = ExtractAndSyncSeconds(archive, home.filePath("floor"));
        bench.ResumeTiming();

        const WindowResult restored = runWindow(home.path(), archive);

        bench.PauseTiming();
        const double seconds = restored.values.count("restore_s") ? restored.values.at("restore_s") : -1;
        const qint64 gap =
            restored.values.count("paint_gap_ms") ? qint64(restored.values.at("paint_gap_ms")) : -1;
        auto text = [&](const char* name) {
            return restored.texts.count(name) ? restored.texts.at(name) : std::string();
        };
        std::printf("smart restore through the window at %.2f of the large database: longest gap between "
                    "paints %lld ms (goal <= 200 ms: %s)\n  the longest gap began at: %s\n  and ended at: "
                    "%s\n  the restore ended with the status \"%s\"\n",
                    scale, gap, gap >= 0 && gap <= 200 ? "met" : "NOT MET", text("paint_gap_from").c_str(),
                    text("paint_gap_to").c_str(), text("last_status").c_str());
        if (text("last_status") != "Completed database update")
            bench.SkipWithError("the restore did not complete");
        restoreSeconds[scale] =
            restoreSeconds.count(scale) ? std::min(restoreSeconds[scale], seconds) : seconds;
        floorSeconds[scale] = floorSeconds.count(scale) ? std::min(floorSeconds[scale], floor) : floor;
        restoreLoads[scale] = LoadNow();
        restoreGaps[scale] = std::max(restoreGaps[scale], gap);
        bench.SetIterationTime(seconds);
        bench.counters["floor_s"] = floor;
        bench.counters["to_floor"] = seconds / floor;
        bench.counters["aged_records"] = aged;
        bench.counters["progress_texts"] =
            restored.values.count("progress_texts") ? restored.values.at("progress_texts") : 0;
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
    for (const auto& [scale, seconds] : restoreSeconds) {
        const double floor = floorSeconds[scale];
        std::printf(
            "Smart restore at %.2f of the large database: %.1f s against its floor (archive extracted, "
            "files synced) %.1f s: %.2f, goal <= 3.0 %s; longest gap between paints %lld ms, goal <= "
            "200 ms %s; load %.1f\n",
            scale, seconds, floor, seconds / floor, seconds / floor <= 3.0 ? "met" : "NOT MET",
            restoreGaps[scale], restoreGaps[scale] <= 200 ? "met" : "NOT MET", restoreLoads[scale]);
    }
    if (restoreSeconds.count(0.5) && restoreSeconds.count(1.0)) {
        const double ratio = restoreSeconds[1.0] / restoreSeconds[0.5];
        std::printf("Smart restore: full %.1f s, half %.1f s, ratio %.2f, goal <= 2.5 (linear: 2.0) %s\n",
                    restoreSeconds[1.0], restoreSeconds[0.5], ratio, ratio <= 2.5 ? "met" : "NOT MET");
    }
    return 0;
}
