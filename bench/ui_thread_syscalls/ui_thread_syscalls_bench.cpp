// What the window's thread asks of the disk while a user waits: each step runs in a child process of
// the program started on the large database, under strace, and the window's thread alone is counted
// (its thread id is the process id): calls to fsync, fdatasync, rename and unlink, and reads of more
// than 64 KB from the home's files (tables, side files, archives). The goal is 0 for each, per step:
//
//   restore             "Smart restore" of a backup of the database, one record in ten newer there
//   pack start ...      a start that marks a fifth of the estimate items, the start that removes them,
//                       and the start after it with nothing to remove
//   sort by ...         the first sort of the 200,000-part list by "Description" and by "Code"
//   first "+"           the first "+" of the parts navigator
//   Change ID           a new organization ID, every record stamped with it
//   copied folder start the first start over the database copied file by file to a new place
//   first start after the first run, and five plain starts
//   "Backup to file"    the whole database into the home's folder of backups
//   scroll bar drag     the parts list's scroll bar dragged top to bottom with the mouse, sorted by
//                       "Description" and unsorted
//   tab ... after a sort each tab of COSTREL_BENCH_TABS (default Customers) shown after the first sort
//                       of the parts list by "Description"
//   first visit of ...  each tab of the main window shown for the first time after a start on another
//                       tab (on Customers, or on Estimate for the visit of Customers)
//   "Setup"             the setup dialog opened from the Utilities tab
//   find ...            the Parts tab's find of "copper pipe" (two words) by description
//
// Mapped reads do not show as calls: beside the counts stand the bytes the thread read with calls and
// the major page faults it took during the step (the pages it waited for).
//
//   bench_ui_thread_syscalls [full|double|both] [STEPS]   (default both: every step at full size, then
//                                       at double size)
//   STEPS: the kinds of step to run, comma-separated, of start, pack, parts, changeid, tabs, visits,
//          setup, find, backup, restore, copied, scroll (default all)
//   COSTREL_BENCH_DIR: where the data go (default /tmp)
//   COSTREL_BENCH_LOAD=quiet|busy|both: the steps as the machine stands (quiet, the default), beside
//   stress-ng keeping every processor and the disk busy (busy, rows marked so), or quiet then busy
//   COSTREL_BENCH_PROBE=xpaint with DISPLAY: no strace; each step's longest gap between paints on X, as
//   the outside paint probe saw it, instead of the counts, with the processor time the window's thread
//   took during the step ("window s": what a busy machine must find for it)
//   COSTREL_BENCH_PERF_CONTROL=FIFO: a child run by hand under `perf record -D -1 --control fifo:FIFO`
//   (bench_ui_thread_syscalls --child HOME STEP [ARGUMENT]) has the profile taken during its step alone
#include "common/child_output.h"
#include "common/command_line.h"
#include "common/database_aging.h"
#include "common/large_database.h"
#include "common/outside_paint_probe.h"
#include "core/main_screen.h"
#include "exchange/backup_archive.h"
#include "platform/dbf/table.h"
#include "ui_thread_syscalls/step_child.h"
#include "ui_thread_syscalls/thread_calls.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

using namespace costrel;

