// Whole-process start-up of the program, each start in a child process ("--child HOME MODE") that
// builds the program's forms, shows the main window, lets the start-up run and stops at the first
// idle moment after it. Timed at full and at half size of the large database:
//
//   normal start        large database against the empty one, and the peak proportional memory (PSS)
//   closed-once start   as users meet it: each program closed once with a customer and its estimate
//                       remembered; large against empty in interleaved pairs, the large one with its
//                       items file and with every table dropped from the page cache, and the bytes
//                       each start had read from the disk (read_bytes and major faults of the child)
//                       and, for the cached pairs, each start to the first moment every thread of the
//                       program is idle (its work aside, advice and side files done)
//   first start         the program's first start on a data folder made elsewhere: it stamps every
//                       record, refreshes every estimate and packs twice
//   pack start, marks   200,000 of 1,000,000 items soft-deleted: the pack runs before the purge,
//                       which marks them
//   pack start, removes the start after it, on the same files: the marked items leave the file
//   pack start, nothing the start after that: nothing left to remove
//   after a first start the first start over a folder made elsewhere, the two starts after it and one
//                       after a close, every table out of the page cache: the bytes each reads
//
// Beside each start that does work in proportion to the data stands its floor, timed in the same run:
// a normal start on the same files, plus the least work of its steps done with plain reads and
// writes of those files (copying what survives and syncing it, or reading every table once and
// writing its tags). The two-word find of the Parts tab with its first screen is
// set beside a raw read of the parts file, and the upgrade of 1,000,000 estimate items from the
// earlier structure runs in a child too ("--upgrade COUNT"). Every start also tells the longest time its
// window went without painting, from its first showing to the end of the start-up (goal 200 ms).
#include "catalog/catalog_find.h"
#include "common/child_output.h"
#include "common/database_aging.h"
#include "common/earlier_items_upgrade.h"
#include "common/large_database.h"
#include "common/offscreen_benchmarks.h"
#include "common/outside_paint_probe.h"
#include "common/paint_gap_meter.h"
#include "core/main_screen.h"
#include "core/program_entry.h"
#include "core/startup_services.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/view_filter.h"
#include "estimates/estimate_page.h"
#include "platform/dbf/table.h"
#include "platform/os/app_paths.h"
#include "platform/os/clock.h"
#include "platform/os/heap_setup.h"
#include "platform/os/settings_writer.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/radio_group.h"
#include "startup/startup_floors.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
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
// too), so not too often: at 50 ms the sampling took a twentieth of the large start's time. The stop
// wakes the sampler at once: a sleep to the end of its interval would be timed as part of the start.
class PssSampler {
public:
    PssSampler()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              while (!stop_) {
                  peak_ = std::max(peak_, pssKilobytes());
                  woken_.wait_for(lock, std::chrono::milliseconds(100));
              }
          })
    {
    }
    long stop()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        woken_.notify_one();
        thread_.join();
        return std::max(peak_, pssKilobytes());
    }

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    bool stop_ = false;
    long peak_ = 0;
    std::thread thread_;
};

// What this process has had read from the disk so far: the bytes the storage layer fetched for it, by
// reads and by faults through its maps, on every thread; and its major page faults. Neither moves
// with the machine's load.
void printDiskReads()
{
    long long readBytes = -1, majorFaults = -1;
    if (std::FILE* io = std::fopen("/proc/self/io", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, io))
            if (std::sscanf(line, "read_bytes: %lld", &readBytes) == 1)
                break;
        std::fclose(io);
    }
    if (std::FILE* stat = std::fopen("/proc/self/stat", "r")) {
        char text[4096];
        const size_t n = std::fread(text, 1, sizeof text - 1, stat);
        text[n] = 0;
        std::fclose(stat);
        // After the command name in parentheses: state, then fields 4..; majflt is field 12.
        if (const char* after = std::strrchr(text, ')')) {
            unsigned long long fields[10] = {};
            char state = 0;
            if (std::sscanf(after + 1, " %c %llu %llu %llu %llu %llu %llu %llu %llu %llu", &state, &fields[0],
                            &fields[1], &fields[2], &fields[3], &fields[4], &fields[5], &fields[6],
                            &fields[7], &fields[8]) == 10)
                majorFaults = static_cast<long long>(fields[8]);
        }
    }
    std::printf("read_bytes %lld\nmajor_faults %lld\n", readBytes, majorFaults);
    // Time on the processor, the kernel's apart: where a slow start's time went.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("cpu_user_s %.3f\ncpu_system_s %.3f\n", usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6,
                usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6);
}

// Whether a thread of this process other than the calling one runs or waits for the disk now (state R
// or D in /proc/self/task/TID/stat).
bool otherThreadRunning()
{
    const QString self = QString::number(::gettid());
    for (const QString& tid :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (tid == self)
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype after = text.lastIndexOf(')');
        if (after >= 0 && after + 2 < text.size() && (text[after + 2] == 'R' || text[after + 2] == 'D'))
            return true;
    }
    return false;
}

// Waits until every thread of the program has nothing left to do, and returns the wall-clock moment
// the last of them stopped: the other threads took no processor time and none ran or waited for the
// disk for 30 ms on end (their work aside, the background queue's advice, side files written).
double waitUntilEveryThreadIdle()
{
    auto othersCpu = [] {
        timespec process{}, thread{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread);
        return double(process.tv_sec - thread.tv_sec) + double(process.tv_nsec - thread.tv_nsec) / 1e9;
    };
    double lastBusyAt = bench::wallClockSeconds(), cpu = othersCpu();
    const double giveUpAt = lastBusyAt + 60;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const double now = bench::wallClockSeconds(), used = othersCpu();
        if (used - cpu > 50e-6 || otherThreadRunning())
            lastBusyAt = now;
        cpu = used;
        if (now - lastBusyAt >= 0.030 || now > giveUpAt)
            return lastBusyAt;
    }
}

// The estimate the start shows and how its items were found.
void printShownEstimate(core::TMainScreen& screen)
{
    if (!screen.Data || !screen.EstimateTab)
        return;
    dataset::TableComponent& estimates = screen.Data->ProjectsTable;
    dataset::TableComponent& items = screen.Data->EstimateTable;
    estimates::EstimateItemIndex& index = screen.EstimateTab->items().index();
    const long long pid =
        estimates.isOpen() && !estimates.isEmpty() ? static_cast<long long>(estimates.integer("PID")) : 0LL;
    // Counted before the estimate's rows are asked for here (which reads nothing more once indexed).
    const int fullReads = index.fullReads(), sideFiles = index.sideFilesTaken();
    const size_t rows = fullReads > 0 ? index.recordsOf(pid).size() : 0;
    std::printf("shown_estimate %lld\nestimate_rows %zu\nshown_items %d\nindex_full_reads %d\n"
                "index_side_files %d\n",
                pid, rows, items.isOpen() ? items.recordCount() : -1, fullReads, sideFiles);
}

// Before a close: a customer half way down the list, as a user would leave one, and its first estimate.
void chooseCustomer(core::TMainScreen& screen)
{
    if (!screen.Data)
        return;
    dataset::TableComponent& customers = screen.Data->CompanyTable;
    if (customers.isOpen() && customers.rowCount() > 1)
        customers.moveToRow(customers.rowCount() / 2);
}

// The program's services with the long steps timed: their own seconds, without the process and
// window start around them, which do not grow with the data.
class TimedServices : public core::StartupServices {
public:
    double packSeconds = -1, stampSeconds = -1, updateSeconds = -1;
    void PackAndReindexAll(core::TMainScreen& screen) override
    {
        time(packSeconds, [&] { core::StartupServices::PackAndReindexAll(screen); });
    }
    void StampAllTables(core::TMainScreen& screen, bool firstRunDefaults) override
    {
        time(stampSeconds, [&] { core::StartupServices::StampAllTables(screen, firstRunDefaults); });
    }
    void UpdateAllEstimates(core::TMainScreen& screen) override
    {
        time(updateSeconds, [&] { core::StartupServices::UpdateAllEstimates(screen); });
    }

private:
    template <typename Step> static void time(double& sum, Step step)
    {
        QElapsedTimer timer;
        timer.start();
        step();
        sum = std::max(sum, 0.0) + timer.nsecsElapsed() / 1e9;
    }
};

