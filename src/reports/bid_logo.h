#pragma once

#include <QByteArray>
#include <QImage>

namespace costrel::reports {

// Whether the bytes start like a JPEG file (the SOI marker).
bool IsJpegData(const QByteArray& bytes);

// Decodes a JPEG held in memory with libjpeg at 1/2^scale of its size (scale 0 to 3; other values
// count as 0), in colour or in grey, 24 bits per pixel, with the accurate (slow) transform. A null
// image when the bytes are not a readable JPEG; a broken file never aborts the program.
QImage DecodeJpegLogo(const QByteArray& bytes, int scale, bool color);

// The template logo as the document and the editor's preview show it: a JPEG decoded with the
// template's SCALE and COLOR, any other picture Qt reads as it is. No picture (a null image) when
// the bytes are empty or unreadable, or when the picture is below 6 pixels wide or high.
QImage LogoPicture(const QByteArray& bytes, int scale, bool color);

} // namespace costrel::reports