namespace {

QString benchRoot()
{
    const QByteArray dir = qgetenv("COSTREL_BENCH_DIR");
    return dir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(dir);
}

double loadNow()
{
    double load[1] = {0};
    getloadavg(load, 1);
    return load[0];
}

struct StepRow {
    std::string name;
    bench::ThreadCalls calls;
    double majorFaults = -1, seconds = -1, threadCpuSeconds = -1, load = 0, probeGapMs = -1;
};
std::vector<StepRow> rows;
QString self;
// Whether the steps now run beside a load that keeps every processor and the disk busy.
bool busy = false;

// While one lives: stress-ng's processor workers (one a processor) and a disk writer run beside the
// step, its scratch files in `folder`, as a user's machine that is busy with other work.
class LoadBeside {
public:
    explicit LoadBeside(const QString& folder)
    {
        if (!busy)
            return;
        load_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        load_.setStandardOutputFile(QProcess::nullDevice());
        load_.start(QStringLiteral("stress-ng"),
                    {QStringLiteral("--cpu"), QString::number(QThread::idealThreadCount()),
                     QStringLiteral("--hdd"), QStringLiteral("1"), QStringLiteral("--temp-path"), folder});
        if (!load_.waitForStarted(-1))
            throw std::runtime_error("stress-ng could not be started (apt-get install stress-ng)");
        QThread::sleep(1); // its workers under way before the step
    }
    ~LoadBeside()
    {
        if (load_.state() == QProcess::NotRunning)
            return;
        load_.terminate();
        load_.waitForFinished(-1);
    }
    LoadBeside(const LoadBeside&) = delete;
    LoadBeside& operator=(const LoadBeside&) = delete;

private:
    QProcess load_;
};

bool probing()
{
    return !bench::outsideProbeProgram().isEmpty();
}

// Runs one step in a child on `home` (the child's arguments after the home), traced or probed, and
// notes its row.
bench::ChildOutput runStep(const std::string& name, const QString& home, const QStringList& step)
{
    std::fprintf(stderr, "%s...\n", name.c_str());
    const QString traces = QDir(home).filePath(QStringLiteral("traces"));
    QDir(traces).removeRecursively();
    QDir().mkpath(traces);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList arguments = QStringList{QStringLiteral("--child"), home} + step;
    const LoadBeside load(home);
    std::unique_ptr<bench::OutsidePaintProbe> probe;
    if (probing()) {
        child.start(self, arguments);
        if (child.waitForStarted(-1))
            probe = std::make_unique<bench::OutsidePaintProbe>(child.processId(), home + "/paint-probe.log");
    } else {
        child.start(QStringLiteral("strace"), bench::threadCallsStraceOptions() +
                                                  QStringList{QStringLiteral("-o"), traces + "/t", self} +
                                                  arguments);
    }
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    const bench::ChildOutput printed = bench::parseChildOutput(out);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !printed.values.count("pid"))
        throw std::runtime_error(name + ": the program's child failed: " + out.toStdString());
    StepRow row;
    row.name = name;
    row.load = loadNow();
    auto value = [&](const char* key) { return printed.values.count(key) ? printed.values.at(key) : -1.0; };
    row.majorFaults = value("major_faults");
    row.seconds = value("step_s");
    row.threadCpuSeconds = value("thread_cpu_s");
    // A start is measured from its first paint (the splash's): before it there is no window to watch.
    const bool start = step.value(0) == u"start" || step.value(0) == u"pack";
    if (probe && start)
        row.probeGapMs =
            probe->longestGapMilliseconds(probe->firstPaintFrom(value("step_from")), value("step_to"));
    else if (probe)
        row.probeGapMs = probe->longestGapMilliseconds(value("step_from"), value("step_to"));
    else
        row.calls = bench::countThreadCalls(traces + "/t." + QString::number(qint64(value("pid"))), home);
    if (printed.texts.count("failed"))
        std::fprintf(stderr, "  %s: %s\n", name.c_str(), printed.texts.at("failed").c_str());
    rows.push_back(row);
    QDir(traces).removeRecursively();
    return printed;
}

// A home with the large database in its default place, started once (the program's first run on that
// folder: it installs itself, stamps, refreshes and packs). The database as generated is kept beside it
// when asked, for the pack starts.
struct Home {
    QTemporaryDir root{benchRoot() + "/costrel-syscalls-XXXXXX"};
    double scale;
    QString path() const { return root.path(); }
    QString database() const { return root.filePath(QStringLiteral("data/database")); }
    QString pristine() const { return root.filePath(QStringLiteral("pristine")); }

    Home(double scaleOfLarge, double deletedShare) : scale(scaleOfLarge)
    {
        bench::LargeDatabaseSizes sizes;
        sizes.scale = scale;
        sizes.deletedShare = deletedShare;
        std::fprintf(stderr, "generating the database at %.1f...\n", scale);
        bench::generateLargeDatabase(database(), sizes);
        if (deletedShare > 0)
            std::filesystem::copy(database().toStdString(), pristine().toStdString(),
                                  std::filesystem::copy_options::recursive);
        untraced({QStringLiteral("start")});
    }
    // A child run that is no step of its own (what sets a step up).
    void untraced(const QStringList& step) const
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.setStandardOutputFile(QProcess::nullDevice());
        child.start(self, QStringList{QStringLiteral("--child"), path()} + step);
        child.waitForFinished(-1);
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            throw std::runtime_error("a start that sets a step up failed");
    }
    void putPristineBack() const
    {
        QDir(database()).removeRecursively();
        std::filesystem::copy(pristine().toStdString(), database().toStdString(),
                              std::filesystem::copy_options::recursive);
        ::sync();
    }
    std::string sized(const char* step) const
    {
        return std::string(step) + (scale > 1 ? ", double size" : ", full size") + (busy ? ", busy" : "");
    }
};

