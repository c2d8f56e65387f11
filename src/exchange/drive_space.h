#pragma once

#include <QString>
#include <QWidget>

namespace costrel::exchange {

// A drive's size and free space in kilobytes (64-bit, so drives of 2 TiB and more fit).
struct DriveSpace {
    qint64 totalKb = 0;
    qint64 freeKb = 0;

    qint64 usedKb() const { return totalKb - freeKb; }
    qint64 freeMb() const { return freeKb / 1024; }
};

// The space of the volume that holds path, or of the nearest existing folder above it when path does
// not exist yet. A volume that cannot be read gives zero for both.
DriveSpace ReadDriveSpace(const QString& path);

// The label's text: the free megabytes followed by " free MBs".
QString FreeMbText(const DriveSpace& space);

// The pie of used (red) and free (blue) space; no title, axes or legend.
class DriveSpaceChart : public QWidget {
    Q_OBJECT

public:
    explicit DriveSpaceChart(QWidget* parent = nullptr);

    void setSpace(const DriveSpace& space);
    const DriveSpace& space() const { return space_; }

    static const QColor UsedColor, FreeColor;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DriveSpace space_;
};

// Draws the drive space of path's volume on the Utilities page: the chart "DriveSpaceChart" and the
// label "DriveSpaceLabel" in the backup panel "MediaPanel". Whatever of these the page lacks is
// created there.
void ShowDriveSpace(QWidget& utilitiesPage, const QString& path);
void ShowDriveSpace(QWidget& utilitiesPage, const DriveSpace& space);

} // namespace costrel::exchange
