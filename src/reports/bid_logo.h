#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace costrel::reports {

// The largest logo taken: a picture beyond either limit would take minutes and gigabytes to decode.
inline constexpr int LogoMaxSide = 10000;
inline constexpr qint64 LogoMaxPixels = 40'000'000;
// A picture narrower or lower than this is stored but not shown.
inline constexpr int LogoSmallestShownSide = 6;

// Whether the bytes start like a JPEG file (the SOI marker).
bool IsJpegData(const QByteArray& bytes);

// Hears the rows decoded of all rows; returning false stops the decoding.
using DecodeProgress = std::function<bool(qint64 done, qint64 total)>;

// A logo decoded, or why not: `problem` completes "The file ... is", for example "not a usable JPEG
// picture: Premature end of JPEG file" or "too large for a logo: ...".
struct LogoDecoding {
    QImage image;
    QString problem;
    bool stopped = false; // the progress callback asked to stop
};

// The size a JPEG's header gives, read before any pixel is decoded; the problem when the header is
// unreadable or the picture passes the limits.
LogoDecoding ReadJpegHeader(const QByteArray& bytes, QSize* size);

// Decodes a JPEG held in memory with libjpeg at 1/2^scale of its size (scale 0 to 3; other values
// count as 0), in colour or in grey, 24 bits per pixel, with the accurate (slow) transform. The header
// is read first: a picture beyond the limits is refused before anything is decoded. Data libjpeg
// finds damaged (its warnings too: a file cut short, extraneous bytes) is refused with its reason;
// a broken file never aborts the program.
LogoDecoding DecodeJpeg(const QByteArray& bytes, int scale, bool color, const DecodeProgress& progress = {});

// DecodeJpeg's picture alone: a null image on any problem.
QImage DecodeJpegLogo(const QByteArray& bytes, int scale, bool color);

// A picture of another kind than JPEG, as Qt reads it; a null image when it is none or passes the
// limits.
QImage ReadOtherPicture(const QByteArray& bytes);

// The template logo as the document and the editor's preview show it: a JPEG decoded with the
// template's SCALE and COLOR, any other picture Qt reads as it is. No picture (a null image) when
// the bytes are empty or unreadable, or when the picture is below 6 pixels wide or high.
QImage LogoPicture(const QByteArray& bytes, int scale, bool color);

} // namespace costrel::reports
