#include "ui/pictures/jpeg.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>

namespace ui {
namespace {

struct ErrorManager {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer converts back
    std::jmp_buf jump;
};

[[noreturn]] void failDecode(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(errors->jump, 1);
}

// A warning from libjpeg means damaged data (a premature end, a bad code):
// treat it as a failure rather than show a picture padded with grey.
// Trace messages (level >= 0) are ignored.
void onMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        failDecode(cinfo);
}

void discardMessage(j_common_ptr) {}

// A damaged header can claim any size; refuse what no picture of ours needs
// rather than allocate gigabytes.
constexpr qint64 maxImageBytes = qint64(256) * 1024 * 1024;

bool allocate(QImage* image, JDIMENSION width, JDIMENSION height, int components)
{
    if (qint64(width) * qint64(height) * components > maxImageBytes)
        return false;
    *image = QImage(int(width), int(height),
                    components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    return !image->isNull();
}

// libjpeg reports errors by longjmp back into this frame, past its own C
// frames.  So nothing with a destructor lives here, and everything that
// changes after setjmp is reached through the caller's pointers.
bool decodeInto(jpeg_decompress_struct* cinfo, ErrorManager* errors,
                const unsigned char* data, std::size_t size, QImage* image)
{
    cinfo->err = jpeg_std_error(&errors->pub);
    errors->pub.error_exit = failDecode;
    errors->pub.emit_message = onMessage;
    errors->pub.output_message = discardMessage;
    if (setjmp(errors->jump)) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    const bool grey = cinfo->num_components == 1;
    cinfo->out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != (grey ? 1 : 3)
        || !allocate(image, cinfo->output_width, cinfo->output_height, cinfo->output_components)) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = image->scanLine(int(cinfo->output_scanline));
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    return true;
}

} // namespace

QImage decodeJpeg(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    // Zeroed, so that destroying after an early error finds no stale pointers.
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    QImage image;
    if (!decodeInto(&cinfo, &errors, reinterpret_cast<const unsigned char*>(bytes.constData()),
                    std::size_t(bytes.size()), &image))
        return {};
    return image;
}

} // namespace ui
