// Whole-process start-up of the program on an empty and on the large database: wall time to the idle
// main window, and the peak proportional memory (PSS) of the process meanwhile. Each measurement runs
// this program again as a child ("--child HOME MODE"), which builds the program's forms, shows the
// main window, lets the start-up run and stops at the first idle moment after it.
//
// The start-up pack is measured on the large database with 200,000 of its 1,000,000 estimate items
// soft-deleted, and on the same share at half size: a linear pack takes about half the time there.
// The upgrade of 1,000,000 estimate items from the earlier structure runs in a child too ("--upgrade
// COUNT"), so that the four large-database figures and their ratios are printed together at the end
// of the run.
#include "common/earlier_items_upgrade.h"
#include "common/large_database.h"
#include "core/main_screen.h"
#include "core/program_entry.h"
#include "core/startup_services.h"
#include "platform/dbf/table.h"
#include "platform/os/app_paths.h"
#include "platform/os/clock.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include <unistd.h>

using namespace costrel;

namespace {

// ---- the child: one start of the program ----

// Read without Qt: the sampler thread starts before the application object, and Qt takes the
// first thread that uses it for the main thread.
long pssKilobytes()
{
    std::FILE* rollup = std::fopen("/proc/self/smaps_rollup", "r");
    if (!rollup)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, rollup))
        if (std::sscanf(line, "Pss: %ld kB", &kb) == 1)
            break;
    std::fclose(rollup);
    return kb;
}

// Samples PSS until stopped; reading smaps_rollup walks the page tables (the mapped 727 MB file's
// too), so not too often: at 50 ms the sampling took a twentieth of the large start's time.
class PssSampler {
public:
    PssSampler()
        : thread_([this] {
              while (!stop_) {
                  peak_ = std::max(peak_.load(), pssKilobytes());
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
          })
    {
    }
    long stop()
    {
        stop_ = true;
        thread_.join();
        return std::max(peak_.load(), pssKilobytes());
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    std::thread thread_;
};

// The date of the last maintenance run: today, or long ago so that the start-up packs.
void setLastPack(bool due)
{
    const QString folder = os::AppPaths::programFolder();
    if (!dbf::tableExists(folder, QStringLiteral("params.dbf")))
        return; // the first start packs anyway
    dbf::Table params;
    params.open(folder, QStringLiteral("params.dbf"));
    params.read(1);
    params.setDate("RIDATE1", os::currentDateTime().date().addDays(due ? -30 : 0));
    params.write();
}

// The program's services with the start-up pack timed: the pack's own seconds, without the process
// and window start around it, which do not grow with the data.
class TimedPackServices : public core::StartupServices {
public:
    double packSeconds = -1;
    void PackAndReindexAll(core::TMainScreen& screen) override
    {
        QElapsedTimer timer;
        timer.start();
        core::StartupServices::PackAndReindexAll(screen);
        packSeconds = std::max(packSeconds, 0.0) + timer.nsecsElapsed() / 1e9;
    }
};

int runChild(const QString& home, const QString& mode, int argc, char** argv)
{
    PssSampler sampler;
    qputenv("COSTREL_HOME", home.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_RUNTIME_DIR", QDir(home).filePath(QStringLiteral("runtime")).toLocal8Bit());
    QDir(home).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(QDir(home).filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QApplication app(argc, argv);
    setLastPack(mode == u"pack");
    TimedPackServices services;
    core::ProgramEntry entry(services);
    entry.createForms();
    core::TMainScreen* screen = entry.mainScreen();
    if (!screen)
        return 1;
    // Connected after the window's own handler: runs once the start-up is through, and the zero
    // timer then fires when the events it left (painting the grids) are done. exit(), not quit():
    // quit() closes the windows first, and closing the main window runs the shut-down (with its
    // automatic backup of the whole database), which is not part of the start-up.
    QObject::connect(screen->Start, &QTimer::timeout, &app,
                     [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); }); });
    screen->show();
    QApplication::exec();
    std::printf("pss_kb %ld\n", sampler.stop());
    if (services.packSeconds >= 0)
        std::printf("pack_s %.6f\n", services.packSeconds);
    std::fflush(stdout);
    std::_Exit(0); // the shut-down is not part of the start-up
}

// The upgrade of earlier estimate items, in a child of its own like the starts (it needs the
// application for its busy cursor). Prints the seconds.
int runUpgradeChild(int count, int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("upgrade_s %.6f\n", bench::timeEstimateItemsUpgrade(count));
    std::fflush(stdout);
    std::_Exit(0);
}

// ---- the parent: the benchmarks ----

std::string self;
std::map<std::string, double> figures; // name -> seconds or MB, for the summary

struct ChildResult {
    double seconds = 0;
    double pssMb = 0;
    double packSeconds = -1; // the pack step alone, when the start packed
};

ChildResult startChild(const QString& home, const char* mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QString::fromStdString(self), {QStringLiteral("--child"), home, QString::fromLatin1(mode)});
    child.waitForFinished(-1);
    ChildResult result;
    result.seconds = timer.nsecsElapsed() / 1e9;
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("pss_kb ");
    if (child.exitCode() != 0 || at < 0)
        throw std::runtime_error("the child start-up failed: " + out.toStdString());
    result.pssMb = out.mid(at + 7, out.indexOf('\n', at) - at - 7).trimmed().toDouble() / 1024.0;
    if (const qsizetype pack = out.indexOf("pack_s "); pack >= 0)
        result.packSeconds = out.mid(pack + 7).trimmed().toDouble();
    return result;
}

