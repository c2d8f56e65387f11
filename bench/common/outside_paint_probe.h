#pragma once

// The outside paint probe beside a bench's child: with COSTREL_BENCH_PROBE naming the probe program
// (it watches a process's windows on X through the DAMAGE extension and logs each paint) and a DISPLAY
// with a window manager, the child shows its window there instead of offscreen, and the bench reads
// the longest time the window went without painting from the probe's log, between two wall-clock
// times the child printed.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace costrel::bench {

inline QString outsideProbeProgram()
{
    return qEnvironmentVariableIsSet("DISPLAY") ? qEnvironmentVariable("COSTREL_BENCH_PROBE") : QString();
}

// In the child, after useOffscreenHome: the window goes to the display when a probe watches it.
inline void showOnDisplayWhenProbed()
{
    if (!outsideProbeProgram().isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
}

inline double wallClockSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

class OutsidePaintProbe {
public:
    // Watches the process `pid` until it ends, logging to `log`.
    OutsidePaintProbe(qint64 pid, const QString& log) : log_(log)
    {
        probe_.setProcessChannelMode(QProcess::ForwardedChannels);
        probe_.start(outsideProbeProgram(), {QString::number(pid), log_});
        probe_.waitForStarted(-1);
    }
    ~OutsidePaintProbe() { finish(); }
    void finish()
    {
        if (probe_.state() == QProcess::NotRunning)
            return;
        probe_.terminate();
        probe_.waitForFinished(-1);
    }
    // The wall-clock time of the first paint at `from` or later; -1 when the probe saw none.
    double firstPaintFrom(double from)
    {
        finish();
        QFile file(log_);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        double first = -1;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("D ")) {
                const double at = line.split(' ').value(1).toDouble();
                if (at >= from && (first < 0 || at < first))
                    first = at;
            }
        return first;
    }

    // The longest time between two paints from `from` to `to` (wall-clock seconds), in milliseconds;
    // -1 when the probe saw no paint.
    double longestGapMilliseconds(double from, double to)
    {
        finish();
        QFile file(log_);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        std::vector<double> paints{from};
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("D ")) {
                const double at = line.split(' ').value(1).toDouble();
                if (at >= from && at <= to)
                    paints.push_back(at);
            }
        if (paints.size() == 1)
            return -1;
        paints.push_back(to);
        double longest = 0;
        for (size_t i = 1; i < paints.size(); ++i)
            longest = std::max(longest, paints[i] - paints[i - 1]);
        return longest * 1000;
    }

    // From the first paint the probe saw (the splash's) to the first paint, at `shownAt` or later, of a
    // window whose name does not hold `firstWindowName`: the longest time between two paints of any of
    // the program's windows, in milliseconds; -1 when the probe saw no such paints.
    double longestGapUntilNextWindow(double shownAt, const QByteArray& firstWindowName)
    {
        finish();
        QFile file(log_);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        std::vector<QByteArray> firstWindows;
        std::vector<double> paints;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() >= 3 && words[0] == "WIN" && line.contains(firstWindowName))
                firstWindows.push_back(words[2]);
            if (words.size() < 3 || words[0] != "D")
                continue;
            const double at = words[1].toDouble();
            paints.push_back(at);
            if (at >= shownAt &&
                std::find(firstWindows.begin(), firstWindows.end(), words[2]) == firstWindows.end())
                break; // the next window's first paint
        }
        if (paints.size() < 2 || paints.back() < shownAt)
            return -1;
        double longest = 0;
        for (size_t i = 1; i < paints.size(); ++i)
            longest = std::max(longest, paints[i] - paints[i - 1]);
        return longest * 1000;
    }

private:
    QString log_;
    QProcess probe_;
};

} // namespace costrel::bench
