#pragma once

// Measures how long a window goes without painting: a small window asks for a repaint every 10 ms,
// as an animation would, and the meter keeps the longest time between two of its paints.

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace costrel::bench {

// The longest time between two paints, and what was being done at either end of it. Beside the wall
// time it keeps the processor time the painting thread spent between two paints: on a busy machine a
// gap is that time stretched by the other programs, so the thread's own stretch is what a change cuts.
// With COSTREL_BENCH_STRETCHES=N, each stretch of over N ms of that thread's time is written to the
// standard error with what was being done at either end of it.
class PaintGaps {
public:
    PaintGaps();
    // Starts a new measurement: gaps count from here on.
    void restart();
    // A paint now, while doing `doing` (called on the painting thread).
    void painted(const QString& doing);
    qint64 longestMilliseconds() const { return longest_; }
    QString longestFrom() const { return longestFrom_; }
    QString longestAt() const { return longestAt_; }
    // The most processor time the painting thread spent between two paints.
    double longestBusyMilliseconds() const { return longestBusy_; }
    QString longestBusyFrom() const { return longestBusyFrom_; }
    QString longestBusyAt() const { return longestBusyAt_; }
    int paints() const { return paints_; }

private:
    QElapsedTimer sinceLast_;
    qint64 longest_ = 0;
    QString longestAt_;
    QString longestFrom_;
    QString doingAtLastPaint_;
    int paints_ = 0;
    double busyAtLastPaint_ = -1;
    double longestBusy_ = 0;
    QString longestBusyFrom_, longestBusyAt_;
    double reportBusyOver_ = -1;
};

// With COSTREL_BENCH_STALLS set, the meter also writes the window thread's stack to the standard error
// every 20 ms while the window has gone over 100 ms without painting (or as many milliseconds as the
// variable says, from 20 up): where a long gap's time goes. The addresses resolve with addr2line -f -C
// -e on the program.
class PaintGapMeter : public QWidget {
public:
    PaintGapMeter();
    ~PaintGapMeter() override;
    // Starts a new measurement.
    void restart();
    qint64 longestGapMilliseconds() const { return gaps_.longestMilliseconds(); }
    // What the operation was doing when the longest gap ended (its status text).
    QString longestGapAt() const { return gaps_.longestAt(); }
    // What it was doing at the paint before the longest gap.
    QString longestGapFrom() const { return gaps_.longestFrom(); }
    // The most processor time the window's thread spent between two paints, and what was being done at
    // either end of that stretch.
    double longestBusyMilliseconds() const { return gaps_.longestBusyMilliseconds(); }
    QString longestBusyFrom() const { return gaps_.longestBusyFrom(); }
    QString longestBusyAt() const { return gaps_.longestBusyAt(); }
    QString doing;
    int paints() const { return gaps_.paints(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer ticks_;
    PaintGaps gaps_;
    struct StallTracer;
    StallTracer* stalls_ = nullptr;
};

// The machine's load average over the last minute (other programs share the processor).
double loadAverage();
// The process's peak resident memory so far, in MB.
double peakMemoryMegabytes();
// The process's resident memory now, in MB.
double residentMemoryMegabytes();

} // namespace costrel::bench