// A home with a database in its default place, started once so that the first run is behind it.
// The database as generated is kept beside it: the first run packs, so it would not be the same.
struct Home {
    QTemporaryDir root;
    QString database() const { return root.filePath(QStringLiteral("data/database")); }
    std::filesystem::path pristine() const { return root.filePath(QStringLiteral("pristine")).toStdString(); }
    explicit Home(const bench::LargeDatabaseSizes* sizes)
    {
        if (sizes) {
            bench::generateLargeDatabase(database(), *sizes);
            std::filesystem::copy(database().toStdString(), pristine(),
                                  std::filesystem::copy_options::recursive);
        }
        startChild(root.path(), "nopack");
        if (sizes)
            restore();
    }
    // Puts the database back as generated.
    void restore() const
    {
        const std::filesystem::path folder = database().toStdString();
        std::filesystem::remove_all(folder);
        std::filesystem::copy(pristine(), folder, std::filesystem::copy_options::recursive);
        ::sync(); // written back before the start, as a database that has been there a while
    }
};

Home& emptyHome()
{
    static Home home(nullptr);
    return home;
}

Home& largeHome()
{
    static const bench::LargeDatabaseSizes sizes;
    static Home home(&sizes);
    return home;
}

void BM_StartupEmpty(benchmark::State& state)
{
    Home& home = emptyHome();
    ChildResult last;
    double best = 1e9;
    for (auto _ : state) {
        last = startChild(home.root.path(), "nopack");
        state.SetIterationTime(last.seconds);
        best = std::min(best, last.seconds);
    }
    state.counters["PSS_MB"] = last.pssMb;
    figures["startup_empty_s"] = best;
}
BENCHMARK(BM_StartupEmpty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartupLarge(benchmark::State& state)
{
    Home& home = largeHome();
    ChildResult last;
    double best = 1e9, peak = 0;
    for (auto _ : state) {
        last = startChild(home.root.path(), "nopack");
        state.SetIterationTime(last.seconds);
        best = std::min(best, last.seconds);
        peak = std::max(peak, last.pssMb);
    }
    state.counters["PSS_MB"] = peak;
    figures["startup_large_s"] = best;
    figures["startup_large_pss_mb"] = peak;
}
BENCHMARK(BM_StartupLarge)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A start-up that packs a fresh copy of the database with a fifth of its items soft-deleted.
void startupPack(benchmark::State& state, double scale, const char* figure)
{
    bench::LargeDatabaseSizes sizes;
    sizes.scale = scale;
    sizes.deletedShare = 0.2;
    Home home(&sizes);
    double best = 1e9, bestPack = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        home.restore();
        state.ResumeTiming();
        const ChildResult result = startChild(home.root.path(), "pack");
        state.SetIterationTime(result.seconds);
        best = std::min(best, result.seconds);
        bestPack = std::min(bestPack, result.packSeconds);
    }
    state.counters["deleted_items"] = bench::deletedEstimateItems(sizes);
    state.counters["pack_step_s"] = bestPack;
    figures[figure] = best;
    figures[std::string(figure) + "_step"] = bestPack;
}

