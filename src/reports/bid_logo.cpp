#include "reports/bid_logo.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace costrel::reports {

namespace {

constexpr int SmallestShownSide = 6;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void onJpegError(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

void ignoreJpegMessage(j_common_ptr) {}

// The libjpeg part on its own, with no C++ objects alive across the long jump.
bool decode(const unsigned char* data, unsigned long size, int scale, bool color, QImage* out)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onJpegError;
    errors.base.output_message = ignoreJpegMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 1u << scale;
    info.out_color_space = color ? JCS_RGB : JCS_GRAYSCALE;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    info.do_block_smoothing = TRUE;
    info.buffered_image = FALSE;
    jpeg_start_decompress(&info);
    const int width = int(info.output_width);
    const int height = int(info.output_height);
    if (out->width() != width || out->height() != height)
        *out = QImage(width, height, QImage::Format_RGB888);
    if (out->isNull()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    JSAMPROW greyRow = nullptr;
    if (!color)
        greyRow = static_cast<JSAMPROW>(
            (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, JDIMENSION(width)));
    while (info.output_scanline < info.output_height) {
        uchar* line = out->scanLine(int(info.output_scanline));
        if (color) {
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
    return true;
}

} // namespace

bool IsJpegData(const QByteArray& bytes)
{
    return bytes.size() >= 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 && uchar(bytes[2]) == 0xFF;
}

QImage DecodeJpegLogo(const QByteArray& bytes, int scale, bool color)
{
    if (!IsJpegData(bytes))
        return {};
    if (scale < 0 || scale > 3)
        scale = 0;
    // The image is made before the jump target so that no destructor is skipped; decode() sizes it.
    QImage image(1, 1, QImage::Format_RGB888);
    if (!decode(reinterpret_cast<const unsigned char*>(bytes.constData()),
                static_cast<unsigned long>(bytes.size()), scale, color, &image))
        return {};
    return image;
}

QImage LogoPicture(const QByteArray& bytes, int scale, bool color)
{
    if (bytes.isEmpty())
        return {};
    QImage image = IsJpegData(bytes) ? DecodeJpegLogo(bytes, scale, color) : QImage::fromData(bytes);
    if (image.width() < SmallestShownSide || image.height() < SmallestShownSide)
        return {};
    return image;
}

} // namespace costrel::reports
