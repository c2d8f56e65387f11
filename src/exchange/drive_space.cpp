/*
 * Reads a volume's size and free space with statvfs and shows them as a red and blue pie with a
 * free-megabyte caption. ReadDriveSpace turns a path into a DriveSpace. ShowDriveSpace finds or
 * creates the panel, chart and label by object name and hands the same DriveSpace to the chart and
 * the label. The chart keeps its copy and repaints from it. An unreadable drive arrives as zeros,
 * so the chart draws nothing and the label reads 0.
 */
#include "exchange/drive_space.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>

#include <algorithm>

#include <sys/statvfs.h>

namespace costrel::exchange {

const QColor DriveSpaceChart::UsedColor = QColor(255, 0, 0);
const QColor DriveSpaceChart::FreeColor = QColor(0, 0, 255);

DriveSpace ReadDriveSpace(const QString& path)
{
    if (path.trimmed().isEmpty())
        return {};
    // A backup folder not made yet still belongs to a drive: the nearest folder above it that exists.
    QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    // Climbs one level per pass. A path whose parent is itself is the root, so a missing root
    // gives zeros instead of looping.
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return {};
        info.setFile(parent);
    }
    // Asked of the file system for the path as it is: finding the volume's root first would resolve
    // every component of the path.
    struct statvfs volume {};
    if (::statvfs(QFile::encodeName(info.absoluteFilePath()).constData(), &volume) != 0)
        return {};
    // f_frsize is the unit of the block counts; a file system reporting zero there falls back to
    // f_bsize.
    const qint64 unit = volume.f_frsize ? qint64(volume.f_frsize) : qint64(volume.f_bsize);
    DriveSpace space;
    // With 1,000,000 blocks of 4096 bytes this is 4,000,000 KB; the product is formed in 64 bits
    // before dividing.
    space.totalKb = qint64(volume.f_blocks) * unit / 1024;
    // f_bavail is the space an unprivileged user may take; the clamp keeps usedKb from going
    // negative.
    space.freeKb = std::clamp<qint64>(qint64(volume.f_bavail) * unit / 1024, 0, space.totalKb);
    return space;
}

QString FreeMbText(const DriveSpace& space)
{
    // freeMb truncates: 1,500 KB reads "1 free MBs".
    return QString::number(space.freeMb()) + QStringLiteral(" free MBs");
}

DriveSpaceChart::DriveSpaceChart(QWidget* parent) : QWidget(parent)
{
    setToolTip(QStringLiteral("Red is used space, Blue is unused"));
}

void DriveSpaceChart::setSpace(const DriveSpace& space)
{
    space_ = space;
    update();
}

void DriveSpaceChart::paintEvent(QPaintEvent*)
{
    if (space_.totalKb <= 0)
        return; // an unreadable drive: an empty pie
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Two pixels less than the shorter side, centred, so the antialiased edge stays inside the
    // widget.
    const int side = std::min(width(), height()) - 2;
    const QRect circle((width() - side) / 2, (height() - side) / 2, side, side);
    // Angles in sixteenths of a degree, from three o'clock counter-clockwise.
    const int usedSpan =
        static_cast<int>(5760.0 * static_cast<double>(space_.usedKb()) / static_cast<double>(space_.totalKb));
    painter.setPen(Qt::NoPen);
    painter.setBrush(UsedColor);
    // 1440 is twelve o'clock and 5760 a full turn. A quarter used gives usedSpan 1440: red runs
    // from twelve to nine o'clock, and blue covers the remaining 4320.
    painter.drawPie(circle, 1440, usedSpan);
    painter.setBrush(FreeColor);
    // The free slice takes whatever the truncated used span leaves, so the two slices close the
    // circle.
    painter.drawPie(circle, 1440 + usedSpan, 5760 - usedSpan);
}

void ShowDriveSpace(QWidget& utilitiesPage, const QString& path)
{
    ShowDriveSpace(utilitiesPage, ReadDriveSpace(path));
}

void ShowDriveSpace(QWidget& utilitiesPage, const DriveSpace& space)
{
    // findChild searches all descendants, so repeated calls reuse the widgets made the first time
    // instead of stacking new ones.
    auto* panel = utilitiesPage.findChild<QWidget*>(QStringLiteral("MediaPanel"));
    if (!panel) {
        panel = new QWidget(&utilitiesPage);
        panel->setObjectName(QStringLiteral("MediaPanel"));
        panel->setGeometry(190, 20, 400, 220);
        panel->show();
    }
    auto* chart = panel->findChild<DriveSpaceChart*>(QStringLiteral("DriveSpaceChart"));
    if (!chart) {
        chart = new DriveSpaceChart(panel);
        chart->setObjectName(QStringLiteral("DriveSpaceChart"));
        chart->setGeometry(10, 10, 150, 150);
        chart->show();
    }
    auto* label = panel->findChild<QLabel*>(QStringLiteral("DriveSpaceLabel"));
    if (!label) {
        label = new QLabel(panel);
        label->setObjectName(QStringLiteral("DriveSpaceLabel"));
        label->setGeometry(10, 165, 150, 20);
        label->setAlignment(Qt::AlignHCenter);
        label->show();
    }
    chart->setSpace(space);
    label->setText(FreeMbText(space));
}

} // namespace costrel::exchange