// How long the window goes without painting, from its first showing to the end of the start-up.
// The meter asks for a paint every 10 ms, as an animation would, so its longest gap is the longest
// time the event loop did not run: the figure set against the goal. The main window's own paints are
// timed beside it; it paints only what changed (its status panels at once, with each new text), so a
// long gap there may also be a time with nothing new to show.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget& mainWindow) : mainWindow_(mainWindow) { qApp->installEventFilter(this); }
    // From the window's first showing on.
    void start()
    {
        meter_.restart();
        mainPaints_.restart();
    }
    // Where the start-up is now: the status text last shown.
    void setDoing(const QString& text)
    {
        meter_.doing = text;
        doing_ = text;
    }
    // A gap that lasted to the end counts too.
    void stop() { meter_.repaint(); }
    void print() const
    {
        std::printf("paint_gap_ms %lld\npaint_gap_from\t%s\npaint_gap_to\t%s\n",
                    meter_.longestGapMilliseconds(), qPrintable(meter_.longestGapFrom()),
                    qPrintable(meter_.longestGapAt()));
        std::printf(
            "main_paints %d\nmain_paint_gap_ms %lld\nmain_paint_gap_from\t%s\nmain_paint_gap_to\t%s\n",
            mainPaints_.paints(), mainPaints_.longestMilliseconds(), qPrintable(mainPaints_.longestFrom()),
            qPrintable(mainPaints_.longestAt()));
        std::printf("first_main_paint_at %.6f\n", firstPaintAt_);
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !target->isWidgetType() ||
            static_cast<QWidget*>(target)->window() != &mainWindow_)
            return false;
        mainPaints_.painted(doing_);
        if (firstPaintAt_ == 0)
            firstPaintAt_ = bench::wallClockSeconds();
        return false;
    }

private:
    QWidget& mainWindow_;
    double firstPaintAt_ = 0; // wall-clock seconds
    bench::PaintGapMeter meter_;
    bench::PaintGaps mainPaints_;
    QString doing_;
};

// The status texts the start shows: how many, and the longest wait between two of them (from the
// first text to the last), which is how long the window tells the user nothing new.
class StatusLog {
public:
    void attach(data::MainState& state, PaintWatch& paints)
    {
        shown_ = state.ShowStatusText;
        state.ShowStatusText = [this, &paints](int panel, const QString& text) {
            if (!text.isEmpty())
                paints.setDoing(QStringLiteral("%1: %2").arg(panel).arg(text));
            shown_(panel, text);
            if (text.isEmpty())
                return;
            const double now = clock_.nsecsElapsed() / 1e9;
            if (count_ > 0)
                longestGap_ = std::max(longestGap_, now - last_);
            last_ = now;
            ++count_;
            if (qEnvironmentVariableIsSet("COSTREL_BENCH_STATUS"))
                std::fprintf(stderr, "%8.3f  %d  %s\n", now, panel, qPrintable(text));
        };
        clock_.start();
    }
    // The table engine's own steps inside a pack (its copying every 100,000 records, the commit), on
    // the same clock: where a long pack of one table spends its time.
    void attachEngineSteps()
    {
        if (!qEnvironmentVariableIsSet("COSTREL_BENCH_STATUS"))
            return;
        dbf::setMaintenanceStepHook([this](std::string_view step) {
            if (step != "block rewritten")
                std::fprintf(stderr, "%8.3f     engine: %.*s\n", clock_.nsecsElapsed() / 1e9,
                             static_cast<int>(step.size()), step.data());
        });
    }
    int count() const { return count_; }
    double longestGap() const { return longestGap_; }

private:
    std::function<void(int, const QString&)> shown_;
    QElapsedTimer clock_;
    int count_ = 0;
    double last_ = 0, longestGap_ = 0;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Lets the window do what a click left for it (layouts, posted events) and paint what changed: the time
// until the user sees the outcome. Twice, as a long step's slice does: a repaint asked for while the
// first pass ran is painted by the second.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The processor time of the whole program so far, every thread's, user and system.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The program's resident memory in kB, from /proc/self/status: the peak since the last reset
// ("VmHWM:") or now ("VmRSS:"). Mapped pages of files the program touched count in both.
long residentKb(const char* line)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char text[256];
    long kb = -1;
    const size_t length = std::strlen(line);
    while (std::fgets(text, sizeof text, status))
        if (std::strncmp(text, line, length) == 0) {
            kb = std::strtol(text + length, nullptr, 10);
            break;
        }
    std::fclose(status);
    return kb;
}

// Starts the peak of the resident memory again from what is resident now; returns that.
long restartResidentPeak()
{
    if (std::FILE* reset = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", reset);
        std::fclose(reset);
    }
    return residentKb("VmRSS:");
}

