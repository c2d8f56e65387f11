#pragma once

// JPEG files made to hurt a decoder: a header claiming more pixels than the data holds, a file cut
// short, damaged scan data.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

namespace costrel::reports::test {

// A picture with detail in it, so that its JPEG has scan data worth damaging.
inline QImage busyPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0; i < width + height; i += 7)
        painter.fillRect(i % width, (i * 3) % height, 5, 5, QColor::fromHsv((i * 11) % 360, 200, 200));
    return image;
}

inline QByteArray jpegBytes(const QImage& image, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

// A small real JPEG whose frame header claims width by height, kept to about `keep` bytes.
inline QByteArray jpegClaiming(int width, int height, int keep = 1024)
{
    QByteArray bytes = jpegBytes(busyPicture(64, 64));
    const qsizetype frame = bytes.indexOf("\xFF\xC0");
    if (frame < 0)
        return {};
    bytes[frame + 5] = char(height >> 8), bytes[frame + 6] = char(height & 0xFF);
    bytes[frame + 7] = char(width >> 8), bytes[frame + 8] = char(width & 0xFF);
    return bytes.left(keep);
}

// A real JPEG cut off in the middle of its scan data.
inline QByteArray jpegCutShort()
{
    const QByteArray whole = jpegBytes(busyPicture(200, 120));
    return whole.left(whole.size() / 2);
}

// A real JPEG whose scan data has a stretch overwritten with bytes that are no Huffman codes.
inline QByteArray jpegDamaged()
{
    QByteArray bytes = jpegBytes(busyPicture(200, 120));
    const qsizetype scan = bytes.indexOf("\xFF\xDA");
    for (qsizetype i = scan + 200; i < scan + 260 && i < bytes.size() - 2; i += 2) {
        bytes[i] = char(0xFF); // restart markers out of place
        bytes[i + 1] = char(0xD0 + (i / 2) % 8);
    }
    return bytes;
}

} // namespace costrel::reports::test
