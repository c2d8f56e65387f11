#pragma once

// Measures how long a window goes without painting: a small window asks for a repaint every 10 ms,
// as an animation would, and the meter keeps the longest time between two of its paints.

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace costrel::bench {

class PaintGapMeter : public QWidget {
public:
    PaintGapMeter();
    // Starts a new measurement.
    void restart();
    qint64 longestGapMilliseconds() const { return longest_; }
    // What the operation was doing when the longest gap ended (its status text).
    QString longestGapAt() const { return longestAt_; }
    // What it was doing at the paint before the longest gap.
    QString longestGapFrom() const { return longestFrom_; }
    QString doing;
    int paints() const { return paints_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer ticks_;
    QElapsedTimer sinceLast_;
    qint64 longest_ = 0;
    QString longestAt_;
    QString longestFrom_;
    QString doingAtLastPaint_;
    int paints_ = 0;
};

// The machine's load average over the last minute (other programs share the processor).
double loadAverage();
// The process's peak resident memory so far, in MB.
double peakMemoryMegabytes();

} // namespace costrel::bench