// The Parts tab's find as a user meets it: the phrase in the box, "Find" clicked and the window painted
// with the matches; "Undo" clicked and the window painted with every part again. Each round beside a raw
// read of the parts file and one repaint of the parts grid as it stands, its cells and headers with its
// frame (what a find cannot do without); 7 rounds, interleaved, and their medians, printed under names
// that begin with `prefix`. The repaint of the grid's frame alone is printed too: the cells and headers
// are widgets of their own, which a repaint of the grid leaves as they are, and the floor was once taken
// so. The rows are checked against the find's own walk, and "Undo" must leave the record it found
// current.
void findRounds(core::TMainScreen& screen, const QString& words, const char* prefix)
{
    screen.TabControl->setCurrentWidget(screen.Materials);
    settle();
    auto* phrase = screen.findChild<QLineEdit*>(QStringLiteral("PartCode"));
    auto* find = screen.findChild<QPushButton*>(QStringLiteral("LookUpPart"));
    auto* undo = screen.findChild<QPushButton*>(QStringLiteral("ClearPartsFilter"));
    auto* by = screen.findChild<widgets::RadioGroup*>(QStringLiteral("SelectPartsLookup"));
    widgets::DBGrid* grid = screen.PartsGrid;
    if (!phrase || !find || !undo || !by || !grid || !screen.Data)
        throw std::runtime_error("the Parts tab's find is missing");
    by->setItemIndex(1); // by description
    dataset::TableComponent& parts = screen.Data->PartsTable;
    const QString file = parts.engineTable().filePath();
    const int expected = catalog::FindByWords(screen.Data->PartsTable3, QStringLiteral("DESC"),
                                              QStringLiteral("PARTID"), words)
                             .matches;
    const int everyPart = parts.recordCount();
    std::vector<double> finds, undos, raws, repaints, frameRepaints, findRatios, floorRatios,
        frameFloorRatios, undoRatios, findCpus, rawCpus, findCpuRatios;
    double addedPeakMb = 0; // the most a click on "Find" added to the resident peak, its paint included
    double undoAddedPeakMb = 0;
    bool exact = true;
    const int rounds = qEnvironmentVariableIntValue("COSTREL_BENCH_FIND_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("COSTREL_BENCH_FIND_ROUNDS")
                           : 7;
    for (int round = 0; round < rounds; ++round) {
        double cpu = processCpuSeconds();
        const double raw = bench::rawReadSeconds(file);
        const double rawCpu = processCpuSeconds() - cpu;
        // The phrase is shown before the clock starts: the find is timed from the click on "Find".
        phrase->setText(words);
        settle();
        QElapsedTimer timer;
        timer.start();
        grid->repaint(); // painted and put on the screen before it returns
        const double frameRepaint = timer.nsecsElapsed() / 1e9;
        settle();
        timer.restart();
        for (QWidget* part :
             {grid->viewport(), grid->horizontalHeader()->viewport(), grid->verticalHeader()->viewport()})
            part->update();
        grid->repaint(); // with the parts marked above, in one paint
        const double repaint = timer.nsecsElapsed() / 1e9;
        settle();
        const long residentBefore = restartResidentPeak();
        timer.restart();
        cpu = processCpuSeconds();
        find->click();
        settle();
        const double found = timer.nsecsElapsed() / 1e9;
        const double foundCpu = processCpuSeconds() - cpu;
        addedPeakMb = std::max(addedPeakMb, (residentKb("VmHWM:") - residentBefore) / 1024.0);
        exact = exact && parts.recordCount() == expected;
        const int current = parts.physicalRecord();
        const long residentBeforeUndo = restartResidentPeak();
        timer.restart();
        undo->click();
        settle();
        const double undone = timer.nsecsElapsed() / 1e9;
        undoAddedPeakMb = std::max(undoAddedPeakMb, (residentKb("VmHWM:") - residentBeforeUndo) / 1024.0);
        exact = exact && parts.recordCount() == everyPart && parts.physicalRecord() == current;
        raws.push_back(raw);
        repaints.push_back(repaint);
        frameRepaints.push_back(frameRepaint);
        frameFloorRatios.push_back(found / (raw + frameRepaint));
        finds.push_back(found);
        undos.push_back(undone);
        findRatios.push_back(found / raw);
        floorRatios.push_back(found / (raw + repaint));
        findCpus.push_back(foundCpu);
        rawCpus.push_back(rawCpu);
        findCpuRatios.push_back(foundCpu / rawCpu);
        undoRatios.push_back(undone / raw);
    }
    auto print = [prefix](const char* name, const char* format, double value) {
        std::printf("%s%s ", prefix, name);
        std::printf(format, value);
        std::printf("\n");
    };
    print("s", "%.6f", median(finds));
    print("undo_s", "%.6f", median(undos));
    print("raw_s", "%.6f", median(raws));
    print("repaint_s", "%.6f", median(repaints));
    print("ratio", "%.4f", median(findRatios));
    print("floor_ratio", "%.4f", median(floorRatios));
    print("frame_repaint_s", "%.6f", median(frameRepaints));
    print("frame_floor_ratio", "%.4f", median(frameFloorRatios));
    print("undo_ratio", "%.4f", median(undoRatios));
    print("matches", "%.0f", expected);
    print("parts", "%.0f", everyPart);
    print("exact", "%.0f", exact ? 1 : 0);
    print("cpu_s", "%.6f", median(findCpus));
    print("raw_cpu_s", "%.6f", median(rawCpus));
    print("cpu_ratio", "%.4f", median(findCpuRatios));
    print("added_peak_mb", "%.2f", addedPeakMb);
    print("undo_added_peak_mb", "%.2f", undoAddedPeakMb);
}

int runChild(const QString& home, const QString& mode, int argc, char** argv)
{
    os::PrepareHeapForLargeLists(); // as the program does, before any thread
    PssSampler sampler;
    bench::useOffscreenHome(home);
    bench::showOnDisplayWhenProbed();
    QApplication app(argc, argv);
    bench::setLastPack(mode == u"pack");
    TimedServices services;
    core::ProgramEntry entry(services);
    std::printf("forms_from %.6f\n", bench::wallClockSeconds());
    entry.createForms();
    std::printf("forms_to %.6f\n", bench::wallClockSeconds());
    core::TMainScreen* screen = entry.mainScreen();
    if (!screen)
        return 1;
    PaintWatch paints(*screen);
    StatusLog status;
    status.attach(screen->State, paints);
    status.attachEngineSteps();
    // Connected after the window's own handler: runs once the start-up is through, and the zero
    // timer then fires when the events it left (painting the grids) are done. exit(), not quit():
    // quit() closes the windows first, and closing the main window runs the shut-down (with its
    // automatic backup of the whole database), which is not part of the start-up.
    // Mode "close" closes the program as a user does once the start-up is through, leaving a customer
    // and its estimate remembered, and lets its shut-down run.
    const bool close = mode == u"close";
    const bool findMode = mode == u"find";
    QObject::connect(screen->Start, &QTimer::timeout, &app, [&paints, screen, close, findMode] {
        QTimer::singleShot(0, qApp, [&paints, screen, close, findMode] {
            paints.stop();
            std::printf("through_at %.6f\n", bench::wallClockSeconds());
            printShownEstimate(*screen);
            if (findMode) {
                try {
                    findRounds(*screen, QStringLiteral("copper pipe"), "find_");
                    // A word beyond ASCII, as a supplier's part names write it.
                    findRounds(*screen, QStringLiteral("coudé"), "find_beyond_");
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "%s\n", error.what());
                }
                QCoreApplication::exit(0);
                return;
            }
            if (!close) {
                QCoreApplication::exit(0);
                return;
            }
            chooseCustomer(*screen);
            screen->close(); // the shut-down runs inside
            QCoreApplication::exit(0);
        });
    });
    paints.start();
    std::printf("shown_at %.6f\n", bench::wallClockSeconds());
    screen->show();
    QApplication::exec();
    const long pss = sampler.stop();
    std::printf("idle_at %.6f\n", waitUntilEveryThreadIdle());
    printDiskReads();
    std::printf("pss_kb %ld\n", pss);
    std::printf("pack_s %.6f\nstamp_s %.6f\nupdate_s %.6f\n", services.packSeconds, services.stampSeconds,
                services.updateSeconds);
    std::printf("status_texts %d\nstatus_gap_s %.6f\n", status.count(), status.longestGap());
    paints.print();
    std::fflush(stdout);
    if (close)
        return 0; // the shut-down ran with the close, and the exit waits for its work
    // What the start saved is on disk for the next start.
    os::SettingsWriter::waitForSaves();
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
std::map<std::string, double> figures; // name -> seconds, MB or count, for the summary

void note(const std::string& name, double value)
{
    figures[name] = value;
}
void noteBest(const std::string& name, double value)
{
    figures[name] = figures.count(name) ? std::min(figures[name], value) : value;
}

struct ChildResult {
    double seconds = 0;
    double pssMb = 0;
    std::map<std::string, double> values;     // what the child printed: pack_s, stamp_s, ...
    std::map<std::string, std::string> texts; // its "name<tab>text" lines: where the paint gaps were
    double value(const char* name) const
    {
        const auto it = values.find(name);
        return it == values.end() ? -1 : it->second;
    }
};

ChildResult startChild(const QString& home, const char* mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    const double startedAt = bench::wallClockSeconds();
    child.start(QString::fromStdString(self), {QStringLiteral("--child"), home, QString::fromLatin1(mode)});
    std::unique_ptr<bench::OutsidePaintProbe> probe;
    if (!bench::outsideProbeProgram().isEmpty() && child.waitForStarted(-1))
        probe = std::make_unique<bench::OutsidePaintProbe>(child.processId(), home + "/paint-probe.log");
    child.waitForFinished(-1);
    ChildResult result;
    result.seconds = timer.nsecsElapsed() / 1e9;
    const QByteArray out = child.readAllStandardOutput();
    bench::ChildOutput printed = bench::parseChildOutput(out);
    result.values = std::move(printed.values);
    result.texts = std::move(printed.texts);
    if (child.exitCode() != 0 || !result.values.count("pss_kb"))
        throw std::runtime_error("the child start-up failed: " + out.toStdString());
    result.pssMb = result.value("pss_kb") / 1024.0;
    // From the start of the process to the moment every thread of it had nothing left to do.
    if (result.values.count("idle_at"))
        result.values["to_idle_s"] = result.value("idle_at") - startedAt;
    // On X: from the window's first showing to the end of the start-up, as the probe saw it; and from
    // the splash's first paint to the main window's.
    if (probe && result.values.count("shown_at") && result.values.count("through_at")) {
        result.values["probe_gap_ms"] =
            probe->longestGapMilliseconds(result.value("shown_at"), result.value("through_at"));
        result.values["probe_first_gap_ms"] =
            probe->longestGapUntilNextWindow(result.value("shown_at"), QByteArrayLiteral("Opening screen"));
    }
    return result;
}

std::string sized(const char* name, double scale)
{
    return std::string(name) + (scale < 1 ? "_half" : scale > 1 ? "_double" : "_full");
}

std::string atSize(const char* start, double scale)
{
    return std::string(start) + (scale < 1 ? ", half size" : scale > 1 ? ", double size" : ", full size");
}

// The longest paint gaps of one kind of start (the worst of its runs), by the start's name, with the
// status texts shown before and after the longest one.
struct PaintGap {
    double meterMs = -1, mainMs = -1, probeMs = -1;
    std::string from, to;
    int runs = 0, runsWithin = 0; // starts measured, and those that painted at least every 200 ms
    int probeRunsWithin = 0;      // the same, as the outside paint probe saw them on X
};
std::map<std::string, PaintGap> paintGaps;

// The removing pack start of each round beside that round's own floor, with its processor time.
struct RemovingRound {
    double seconds, floor, load, userSeconds, systemSeconds;
};
std::map<double, std::vector<RemovingRound>> removingRounds; // by scale

void notePaintGap(const std::string& start, const ChildResult& child)
{
    PaintGap& gap = paintGaps[start];
    ++gap.runs;
    gap.runsWithin += child.value("paint_gap_ms") <= 200 ? 1 : 0;
    if (child.value("paint_gap_ms") > gap.meterMs) {
        gap.meterMs = child.value("paint_gap_ms");
        gap.from = child.texts.count("paint_gap_from") ? child.texts.at("paint_gap_from") : "";
        gap.to = child.texts.count("paint_gap_to") ? child.texts.at("paint_gap_to") : "";
    }
    gap.mainMs = std::max(gap.mainMs, child.value("main_paint_gap_ms"));
    if (child.values.count("probe_gap_ms")) {
        gap.probeMs = std::max(gap.probeMs, child.value("probe_gap_ms"));
        gap.probeRunsWithin += child.value("probe_gap_ms") <= 200 ? 1 : 0;
    }
}

// A home with a database in its default place. The database as generated is kept beside it, since
// every pack start changes it. The first start (the program's first run on that folder) is timed when
// asked, with the floors of its steps measured on the same files just before.
struct Home {
    QTemporaryDir root;
    QString database() const { return root.filePath(QStringLiteral("data/database")); }
    std::filesystem::path pristine() const { return root.filePath(QStringLiteral("pristine")).toStdString(); }
    Home(const bench::LargeDatabaseSizes* sizes, bool timeFirstStart)
    {
        // Kept for profiling one start by hand: bench_startup --child HOME nopack.
        if (qEnvironmentVariableIsSet("COSTREL_BENCH_KEEP")) {
            root.setAutoRemove(false);
            std::fprintf(stderr, "home kept: %s\n", qPrintable(root.path()));
        }
        if (sizes) {
            bench::generateLargeDatabase(database(), *sizes);
            std::filesystem::copy(database().toStdString(), pristine(),
                                  std::filesystem::copy_options::recursive);
            ::sync();
        }
        if (timeFirstStart)
            firstStart(sizes->scale);
        else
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

private:
    // The first run stamps every record (each table copied), refreshes every estimate (the items
    // rewritten, the catalog read), packs with nothing marked (every table read, tags written), marks
    // the soft-deleted records (the items rewritten) and packs them out (what survives copied).
    void firstStart(double scale)
    {
        const QString folder = database();
        const QStringList files = bench::packedTableFiles(folder);
        const QString items = QStringLiteral("estimate.dbf");
        const double stamp = bench::copyTablesSeconds(folder, files, bench::Survivors::All);
        const double update = bench::copyTablesSeconds(folder, {items}, bench::Survivors::All) +
                              bench::rawReadSeconds(QDir(folder).filePath(QStringLiteral("parts.DBF"))) +
                              bench::rawReadSeconds(QDir(folder).filePath(QStringLiteral("labor.dbf")));
        const double pack = bench::readTablesAndWriteTagsSeconds(folder, files);
        const double mark = bench::copyTablesSeconds(folder, {items}, bench::Survivors::All);
        const double removal = bench::copyTablesSeconds(folder, files, bench::Survivors::NotSoftDeleted);
        const ChildResult first = startChild(root.path(), "nopack");
        notePaintGap(atSize("first start", scale), first);
        note(sized("first_start_s", scale), first.seconds);
        note(sized("first_floor_s", scale), stamp + update + pack + mark + removal);
        note(sized("first_stamp_s", scale), first.value("stamp_s"));
        note(sized("first_update_s", scale), first.value("update_s"));
        note(sized("first_pack_s", scale), first.value("pack_s"));
        note(sized("first_status_texts", scale), first.value("status_texts"));
        note(sized("first_status_gap_s", scale), first.value("status_gap_s"));
    }
};

Home& emptyHome()
{
    static Home home(nullptr, false);
    return home;
}

Home& largeHome(double scale)
{
    static std::map<double, std::unique_ptr<Home>> homes;
    std::unique_ptr<Home>& home = homes[scale];
    if (!home) {
        bench::LargeDatabaseSizes sizes;
        sizes.scale = scale;
        home = std::make_unique<Home>(&sizes, false);
    }
    return *home;
}

void normalStarts(benchmark::State& state, Home& home, const std::string& figure, const std::string& gap)
{
    ChildResult last;
    double peak = 0;
    for (auto _ : state) {
        last = startChild(home.root.path(), "nopack");
        notePaintGap(gap, last);
        state.SetIterationTime(last.seconds);
        noteBest(figure, last.seconds);
        peak = std::max(peak, last.pssMb);
    }
    state.counters["PSS_MB"] = peak;
    note(figure + "_pss_mb", peak);
}

void BM_StartupEmpty(benchmark::State& state)
{
    normalStarts(state, emptyHome(), "startup_empty_s", "normal start, empty database");
}
BENCHMARK(BM_StartupEmpty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_StartupLarge(benchmark::State& state)
{
    normalStarts(state, largeHome(1.0), "startup_large_s", atSize("normal start", 1.0));
}
BENCHMARK(BM_StartupLarge)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_StartupLargeHalf(benchmark::State& state)
{
    normalStarts(state, largeHome(0.5), "startup_half_s", atSize("normal start", 0.5));
}
BENCHMARK(BM_StartupLargeHalf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// Lets the page cache go of the files of a folder whose names pass `which`, as after a reboot: each is
// written back first, so that none of its pages stays dirty, then dropped.
void dropFromPageCache(const QString& folder, const std::function<bool(const QString&)>& which)
{
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        if (!which(file.fileName()))
            continue;
        const int fd = ::open(QFile::encodeName(file.filePath()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

double loadNow()
{
    double load[1] = {0};
    getloadavg(load, 1);
    return load[0];
}

// Starts as users meet them: every installation has been closed before, so a customer and its estimate
// are remembered and the start shows that estimate's items. The empty and the large home are each
// closed once (a start, a customer half way down the list chosen, the window closed and its shut-down
// run), then started in rounds of four: the empty one and the large one (the pair for large / empty);
// the large one with its items file dropped from the page cache (set beside the large start before it);
// the large one with every table dropped (the bytes it reads from the disk).
struct ClosedOnceFigures {
    std::vector<double> empty, large, itemsCold, allCold, pairRatios, coldRatios, loads;
    std::vector<double> emptyToIdle, largeToIdle, idleRatios; // to the moment every thread was idle
    std::vector<double> largeReadMb, itemsColdReadMb, allColdReadMb, allColdMajorFaults;
    double shownItems = -1, shownEstimate = -1;
    int sideFilesTaken = 0, starts = 0;
};
ClosedOnceFigures closedOnce;

void BM_StartupClosedOnce(benchmark::State& state)
{
    Home& empty = emptyHome();
    Home& large = largeHome(1.0);
    static const bool closed = [&] {
        startChild(empty.root.path(), "close");
        startChild(large.root.path(), "close");
        // Untimed: a side file the close's own start could not yet keep is made here.
        startChild(large.root.path(), "nopack");
        return true;
    }();
    (void)closed;
    const QString database = large.database();
    const QString program = large.root.filePath(QStringLiteral("data/program"));
    auto mb = [](const ChildResult& child) { return child.value("read_bytes") / 1e6; };
    auto noteLarge = [&](const ChildResult& child) {
        closedOnce.shownItems = child.value("estimate_rows");
        closedOnce.shownEstimate = child.value("shown_estimate");
        closedOnce.sideFilesTaken += child.value("index_side_files") > 0 ? 1 : 0;
        ++closedOnce.starts;
    };
    for (auto _ : state) {
        closedOnce.loads.push_back(loadNow());
        const ChildResult e = startChild(empty.root.path(), "nopack");
        notePaintGap("closed-once start, empty database", e);
        const ChildResult l = startChild(large.root.path(), "nopack");
        notePaintGap("closed-once start, large database", l);
        noteLarge(l);
        dropFromPageCache(
            database, [](const QString& name) { return name.startsWith("estimate.", Qt::CaseInsensitive); });
        const ChildResult itemsCold = startChild(large.root.path(), "nopack");
        notePaintGap("closed-once start, items file out of the page cache", itemsCold);
        noteLarge(itemsCold);
        dropFromPageCache(database, [](const QString&) { return true; });
        dropFromPageCache(program, [](const QString&) { return true; });
        const ChildResult allCold = startChild(large.root.path(), "nopack");
        notePaintGap("closed-once start, every table out of the page cache", allCold);
        noteLarge(allCold);
        closedOnce.empty.push_back(e.seconds);
        closedOnce.large.push_back(l.seconds);
        closedOnce.itemsCold.push_back(itemsCold.seconds);
        closedOnce.allCold.push_back(allCold.seconds);
        closedOnce.pairRatios.push_back(l.seconds / e.seconds);
        closedOnce.emptyToIdle.push_back(e.value("to_idle_s"));
        closedOnce.largeToIdle.push_back(l.value("to_idle_s"));
        closedOnce.idleRatios.push_back(l.value("to_idle_s") / e.value("to_idle_s"));
        closedOnce.coldRatios.push_back(itemsCold.seconds / l.seconds);
        closedOnce.largeReadMb.push_back(mb(l));
        closedOnce.itemsColdReadMb.push_back(mb(itemsCold));
        closedOnce.allColdReadMb.push_back(mb(allCold));
        closedOnce.allColdMajorFaults.push_back(allCold.value("major_faults"));
        state.SetIterationTime(l.seconds);
    }
}
BENCHMARK(BM_StartupClosedOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Closed-once starts at double size: the empty home and the large one each closed once, then started in
// 7 interleaved pairs (empty, large), the pair's ratio taken in each.
struct ClosedOncePairs {
    std::vector<double> empty, large, ratios, loads;
};
std::map<double, ClosedOncePairs> closedOncePairs; // by scale

void BM_StartupClosedOnceDouble(benchmark::State& state)
{
    constexpr double scale = 2.0;
    Home& empty = emptyHome();
    Home& large = largeHome(scale);
    static const bool closed = [&] {
        startChild(empty.root.path(), "close");
        startChild(large.root.path(), "close");
        startChild(large.root.path(), "nopack"); // untimed: the side file the close could not keep
        return true;
    }();
    (void)closed;
    ClosedOncePairs& pairs = closedOncePairs[scale];
    for (auto _ : state) {
        pairs.loads.push_back(loadNow());
        const ChildResult e = startChild(empty.root.path(), "nopack");
        notePaintGap("closed-once start, empty database", e);
        const ChildResult l = startChild(large.root.path(), "nopack");
        notePaintGap("closed-once start, large database at double size", l);
        pairs.empty.push_back(e.seconds);
        pairs.large.push_back(l.seconds);
        pairs.ratios.push_back(l.seconds / e.seconds);
        state.SetIterationTime(l.seconds);
    }
}
BENCHMARK(BM_StartupClosedOnceDouble)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// From the splash to the main window's first paint, on X under the outside paint probe (nothing is
// measured offscreen): the empty home and the large one, each closed once, started in 7 interleaved
// pairs; the longest time between two paints of any of the program's windows in each start.
struct FirstPaintGaps {
    std::vector<double> empty, large, loads;
};
FirstPaintGaps firstPaintGaps;

void BM_StartupFirstPaint(benchmark::State& state)
{
    if (bench::outsideProbeProgram().isEmpty()) {
        state.SkipWithError("needs the outside paint probe on X (COSTREL_BENCH_PROBE and DISPLAY)");
        return;
    }
    Home& empty = emptyHome();
    Home& large = largeHome(1.0);
    static const bool closed = [&] {
        startChild(empty.root.path(), "close");
        startChild(large.root.path(), "close");
        startChild(large.root.path(), "nopack"); // the side file the close could not keep
        return true;
    }();
    (void)closed;
    for (auto _ : state) {
        firstPaintGaps.loads.push_back(loadNow());
        const ChildResult e = startChild(empty.root.path(), "nopack");
        const ChildResult l = startChild(large.root.path(), "nopack");
        firstPaintGaps.empty.push_back(e.value("probe_first_gap_ms"));
        firstPaintGaps.large.push_back(l.value("probe_first_gap_ms"));
        state.SetIterationTime(l.value("probe_first_gap_ms") / 1000);
    }
}
BENCHMARK(BM_StartupFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// The large database copied file by file (new files and change times, modification times kept, as a
// copy to a new machine or a file-level backup brought back), in the home's own place: the copy's
// first start and its next, each with every table out of the page cache, beside such a start of the
// folder as it was (the bytes each read from the disk); and cached starts of the copy beside cached
// starts of the original, interleaved (the time each took).
void BM_StartupCopiedFolder(benchmark::State& state)
{
    Home& large = largeHome(1.0);
    static const bool closed = [&] {
        startChild(large.root.path(), "close");
        startChild(large.root.path(), "nopack"); // untimed: the side file the close could not keep
        return true;
    }();
    (void)closed;
    const QString database = large.database();
    const QString original = database + QStringLiteral(".original");
    const QString program = large.root.filePath(QStringLiteral("data/program"));
    auto cold = [&] {
        dropFromPageCache(database, [](const QString&) { return true; });
        dropFromPageCache(program, [](const QString&) { return true; });
        return startChild(large.root.path(), "nopack");
    };
    auto mb = [](const ChildResult& child) { return child.value("read_bytes") / 1e6; };
    for (auto _ : state) {
        note("copy_load", loadNow());
        const ChildResult before = cold();
        double sideMb = 0;
        for (const QFileInfo& file :
             QDir(database).entryInfoList({QStringLiteral("*.pord"), QStringLiteral("*.pidx")}, QDir::Files))
            sideMb += file.size() / 1e6;
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), database, original}) != 0 ||
            !QDir().rename(database, database + QStringLiteral(".moved")) ||
            !QDir().rename(original, database) ||
            !QDir().rename(database + QStringLiteral(".moved"), original)) {
            state.SkipWithError("the database could not be copied");
            return;
        }
        ::sync();
        const ChildResult first = cold();
        const ChildResult second = cold();
        std::vector<double> ratios, copies;
        for (int round = 0; round < 5; ++round) {
            const ChildResult copy = startChild(large.root.path(), "nopack");
            QDir().rename(database, database + QStringLiteral(".copy"));
            QDir().rename(original, database);
            const ChildResult was = startChild(large.root.path(), "nopack");
            QDir().rename(database, original);
            QDir().rename(database + QStringLiteral(".copy"), database);
            ratios.push_back(copy.seconds / was.seconds);
            copies.push_back(copy.seconds);
        }
        // The folder as it was goes back, for the benches after this one.
        QDir(database).removeRecursively();
        QDir().rename(original, database);
        note("copy_before_read_mb", mb(before));
        note("copy_side_files_mb", sideMb);
        note("copy_first_read_mb", mb(first));
        note("copy_second_read_mb", mb(second));
        note("copy_first_s", first.seconds);
        note("copy_cached_ratio", median(ratios));
        note("copy_cached_s", median(copies));
        state.SetIterationTime(first.seconds);
    }
}
BENCHMARK(BM_StartupCopiedFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The first start over a folder made elsewhere (a new workstation's first run: every record stamped,
// every estimate refreshed, the packs) and the two starts after it, then a start after the program was
// closed once showing an estimate, each with every table out of the page cache: the bytes each reads
// from the disk. The second start reads no more than a normal start (the third); a cold start reads at
// most 128 MB at any size.
void afterFirstStart(benchmark::State& state, double scale)
{
    for (auto _ : state) {
        QTemporaryDir root;
        const QString database = root.filePath(QStringLiteral("data/database"));
        const QString program = root.filePath(QStringLiteral("data/program"));
        bench::LargeDatabaseSizes sizes;
        sizes.scale = scale;
        bench::generateLargeDatabase(database, sizes);
        ::sync();
        auto cold = [&] {
            ::sync();
            dropFromPageCache(database, [](const QString&) { return true; });
            dropFromPageCache(program, [](const QString&) { return true; });
            return startChild(root.path(), "nopack");
        };
        note(sized("after_first_load", scale), loadNow());
        const ChildResult first = cold();
        const ChildResult second = cold();
        const ChildResult third = cold();
        // Then as users meet it: closed once with a customer and its estimate remembered, started cold.
        startChild(root.path(), "close");
        const ChildResult closedOnce = cold();
        note(sized("after_first_closed_mb", scale), closedOnce.value("read_bytes") / 1e6);
        note(sized("after_first_closed_s", scale), closedOnce.seconds);
        note(sized("after_first_first_mb", scale), first.value("read_bytes") / 1e6);
        note(sized("after_first_second_mb", scale), second.value("read_bytes") / 1e6);
        note(sized("after_first_third_mb", scale), third.value("read_bytes") / 1e6);
        note(sized("after_first_second_s", scale), second.seconds);
        note(sized("after_first_third_s", scale), third.seconds);
        state.SetIterationTime(second.seconds);
    }
}

void BM_StartupAfterFirstStart(benchmark::State& state)
{
    afterFirstStart(state, 1.0);
}
BENCHMARK(BM_StartupAfterFirstStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StartupAfterFirstStartDouble(benchmark::State& state)
{
    afterFirstStart(state, 2.0);
}
BENCHMARK(BM_StartupAfterFirstStartDouble)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The Parts tab's find and its Undo through the window (a child started on the large home), beside a
// raw read of the parts file in the same child.
void findThroughWindow(benchmark::State& state, double scale)
{
    Home& home = largeHome(scale);
    for (auto _ : state) {
        const ChildResult child = startChild(home.root.path(), "find");
        if (child.value("find_exact") != 1 || child.value("find_beyond_exact") != 1)
            state.SkipWithError("the find or its Undo showed other rows than the find's walk");
        state.SetIterationTime(child.value("find_s"));
        for (const std::string prefix : {"find_", "find_beyond_"})
            for (const char* name :
                 {"s", "undo_s", "raw_s", "repaint_s", "ratio", "floor_ratio", "frame_repaint_s",
                  "frame_floor_ratio", "undo_ratio", "matches", "parts", "cpu_s", "raw_cpu_s", "cpu_ratio",
                  "added_peak_mb", "undo_added_peak_mb"})
                note(sized((prefix + name).c_str(), scale), child.value((prefix + name).c_str()));
        note(sized("find_load", scale), loadNow());
        note(sized("find_pss_mb", scale), child.pssMb);
    }
}

void BM_FindThroughWindow(benchmark::State& state)
{
    findThroughWindow(state, 1.0);
}
BENCHMARK(BM_FindThroughWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FindThroughWindowDouble(benchmark::State& state)
{
    findThroughWindow(state, 2.0);
}
BENCHMARK(BM_FindThroughWindowDouble)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The three pack starts in a row on a fresh copy of the database with a fifth of its items
// soft-deleted: the one that marks them, the one that removes them, the one with nothing to remove.
// Each round starts from the database as generated; the first start of the home is timed too.
void packStarts(benchmark::State& state, double scale)
{
    bench::LargeDatabaseSizes sizes;
    sizes.scale = scale;
    sizes.deletedShare = 0.2;
    Home home(&sizes, true);
    const QString folder = home.database();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        home.restore();
        state.ResumeTiming();
        const ChildResult marks = startChild(home.root.path(), "pack");
        noteBest(sized("pack_marks_s", scale), marks.seconds);
        notePaintGap(atSize("pack start that marks", scale), marks);
        noteBest(sized("pack_marks_step_s", scale), marks.value("pack_s"));

        const QStringList files = bench::packedTableFiles(folder);
        const double removalFloor = bench::copyTablesSeconds(folder, files, bench::Survivors::NotRemoved);
        noteBest(sized("removal_floor_s", scale), removalFloor);
        const bench::RecordCounts items = bench::countRecords(folder, QStringLiteral("estimate.dbf"));
        note(sized("removed_items", scale), static_cast<double>(items.removed));
        const ChildResult removes = startChild(home.root.path(), "pack");
        noteBest(sized("pack_removes_s", scale), removes.seconds);
        notePaintGap(atSize("pack start that removes", scale), removes);
        noteBest(sized("pack_removes_step_s", scale), removes.value("pack_s"));

        // Nothing is left to remove from here on, so these starts are repeated, each beside a normal
        // start on the same files (what every start does whatever it packs): this machine's speed
        // varies from one process to the next, and the best of a few runs is the steadier figure.
        double nothingSeconds = 0;
        double normalThisRound = 0;
        for (int repeat = 0; repeat < 3; ++repeat) {
            noteBest(sized("nothing_floor_s", scale), bench::readTablesAndWriteTagsSeconds(folder, files));
            const ChildResult nothing = startChild(home.root.path(), "pack");
            noteBest(sized("pack_nothing_s", scale), nothing.seconds);
            notePaintGap(atSize("pack start with nothing to remove", scale), nothing);
            noteBest(sized("pack_nothing_step_s", scale), nothing.value("pack_s"));
            const double normal = startChild(home.root.path(), "nopack").seconds;
            noteBest(sized("normal_after_s", scale), normal);
            normalThisRound = repeat == 0 ? normal : std::min(normalThisRound, normal);
            nothingSeconds = nothing.seconds;
        }
        double load[1] = {0};
        getloadavg(load, 1);
        removingRounds[scale].push_back({removes.seconds, normalThisRound + removalFloor, load[0],
                                         removes.value("cpu_user_s"), removes.value("cpu_system_s")});
        total = marks.seconds + removes.seconds + nothingSeconds;
        state.SetIterationTime(total);
    }
    state.counters["removed_items"] = figures[sized("removed_items", scale)];
}

void BM_PackStartsFull(benchmark::State& state)
{
    packStarts(state, 1.0);
}
BENCHMARK(BM_PackStartsFull)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PackStartsHalf(benchmark::State& state)
{
    packStarts(state, 0.5);
}
BENCHMARK(BM_PackStartsHalf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PackStartsDouble(benchmark::State& state)
{
    packStarts(state, 2.0);
}
BENCHMARK(BM_PackStartsDouble)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The Parts tab's find by two words over the 200,000 parts: the walk, the filter set on the parts
// view and its first screen read; beside it a raw read of the parts file, from the same cache.
void BM_FindTwoWords(benchmark::State& state)
{
    const QString folder = largeHome(1.0).database();
    data::TEstimateData data;
    data.CostrelDatabase.setFolder(folder);
    dataset::TableComponent& view = data.PartsTable;
    view.setIndexName("RN");
    view.setFilter(data::LiveRecordsFilter);
    view.setFiltered(true);
    view.open();
    data.PartsTable3.open();
    const QString partsFile = data.PartsTable3.engineTable().filePath();
    int matches = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const catalog::FindResult found =
            catalog::FindByWords(data.PartsTable3, QStringLiteral("DESC"), QStringLiteral("PARTID"),
                                 QStringLiteral("copper pipe"));
        matches = found.matches;
        noteBest("find_walk_s", timer.nsecsElapsed() / 1e9);
        view.setFilter(found.filter, found.records, found.counter); // as the Parts tab sets it
        view.first();
        for (int row = 0; row < 30 && row < view.rowCount(); ++row)
            benchmark::DoNotOptimize(view.rowValues(row));
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        noteBest("find_s", seconds);
        view.setFilter(data::LiveRecordsFilter);
        noteBest("raw_read_s", bench::rawReadSeconds(partsFile));
    }
    state.counters["matches"] = matches;
    note("find_matches", matches);
    note("parts_mb", QFileInfo(partsFile).size() / 1e6);
}
BENCHMARK(BM_FindTwoWords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The upgrade of 1,000,000 estimate items from the earlier structure.
void BM_UpgradeEarlierItems(benchmark::State& state)
{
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
        noteBest("upgrade_s", seconds);
    }
}
BENCHMARK(BM_UpgradeEarlierItems)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// One line of the summary: the figure, what it is set against and the goal, met or not.
void line(const char* what, double value, const char* against, double ratio, double goal)
{
    std::printf("  %-58s %8.3f s  %s ratio %5.2f  goal <= %.1f  %s\n", what, value, against, ratio, goal,
                ratio <= goal ? "met" : "NOT MET");
}

// The longest time each start left the window without painting, from its first showing to the end of
// the start-up (the worst of the runs), beside the goal; the main window's own longest gap beside it.
void printPaintGaps()
{
    constexpr double goalMs = 200;
    for (const auto& [start, gap] : paintGaps) {
        if (start.rfind("closed-once", 0) != 0)
            continue;
        std::printf("  %-58s %8.0f ms  goal <= %.0f ms  %s\n", ("longest paint gap, " + start).c_str(),
                    gap.meterMs, goalMs, gap.meterMs <= goalMs ? "met" : "NOT MET");
        std::printf("     between \"%s\" and \"%s\"\n",
                    gap.from.empty() ? "(the window shown)" : gap.from.c_str(),
                    gap.to.empty() ? "(the window shown)" : gap.to.c_str());
        if (gap.probeMs >= 0)
            std::printf("     on X, seen by the outside paint probe: longest gap %.0f ms, within the goal in "
                        "%d of %d "
                        "runs\n",
                        gap.probeMs, gap.probeRunsWithin, gap.runs);
    }
    for (double scale : {1.0, 0.5, 2.0}) {
        for (const char* start : {"normal start", "pack start that marks", "pack start that removes",
                                  "pack start with nothing to remove", "first start"}) {
            const auto it = paintGaps.find(atSize(start, scale));
            if (it == paintGaps.end())
                continue;
            const PaintGap& gap = it->second;
            std::printf("  %-58s %8.0f ms  goal <= %.0f ms  %s\n",
                        ("longest paint gap, " + it->first).c_str(), gap.meterMs, goalMs,
                        gap.meterMs <= goalMs ? "met" : "NOT MET");
            std::printf("     within the goal in %d of %d runs\n", gap.runsWithin, gap.runs);
            if (gap.probeMs >= 0)
                std::printf(
                    "     on X, seen by the outside paint probe: longest gap %.0f ms, within the goal "
                    "in %d of %d runs\n",
                    gap.probeMs, gap.probeRunsWithin, gap.runs);
            std::printf(
                "     between \"%s\" and \"%s\"; the main window's own paints (when something changed): "
                "longest gap %.0f ms\n",
                gap.from.empty() ? "(the window shown)" : gap.from.c_str(),
                gap.to.empty() ? "(the window shown)" : gap.to.c_str(), gap.mainMs);
        }
    }
}

void printSummary()
{
    auto has = [](const std::string& name) { return figures.count(name) > 0; };
    auto f = [](const std::string& name) { return figures[name]; };
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("\nStart-up figures (best of the runs; load average now %.1f %.1f %.1f on %ld cores):\n",
                load[0], load[1], load[2], sysconf(_SC_NPROCESSORS_ONLN));
    if (has("startup_empty_s") && has("startup_large_s")) {
        std::printf(
            "  normal start, empty database %.3f s  (the base of the ratios below: no goal of its own)\n",
            f("startup_empty_s"));
        line("normal start, large database", f("startup_large_s"), "/ empty",
             f("startup_large_s") / f("startup_empty_s"), 2.0);
        if (has("startup_half_s"))
            line("normal start, large database at half size", f("startup_half_s"), "/ empty",
                 f("startup_half_s") / f("startup_empty_s"), 2.0);
        std::printf("  peak PSS at start-up, large database: %.0f MB  (no goal: watched for growth)\n",
                    f("startup_large_s_pss_mb"));
    }
    if (!closedOnce.empty.empty()) {
        const ClosedOnceFigures& c = closedOnce;
        std::printf("  -- starts of a program closed once, large database showing estimate %.0f of %.0f rows "
                    "(medians of %zu rounds, load %.1f at their median); the item index from its side "
                    "file in %d of %d large starts\n",
                    c.shownEstimate, c.shownItems, c.empty.size(), median(c.loads), c.sideFilesTaken,
                    c.starts);
        std::printf("  %-58s %8.3f s  read %.1f MB  (the base of the ratio below: no goal of its own)\n",
                    "closed-once start, empty database", median(c.empty), 0.0);
        line("closed-once start, large database", median(c.large), "/ empty", median(c.pairRatios), 1.5);
        std::printf("     ratio of each pair: ");
        for (double r : c.pairRatios)
            std::printf("%.2f ", r);
        std::printf("; read from the disk %.1f MB\n", median(c.largeReadMb));
        std::printf("  %-58s %8.3f s  (the base of the ratio below: no goal of its own)\n",
                    "closed-once start to every thread idle, empty database", median(c.emptyToIdle));
        line("closed-once start to every thread idle, large database", median(c.largeToIdle), "/ empty",
             median(c.idleRatios), 1.5);
        std::printf("     ratio of each pair: ");
        for (double r : c.idleRatios)
            std::printf("%.2f ", r);
        std::printf("\n");
        line("closed-once start, items file out of the page cache", median(c.itemsCold), "/ cached",
             median(c.coldRatios), 2.0);
        std::printf("     read from the disk %.1f MB\n", median(c.itemsColdReadMb));
        std::printf("  %-58s %8.3f s  read %.1f MB, %.0f major faults  goal <= 128 MB  %s\n",
                    "closed-once start, every table out of the page cache", median(c.allCold),
                    median(c.allColdReadMb), median(c.allColdMajorFaults),
                    median(c.allColdReadMb) <= 128 ? "met" : "NOT MET");
    }
    if (has("copy_first_read_mb")) {
        const double allowed = f("copy_before_read_mb") + f("copy_side_files_mb");
        std::printf("  -- the large database copied file by file, modification times kept (load %.1f)\n",
                    f("copy_load"));
        std::printf("  %-58s %8.1f MB  goal <= %.1f MB (a start of the folder before its copy %.1f MB + its "
                    "side files %.1f MB)  %s\n",
                    "first start of the copy, every table out of the page cache: read",
                    f("copy_first_read_mb"), allowed, f("copy_before_read_mb"), f("copy_side_files_mb"),
                    f("copy_first_read_mb") <= allowed ? "met" : "NOT MET");
        std::printf("  %-58s %8.1f MB\n", "     its next start, read", f("copy_second_read_mb"));
        line("cached start of the copy after its first (median of 5)", f("copy_cached_s"), "/ the original's",
             f("copy_cached_ratio"), 1.1);
    }
    for (double scale : {1.0, 2.0}) {
        if (!has(sized("after_first_second_mb", scale)))
            continue;
        auto g = [&](const char* name) { return f(sized(name, scale)); };
        std::printf(
            "  -- a first start over a folder made elsewhere and the starts after it, every table out of "
            "the page cache, %s (load %.1f)\n",
            scale > 1 ? "double size" : "full size", g("after_first_load"));
        std::printf("  %-58s %8.1f MB\n", "first start, read", g("after_first_first_mb"));
        // Two cold starts of the same files differ by several per cent in what they read (which pages
        // the read-ahead brings): the goal allows 10 %.
        std::printf("  %-58s %8.1f MB  %.3f s  goal <= the third start's %.1f MB (+10 %%)  %s\n",
                    "second start, read", g("after_first_second_mb"), g("after_first_second_s"),
                    g("after_first_third_mb"),
                    g("after_first_second_mb") <= 1.1 * g("after_first_third_mb") ? "met" : "NOT MET");
        std::printf("  %-58s %8.1f MB  %.3f s  goal <= 128 MB  %s\n",
                    "third start (a normal cold start), read", g("after_first_third_mb"),
                    g("after_first_third_s"), g("after_first_third_mb") <= 128 ? "met" : "NOT MET");
        std::printf("  %-58s %8.1f MB  %.3f s  goal <= 128 MB  %s\n", "then closed once, started cold: read",
                    g("after_first_closed_mb"), g("after_first_closed_s"),
                    g("after_first_closed_mb") <= 128 ? "met" : "NOT MET");
    }
    for (double scale : {1.0, 0.5, 2.0}) {
        const char* size = scale < 1 ? "half size" : scale > 1 ? "double size" : "full size";
        if (!has(sized("pack_marks_s", scale)))
            continue;
        auto g = [&](const char* name) { return figures[sized(name, scale)]; };
        const double normal = g("normal_after_s");
        std::printf("  -- %s: %.0f estimate items removed by the pack start that removes; a normal start on "
                    "the same files %.3f s, part of every floor below\n",
                    size, g("removed_items"), normal);
        std::printf("  %-58s %8.3f s  (pack step %.3f s; no goal: the marking has no floor of its own)\n",
                    "pack start that marks", g("pack_marks_s"), g("pack_marks_step_s"));
        line("pack start that removes", g("pack_removes_s"), "/ floor",
             g("pack_removes_s") / (normal + g("removal_floor_s")), 1.5);
        std::printf("  %-58s %8.3f s  (pack step %.3f s)\n",
                    "   floor: normal start + surviving bytes copied, synced", normal + g("removal_floor_s"),
                    g("pack_removes_step_s"));
        bool everyRound = true;
        std::printf("     each round, beside its own floor (load, processor time user + kernel):");
        for (const RemovingRound& round : removingRounds[scale]) {
            everyRound = everyRound && round.seconds / round.floor <= 1.5;
            std::printf(" %.2f (%.1f, %.2f + %.2f s)", round.seconds / round.floor, round.load,
                        round.userSeconds, round.systemSeconds);
        }
        std::printf("; goal <= 1.5 in every round %s\n", everyRound ? "met" : "NOT MET");
        line("pack start with nothing to remove", g("pack_nothing_s"), "/ floor",
             g("pack_nothing_s") / (normal + g("nothing_floor_s")), 1.5);
        std::printf("  %-58s %8.3f s  (pack step %.3f s)\n",
                    "   floor: normal start + tables read, tags written", normal + g("nothing_floor_s"),
                    g("pack_nothing_step_s"));
        line("first start on an existing large database", g("first_start_s"), "/ floor",
             g("first_start_s") / (normal + g("first_floor_s")), 1.5);
        std::printf("  %-58s %8.3f s\n", "   floor: normal start + stamp, refresh, pack, mark, pack out",
                    normal + g("first_floor_s"));
        std::printf("     steps: stamp %.3f s, refresh every estimate %.3f s, both packs %.3f s; %.0f status "
                    "texts, longest wait between two %.3f s\n",
                    g("first_stamp_s"), g("first_update_s"), g("first_pack_s"), g("first_status_texts"),
                    g("first_status_gap_s"));
    }
    printPaintGaps();
    if (has("pack_removes_s_full") && has("pack_removes_s_half")) {
        line("pack start that removes, half size / full size", f("pack_removes_s_half"), "/ full",
             f("pack_removes_s_half") / f("pack_removes_s_full"), 0.6);
        // The whole start holds a normal start that does not shrink with the data, so the ratio above
        // cannot fall far below 0.6 once the pack is near its floor: the floor itself (a normal start
        // and the surviving bytes copied and synced) scales about so. The pack step's own ratio shows
        // how the removal itself scales.
        const double floorHalf = f("normal_after_s_half") + f("removal_floor_s_half");
        const double floorFull = f("normal_after_s_full") + f("removal_floor_s_full");
        std::printf(
            "     the pack step alone: %.3f s at half size / %.3f s at full size = %.2f; a normal start "
            "on the same files %.3f s / %.3f s\n"
            "     the floor of the removing start: %.3f s at half size / %.3f s at full size = %.2f\n",
            f("pack_removes_step_s_half"), f("pack_removes_step_s_full"),
            f("pack_removes_step_s_half") / f("pack_removes_step_s_full"), f("normal_after_s_half"),
            f("normal_after_s_full"), floorHalf, floorFull, floorHalf / floorFull);
    }
    if (has("find_s"))
        line("two-word find over 200,000 parts with its first screen", f("find_s"), "/ raw read",
             f("find_s") / f("raw_read_s"), 2.0);
    if (has("raw_read_s"))
        std::printf("  %-58s %8.3f s  (%.1f MB, %.0f matches; the walk alone %.3f s)\n",
                    "   raw read of the parts file", f("raw_read_s"), f("parts_mb"), f("find_matches"),
                    f("find_walk_s"));
    for (const auto& [scale, pairs] : closedOncePairs) {
        std::printf(
            "  -- closed-once starts at double size, %zu interleaved pairs (load %.1f at their median)\n",
            pairs.ratios.size(), median(pairs.loads));
        std::printf("  %-58s %8.3f s  (the base of the ratio below: no goal of its own)\n",
                    "closed-once start, empty database", median(pairs.empty));
        line("closed-once start, large database at double size", median(pairs.large), "/ empty",
             median(pairs.ratios), 1.5);
        std::printf("     ratio of each pair: ");
        for (double r : pairs.ratios)
            std::printf("%.2f ", r);
        std::printf("\n");
    }
    if (!firstPaintGaps.empty.empty()) {
        std::printf(
            "  -- from the splash to the main window's first paint, on X, seen by the outside paint probe "
            "(%zu interleaved pairs, load %.1f at their median)\n",
            firstPaintGaps.empty.size(), median(firstPaintGaps.loads));
        for (const auto& [what, gaps] : {std::pair{"empty database", &firstPaintGaps.empty},
                                         std::pair{"large database, closed once", &firstPaintGaps.large}}) {
            const double worst = *std::max_element(gaps->begin(), gaps->end());
            const long within =
                std::count_if(gaps->begin(), gaps->end(), [](double g) { return g >= 0 && g <= 200; });
            std::printf(
                "  %-58s %8.0f ms  goal <= 200 ms  %s\n     within the goal in %ld of %zu starts; each:",
                (std::string("longest paint gap before the main window, ") + what).c_str(), worst,
                worst >= 0 && worst <= 200 ? "met" : "NOT MET", within, gaps->size());
            for (double g : *gaps)
                std::printf(" %.0f", g);
            std::printf(" (-1: the probe saw no paint)\n");
        }
    }
    for (double scale : {1.0, 2.0}) {
        if (!has(sized("find_s", scale)))
            continue;
        const std::string size = scale > 1 ? "double size" : "full size";
        std::printf("  -- the Parts tab's find through the window, %s (load %.1f at its end)\n", size.c_str(),
                    figures[sized("find_load", scale)]);
        for (const std::string prefix : {"find_", "find_beyond_"}) {
            auto g = [&](const char* name) { return figures[sized((prefix + name).c_str(), scale)]; };
            const std::string what = prefix == "find_" ? "find \"copper pipe\"" : "find \"coud\u00e9\"";
            line((what + " through the window").c_str(), g("s"), "/ raw read + repaint", g("floor_ratio"),
                 1.5);
            line(("   the same beside the raw read alone"), g("s"), "/ raw read", g("ratio"), 1.5);
            line(("   beside a repaint of the grid's frame alone"), g("s"), "/ raw read + frame",
                 g("frame_floor_ratio"), 1.5);
            line(("   in CPU time"), g("cpu_s"), "/ raw read's", g("cpu_ratio"), 1.5);
            line(("   its Undo through the window"), g("undo_s"), "/ raw read", g("undo_ratio"), 1.5);
            std::printf(
                "     medians of the interleaved rounds; raw read of the parts file %.4f s, one repaint "
                "of the parts grid %.4f s (of its frame alone %.4f s); %.0f matches of %.0f parts\n",
                g("raw_s"), g("repaint_s"), g("frame_repaint_s"), g("matches"), g("parts"));
        }
    }
    // What a find holds is the matches' keys and one block per part, whatever the size of the file.
    if (has(sized("find_pss_mb", 1.0)) && has(sized("find_pss_mb", 2.0))) {
        const double full = figures[sized("find_pss_mb", 1.0)], twice = figures[sized("find_pss_mb", 2.0)];
        std::printf("  %-58s %8.1f MB / full size's %.1f MB ratio %5.2f  goal <= 1.1  %s\n",
                    "peak memory of a start with its finds, double size", twice, full, twice / full,
                    twice / full <= 1.1 ? "met" : "NOT MET");
    }
    // What a find itself adds to the resident memory: its matches' records and keys, and the pages of
    // the parts file it touches in place.
    for (const std::string prefix : {"find_", "find_beyond_"}) {
        const std::string full = sized((prefix + "added_peak_mb").c_str(), 1.0),
                          twice = sized((prefix + "added_peak_mb").c_str(), 2.0);
        if (!has(full) || !has(twice))
            continue;
        const std::string what = prefix == "find_" ? "\"copper pipe\"" : "\"coud\u00e9\"";
        const double ratio = figures[twice] / std::max(figures[full], 0.01);
        std::printf("  %-58s %8.1f MB / full size's %.1f MB ratio %5.2f  goal <= 1.1  %s\n",
                    ("resident peak a find " + what + " adds, double size").c_str(), figures[twice],
                    figures[full], ratio, ratio <= 1.1 ? "met" : "NOT MET");
    }
    if (has("upgrade_s"))
        std::printf(
            "  upgrade of 1,000,000 estimate items from the earlier structure: %.3f s  (no goal: watched "
            "for growth)\n",
            f("upgrade_s"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::string(argv[1]) == "--child")
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc, argv);
    if (argc >= 3 && std::string(argv[1]) == "--upgrade")
        return runUpgradeChild(std::stoi(argv[2]), argc, argv);
    self = std::filesystem::canonical("/proc/self/exe").string();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
