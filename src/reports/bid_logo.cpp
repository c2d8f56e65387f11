/*
 * Decodes logo pictures for bid templates: JPEG through libjpeg, with optional downscaling,
 * greyscale output and progress reporting, and other formats through Qt's image reader. run()
 * fills a request and calls decode(), which does all the libjpeg work behind a setjmp target and
 * returns an outcome; run() turns that outcome into an image, a stop flag or a readable reason.
 * Size limits on sides and pixel count are checked from the header before any pixel memory is
 * taken. The public functions are thin entries into run(), differing only in header-only mode,
 * scale, colour and progress.
 */
#include "reports/bid_logo.h"

#include <QBuffer>
#include <QImageReader>
#include <QLocale>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace costrel::reports {

namespace {

// Rows between two reports of progress.
constexpr int RowsPerReport = 64;

struct ErrorManager {
    // The libjpeg manager must be the first member, because stopWithReason casts info->err back to
    // the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char reason[JMSG_LENGTH_MAX];
};

// An error, and a warning too: both mean the picture is not what its file claims.
[[noreturn]] void stopWithReason(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->reason);
    // Control returns to the setjmp in decode(), which has the reason written into the manager.
    std::longjmp(manager->jump, 1);
}

void onJpegMessage(j_common_ptr info, int level)
{
    // Negative levels are warnings; positive levels are trace messages and are ignored.
    if (level < 0) // a warning: damaged data that libjpeg would go on past
        stopWithReason(info);
}

enum class Outcome { Decoded, Failed, TooLarge, Stopped };

struct Request {
    const unsigned char* data;
    unsigned long size;
    int scale;
    bool color;
    bool headerOnly;
    const DecodeProgress* progress;
};

bool withinLimits(JDIMENSION width, JDIMENSION height)
{
    return width <= JDIMENSION(LogoMaxSide) && height <= JDIMENSION(LogoMaxSide) &&
           qint64(width) * qint64(height) <= LogoMaxPixels;
}

