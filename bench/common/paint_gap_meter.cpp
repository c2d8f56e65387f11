#include "common/paint_gap_meter.h"

#include <QFile>
#include <QPainter>

namespace costrel::bench {

PaintGapMeter::PaintGapMeter()
{
    resize(200, 60);
    show();
    connect(&ticks_, &QTimer::timeout, this, [this] { update(); });
    ticks_.start(10);
}

void PaintGaps::restart()
{
    longest_ = 0;
    longestAt_.clear();
    longestFrom_.clear();
    paints_ = 0;
    sinceLast_.start();
}

void PaintGaps::painted(const QString& doing)
{
    if (sinceLast_.isValid()) {
        const qint64 gap = sinceLast_.restart();
        if (gap > longest_) {
            longest_ = gap;
            longestAt_ = doing;
            longestFrom_ = doingAtLastPaint_;
        }
    }
    doingAtLastPaint_ = doing;
    ++paints_;
}

void PaintGapMeter::restart()
{
    gaps_.restart();
}

void PaintGapMeter::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), gaps_.paints() % 2 ? Qt::white : Qt::lightGray);
    gaps_.painted(doing);
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0;
}

double peakMemoryMegabytes()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

} // namespace costrel::bench