void restoreStep(const Home& home)
{
    const QString archives = QDir(home.path()).filePath(QStringLiteral("archives"));
    QDir().mkpath(archives);
    const QString archive = archives + "/CWXData_bench.zip";
    exchange::WriteBackupArchive(archive, home.database(),
                                 exchange::FilesToBackUp(home.database(), QStringLiteral("CWXData")), {});
    bench::ageOneInTen(home.database());
    ::sync();
    runStep(home.sized("restore"), home.path(), {QStringLiteral("restore"), archive});
}

void packStarts(const Home& home)
{
    home.putPristineBack();
    runStep(home.sized("pack start that marks"), home.path(), {QStringLiteral("pack")});
    runStep(home.sized("pack start that removes"), home.path(), {QStringLiteral("pack")});
    runStep(home.sized("pack start, nothing to remove"), home.path(), {QStringLiteral("pack")});
}

// A new workstation joining the folder: the database copied file by file (new files, modification
// times kept) into a home of its own, with no settings yet, and the program's first start there.
void copiedFolderStart(const Home& home)
{
    QTemporaryDir joining(benchRoot() + "/costrel-syscalls-XXXXXX");
    const QString database = joining.filePath(QStringLiteral("data/database"));
    QDir().mkpath(joining.filePath(QStringLiteral("data")));
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), home.database(), database}) != 0)
        throw std::runtime_error("the database could not be copied");
    ::sync();
    runStep(home.sized("first start over a copied folder"), joining.path(), {QStringLiteral("start")});
}

void partsListSteps(const Home& home)
{
    runStep(home.sized("first sort by \"Description\""), home.path(),
            {QStringLiteral("sort"), QStringLiteral("Description")});
    runStep(home.sized("first sort by \"Code\""), home.path(),
            {QStringLiteral("sort"), QStringLiteral("Code")});
    runStep(home.sized("first \"+\" on the parts list"), home.path(), {QStringLiteral("plus")});
}

// The program's first start after its first run on the folder (the home's making was that run), then
// plain starts: several, since what a start reads on the window's thread can hang on which of its reads
// aside is under way when a paint comes.
void starts(const Home& home)
{
    constexpr int plainStarts = 5;
    runStep(home.sized("first start after the first run"), home.path(), {QStringLiteral("start")});
    for (int i = 1; i <= plainStarts; ++i)
        runStep(home.sized(qPrintable(QStringLiteral("plain start %1 of %2").arg(i).arg(plainStarts))),
                home.path(), {QStringLiteral("start")});
}

void scrollDrags(const Home& home)
{
    runStep(home.sized("scroll bar drag, sorted by \"Description\""), home.path(),
            {QStringLiteral("scroll"), QStringLiteral("Description")});
    runStep(home.sized("scroll bar drag, unsorted"), home.path(), {QStringLiteral("scroll")});
}

void backupStep(const Home& home)
{
    runStep(home.sized("\"Backup to file\""), home.path(), {QStringLiteral("backup")});
}

// Each tab shown after the parts list is sorted by "Description" (tab titles, comma-separated).
void tabsAfterSort(const Home& home, const QStringList& titles)
{
    for (const QString& title : titles)
        runStep(home.sized(qPrintable("tab " + title + " after a sort by \"Description\"")), home.path(),
                {QStringLiteral("tab"), title});
}

// Each tab of the main window shown for the first time after a start.
void firstVisits(const Home& home)
{
    for (const QString& title : core::TMainScreen::tabCaptions())
        runStep(home.sized(qPrintable("first visit of " + title)), home.path(),
                {QStringLiteral("visit"), title});
}

// The setup dialog opened, and the Parts tab's find, as a user clicks them.
void setupAndFind(const Home& home, bool setup, bool find)
{
    if (setup)
        runStep(home.sized("\"Setup\" opened"), home.path(), {QStringLiteral("setup")});
    if (find)
        runStep(home.sized("find \"copper pipe\""), home.path(),
                {QStringLiteral("find"), QStringLiteral("copper pipe")});
}

