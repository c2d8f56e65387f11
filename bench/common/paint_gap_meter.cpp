/*
 * Measures how long the window's thread goes between paints. PaintGapMeter is a shown widget whose
 * 10 ms timer keeps asking for repaints. Each of its paint events hands the current doing text to
 * PaintGaps, which keeps the longest wall-clock gap and the longest stretch of the thread's own
 * processor time, with the texts at either end. When stall tracing is on, each paint also stamps a
 * time that a watcher thread compares against a limit; past it, the watcher signals the window's
 * thread to write its stack. Helpers read the load average and the process's memory from /proc.
 */
#include "common/paint_gap_meter.h"

#include <QFile>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace costrel::bench {

namespace {

// The steady clock is used so that a change to the wall clock cannot fake or hide a gap.
std::int64_t nowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs as a signal handler on the window's thread, so it only writes to the descriptor; sizeof
// line - 1 leaves out the terminating null.
void writeStack(int)
{
    void* frames[64];
    const int n = backtrace(frames, 64);
    const char line[] = "---- the window thread, over its limit without painting:\n";
    (void)!write(STDERR_FILENO, line, sizeof line - 1);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
}

// The processor time the calling thread has used, in ms.
double threadBusyMilliseconds()
{
    // Counts only the calling thread, so PaintGaps must be fed on the painting thread.
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) * 1e3 + double(used.tv_nsec) / 1e6;
}

} // namespace

struct PaintGapMeter::StallTracer {
    std::atomic<std::int64_t> lastPaint{nowMilliseconds()};
    std::atomic<bool> stop{false};
    // pthread_self captures the thread that builds the tracer, which is the window's thread in the
    // meter's constructor.
    pthread_t window = pthread_self();
    std::thread watcher;

    explicit StallTracer(int limit)
    {
        // The first backtrace() loads the unwinder, which allocates: taken in the handler while the
        // window's thread was inside malloc, it waited for the heap's lock that thread held, forever.
        void* frame[1];
        backtrace(frame, 1);
        signal(SIGUSR2, writeStack);
        watcher = std::thread([this, limit] {
            // Every 20 ms of a gap from its limit on: the stacks show where its time goes.
            while (!stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                // While a gap stays over the limit, a signal goes every 20 ms: with a limit of
                // 100, a 200 ms gap gives about five stacks.
                if (nowMilliseconds() - lastPaint > limit)
                    pthread_kill(window, SIGUSR2);
            }
        });
    }
    ~StallTracer()
    {
        stop = true;
        // Joined before the members go, since the watcher reads them through this.
        watcher.join();
    }
};

PaintGapMeter::PaintGapMeter()
{
    resize(200, 60);
    show();
    connect(&ticks_, &QTimer::timeout, this, [this] { update(); });
    ticks_.start(10);
    if (qEnvironmentVariableIsSet("COSTREL_BENCH_STALLS")) {
        const int limit = qEnvironmentVariableIntValue("COSTREL_BENCH_STALLS");
        // A value below 20, including 0 for text that is not a number, falls back to 100 ms.
        stalls_ = new StallTracer(limit >= 20 ? limit : 100);
    }
}

PaintGapMeter::~PaintGapMeter()
{
    delete stalls_;
}

PaintGaps::PaintGaps()
{
    bool given = false;
    // When the variable is empty or not a number, given stays false and reporting stays off at -1.
    const double over = qEnvironmentVariable("COSTREL_BENCH_STRETCHES").toDouble(&given);
    if (given)
        reportBusyOver_ = over;
}

void PaintGaps::restart()
{
    longest_ = 0;
    longestAt_.clear();
    longestFrom_.clear();
    paints_ = 0;
    sinceLast_.start();
    busyAtLastPaint_ = threadBusyMilliseconds();
    longestBusy_ = 0;
    longestBusyFrom_.clear();
    longestBusyAt_.clear();
}

void PaintGaps::painted(const QString& doing)
{
    qint64 gap = -1;
    // sinceLast_ is invalid until restart, so paints before it record no wall gap, and gap stays
    // -1 in any stretch line printed.
    if (sinceLast_.isValid()) {
        gap = sinceLast_.restart();
        if (gap > longest_) {
            longest_ = gap;
            longestAt_ = doing;
            longestFrom_ = doingAtLastPaint_;
        }
    }
    const double busyNow = threadBusyMilliseconds();
    // Skipped only before the first paint or restart has set a starting processor time.
    if (busyAtLastPaint_ >= 0) {
        const double busy = busyNow - busyAtLastPaint_;
        if (busy > longestBusy_) {
            longestBusy_ = busy;
            longestBusyAt_ = doing;
            longestBusyFrom_ = doingAtLastPaint_;
        }
        if (reportBusyOver_ >= 0 && busy > reportBusyOver_)
            std::fprintf(stderr, "stretch of %.0f ms busy (%lld ms wall) from \"%s\" to \"%s\"\n", busy, gap,
                         qPrintable(doingAtLastPaint_), qPrintable(doing));
    }
    // Each paint starts the next stretch, in both processor time and doing text.
    busyAtLastPaint_ = busyNow;
    doingAtLastPaint_ = doing;
    ++paints_;
}

void PaintGapMeter::restart()
{
    gaps_.restart();
}

void PaintGapMeter::paintEvent(QPaintEvent*)
{
    // The fill alternates with the paint count, so every paint changes the pixels.
    QPainter(this).fillRect(rect(), gaps_.paints() % 2 ? Qt::white : Qt::lightGray);
    gaps_.painted(doing);
    if (stalls_)
        stalls_->lastPaint = nowMilliseconds();
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    // The first field of /proc/loadavg is the one-minute average; 0 when the file cannot be read.
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0;
}

namespace {

// A memory figure of /proc/self/status ("VmHWM:"), in MB.
double StatusMegabytes(const QByteArray& key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

} // namespace

double peakMemoryMegabytes()
{
    return StatusMegabytes("VmHWM:");
}

double residentMemoryMegabytes()
{
    return StatusMegabytes("VmRSS:");
}

} // namespace costrel::bench