void BM_StartupPackLarge(benchmark::State& state)
{
    startupPack(state, 1.0, "pack_full_s");
}
BENCHMARK(BM_StartupPackLarge)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_StartupPackHalf(benchmark::State& state)
{
    startupPack(state, 0.5, "pack_half_s");
}
BENCHMARK(BM_StartupPackHalf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The last of the four large-database figures, so that one run prints them all.
void BM_UpgradeEarlierItems(benchmark::State& state)
{
    double best = 1e9;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromStdString(self), {QStringLiteral("--upgrade"), QStringLiteral("1000000")});
        child.waitForFinished(-1);
        const QByteArray out = child.readAllStandardOutput();
        const qsizetype at = out.indexOf("upgrade_s ");
        if (child.exitCode() != 0 || at < 0)
            throw std::runtime_error("the upgrade child failed: " + out.toStdString());
        const double seconds = out.mid(at + 10).trimmed().toDouble();
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    figures["upgrade_s"] = best;
}
BENCHMARK(BM_UpgradeEarlierItems)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void printSummary()
{
    auto has = [](const char* name) { return figures.count(name) > 0; };
    std::printf("\nStart-up figures (best of the runs):\n");
    if (has("startup_empty_s") && has("startup_large_s"))
        std::printf("  start-up, large database: %.3f s; empty: %.3f s; ratio %.2f (goal < 3)\n",
                    figures["startup_large_s"], figures["startup_empty_s"],
                    figures["startup_large_s"] / figures["startup_empty_s"]);
    if (has("pack_full_s"))
        std::printf("  start-up pack, 200,000 of 1,000,000 items deleted: %.3f s (goal < 3 s)\n",
                    figures["pack_full_s"]);
    if (has("pack_full_s") && has("pack_half_s"))
        std::printf("  start-up pack at half size: %.3f s; ratio %.2f (goal <= 0.55)\n",
                    figures["pack_half_s"], figures["pack_half_s"] / figures["pack_full_s"]);
    if (has("pack_full_s_step") && has("pack_half_s_step"))
        std::printf(
            "  the pack step alone: %.3f s at full size, %.3f s at half size; ratio %.2f (goal <= 0.55)\n",
            figures["pack_full_s_step"], figures["pack_half_s_step"],
            figures["pack_half_s_step"] / figures["pack_full_s_step"]);
    if (has("startup_large_pss_mb"))
        std::printf("  peak PSS at start-up, large database: %.0f MB (goal < 300 MB)\n",
                    figures["startup_large_pss_mb"]);
    if (has("upgrade_s"))
        std::printf("  upgrade of 1,000,000 estimate items from the earlier structure: %.3f s (goal < 3 s)\n",
                    figures["upgrade_s"]);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::string(argv[1]) == "--child")
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc, argv);
    if (argc >= 3 && std::string(argv[1]) == "--upgrade")
        return runUpgradeChild(std::stoi(argv[2]), argc, argv);
    self = std::filesystem::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