void printRows()
{
    if (probing()) {
        std::printf("\n%-60s %6s %9s %9s %8s\n", "step (outside paint probe on X)", "load", "step s",
                    "window s", "gap ms");
        for (const StepRow& row : rows)
            std::printf("%-60s %6.1f %9.2f %9.2f %8.0f  goal <= 200 ms %s\n", row.name.c_str(), row.load,
                        row.seconds, row.threadCpuSeconds, row.probeGapMs,
                        row.probeGapMs >= 0 && row.probeGapMs <= 200 ? "met" : "NOT MET");
        return;
    }
    std::printf("\nOn the window's thread (goal 0 for each):\n%-60s %6s %9s %5s %7s %6s %6s %10s %9s %9s\n",
                "step", "load", "step s", "fsync", "fdatas.", "rename", "unlink", "reads>64K", "read MB",
                "maj.flt");
    for (const StepRow& row : rows) {
        const bench::ThreadCalls& c = row.calls;
        std::printf("%-60s %6.1f %9.2f %5d %7d %6d %6d %10d %9.2f %9.0f  %s%s\n", row.name.c_str(), row.load,
                    row.seconds, c.fsyncs, c.fdatasyncs, c.renames, c.unlinks, c.largeReads,
                    c.bytesRead / 1e6, row.majorFaults, c.zero() ? "met" : "NOT MET",
                    c.sawEnd ? "" : " (no end mark)");
        for (const auto& [what, counted] : c.counted)
            std::printf("    %5d x %-60s %9.2f MB\n", counted.first, qPrintable(what), counted.second / 1e6);
    }
}

int runParent(const QString& which, const QString& steps, const QStringList& tabTitles, const QString& loads)
{
    const QStringList kinds = steps.split(QLatin1Char(','), Qt::SkipEmptyParts);
    auto wanted = [&](const char* kind) { return kinds.isEmpty() || kinds.contains(QLatin1String(kind)); };
    std::vector<double> scales;
    if (which != u"double")
        scales.push_back(1.0);
    if (which != u"full")
        scales.push_back(2.0);
    for (const double scale : scales) {
        // A fifth of the estimate items deleted, for the pack starts; the other steps take the
        // database as it then stands.
        Home home(scale, 0.2);
        for (const bool loaded : {false, true}) {
            busy = loaded;
            if (loads != (loaded ? u"busy" : u"quiet") && loads != u"both")
                continue;
            if (wanted("start"))
                starts(home);
            if (wanted("pack"))
                packStarts(home);
            if (wanted("parts"))
                partsListSteps(home);
            if (wanted("changeid"))
                runStep(home.sized("Change ID"), home.path(), {QStringLiteral("changeid")});
            if (wanted("tabs"))
                tabsAfterSort(home, tabTitles);
            if (wanted("visits"))
                firstVisits(home);
            setupAndFind(home, wanted("setup"), wanted("find"));
            if (wanted("scroll"))
                scrollDrags(home);
            if (wanted("backup"))
                backupStep(home);
            if (wanted("restore"))
                restoreStep(home);
            if (wanted("copied"))
                copiedFolderStart(home);
        }
    }
    printRows();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::string(argv[1]) == "--child")
        return bench::runStepChild(argc, argv);
    const std::vector<std::string> arguments = bench::readCommandLine(
        argc, argv,
        {"[full|double|both] [STEPS]",
         "What the window's thread asks of the disk during each step, under strace. STEPS: the kinds of\n"
         "step to run, comma-separated (start, pack, parts, changeid, tabs, visits, setup, find, backup,\n"
         "restore, copied, scroll); default every one, at full then double size. COSTREL_BENCH_LOAD=busy\n"
         "runs them beside stress-ng, =both quiet then busy.",
         {},
         0,
         2});
    if (!arguments.empty() && arguments[0] != "full" && arguments[0] != "double" && arguments[0] != "both") {
        std::fprintf(stderr, "%s: the size is full, double or both, not '%s'\n", argv[0],
                     arguments[0].c_str());
        return 2;
    }
    QCoreApplication app(argc, argv);
    self = QString::fromStdString(std::filesystem::canonical("/proc/self/exe").string());
    try {
        const QByteArray tabs = qgetenv("COSTREL_BENCH_TABS");
        const QString loads = qEnvironmentVariable("COSTREL_BENCH_LOAD", QStringLiteral("quiet"));
        if (loads != u"quiet" && loads != u"busy" && loads != u"both") {
            std::fprintf(stderr, "%s: COSTREL_BENCH_LOAD is quiet, busy or both, not '%s'\n", argv[0],
                         qPrintable(loads));
            return 2;
        }
        return runParent(!arguments.empty() ? QString::fromStdString(arguments[0]) : QStringLiteral("both"),
                         arguments.size() > 1 ? QString::fromStdString(arguments[1]) : QString(),
                         QString::fromLocal8Bit(tabs.isEmpty() ? QByteArray("Customers") : tabs)
                             .split(QLatin1Char(','), Qt::SkipEmptyParts),
                         loads);
    } catch (const std::exception& error) {
        printRows();
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