// The libjpeg part on its own, with no C++ objects alive across the long jump.
Outcome decode(const Request& rq, QImage* out, QSize* size, char* reason)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    errors.reason[0] = '\0';
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = stopWithReason;
    errors.base.emit_message = onJpegMessage;
    // The jump target is set before the decompressor is created, so every libjpeg failure, even in
    // the header, lands here with its reason.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::snprintf(reason, JMSG_LENGTH_MAX, "%s", errors.reason);
        return Outcome::Failed;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, rq.data, rq.size);
    jpeg_read_header(&info, TRUE);
    *size = QSize(int(std::min<JDIMENSION>(info.image_width, 1u << 30)),
                  int(std::min<JDIMENSION>(info.image_height, 1u << 30)));
    // Checked from the header alone, before start_decompress allocates anything for the pixels.
    if (!withinLimits(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return Outcome::TooLarge;
    }
    if (rq.headerOnly) {
        jpeg_destroy_decompress(&info);
        return Outcome::Decoded;
    }
    info.scale_num = 1;
    // The scale index becomes a denominator: 0 to 3 give 1, 1/2, 1/4 and 1/8.
    info.scale_denom = 1u << rq.scale;
    info.out_color_space = rq.color ? JCS_RGB : JCS_GRAYSCALE;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    info.do_block_smoothing = TRUE;
    info.buffered_image = FALSE;
    jpeg_start_decompress(&info);
    const int width = int(info.output_width);
    const int height = int(info.output_height);
    // The 1-by-1 image from run() is replaced at the output size; a null result means the
    // allocation failed.
    if (out->width() != width || out->height() != height)
        *out = QImage(width, height, QImage::Format_RGB888);
    if (out->isNull()) {
        jpeg_destroy_decompress(&info);
        std::snprintf(reason, JMSG_LENGTH_MAX, "there is not enough memory for its %d by %d pixels", width,
                      height);
        return Outcome::Failed;
    }
    JSAMPROW greyRow = nullptr;
    if (!rq.color)
        greyRow = static_cast<JSAMPROW>(
            (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, JDIMENSION(width)));
    while (info.output_scanline < info.output_height) {
        // An empty progress function is skipped; otherwise it is asked every 64 rows, from row 0,
        // and a false answer stops the decode.
        if (*rq.progress && info.output_scanline % RowsPerReport == 0 &&
            !(*rq.progress)(info.output_scanline, info.output_height)) {
            jpeg_destroy_decompress(&info);
            return Outcome::Stopped;
        }
        uchar* line = out->scanLine(int(info.output_scanline));
        if (rq.color) {
            JSAMPROW row = line;
            jpeg_read_scanlines(&info, &row, 1);
        } else {
            jpeg_read_scanlines(&info, &greyRow, 1);
            for (int x = 0; x < width; ++x)
                line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = greyRow[x];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return Outcome::Decoded;
}

QString tooLargeText(QSize size)
{
    // The side limit is reported first; only pictures within it get the pixel-count text, such as
    // 12.0 megapixels for 3000 by 4000.
    if (size.width() > LogoMaxSide || size.height() > LogoMaxSide)
        return QStringLiteral(
                   "too large for a logo: %1 by %2 pixels, and a logo may have at most %3 pixels a side")
            .arg(size.width())
            .arg(size.height())
            .arg(QLocale(QLocale::English).toString(LogoMaxSide));
    return QStringLiteral(
               "too large for a logo: %1 by %2 pixels (%3 megapixels), and a logo may have at most "
               "%4 megapixels")
        .arg(size.width())
        .arg(size.height())
        .arg(double(size.width()) * size.height() / 1e6, 0, 'f', 1)
        .arg(LogoMaxPixels / 1'000'000);
}

LogoDecoding run(const QByteArray& bytes, int scale, bool color, bool headerOnly,
                 const DecodeProgress& progress, QSize* size)
{
    // An out-of-range scale is decoded at full size rather than refused.
    if (scale < 0 || scale > 3)
        scale = 0;
    LogoDecoding result;
    // The image is made before the jump target so that no destructor is skipped; decode() sizes it.
    QImage image(1, 1, QImage::Format_RGB888);
    QSize found;
    char reason[JMSG_LENGTH_MAX] = {};
    const Request rq{reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()),
                     scale,
                     color,
                     headerOnly,
                     &progress};
    switch (decode(rq, &image, &found, reason)) {
    case Outcome::Decoded:
        // A header-only read returns no image, only the size and any reason.
        if (!headerOnly)
            result.image = image;
        break;
    case Outcome::TooLarge:
        result.problem = tooLargeText(found);
        break;
    case Outcome::Failed:
        result.problem = QStringLiteral("not a usable JPEG picture: ") + QString::fromLocal8Bit(reason);
        break;
    case Outcome::Stopped:
        result.stopped = true;
        break;
    }
    // The size is passed out for the too-large and failed outcomes as well, so callers can test
    // the problem and use the size.
    if (size)
        *size = found;
    return result;
}

} // namespace

bool IsJpegData(const QByteArray& bytes)
{
    // The three bytes are the JPEG start-of-image marker and the start of the next marker.
    return bytes.size() >= 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 && uchar(bytes[2]) == 0xFF;
}

LogoDecoding ReadJpegHeader(const QByteArray& bytes, QSize* size)
{
    return run(bytes, 0, true, true, {}, size);
}

LogoDecoding DecodeJpeg(const QByteArray& bytes, int scale, bool color, const DecodeProgress& progress)
{
    return run(bytes, scale, color, false, progress, nullptr);
}

QImage DecodeJpegLogo(const QByteArray& bytes, int scale, bool color)
{
    // Non-JPEG bytes give a null image without going to libjpeg at all.
    if (!IsJpegData(bytes))
        return {};
    return DecodeJpeg(bytes, scale, color).image;
}

QImage ReadOtherPicture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // A size the reader cannot tell beforehand is left to Qt's own allocation limit.
    if (size.isValid() && (size.width() > LogoMaxSide || size.height() > LogoMaxSide ||
                           qint64(size.width()) * size.height() > LogoMaxPixels))
        return {};
    return reader.read();
}

QImage LogoPicture(const QByteArray& bytes, int scale, bool color)
{
    if (bytes.isEmpty())
        return {};
    const QImage image = IsJpegData(bytes) ? DecodeJpegLogo(bytes, scale, color) : ReadOtherPicture(bytes);
    // A null image has zero sides, so a failed decode and a too-small picture both give a null
    // result.
    if (image.width() < LogoSmallestShownSide || image.height() < LogoSmallestShownSide)
        return {};
    return image;
}

} // namespace costrel::reports
