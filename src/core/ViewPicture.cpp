#include "ViewPicture.h"

#include <csetjmp>
#include <cstdio>

#include "JpegEncoder.h"

// After the standard headers: jpeglib.h needs FILE and size_t declared.
#include <jpeglib.h>

namespace core {
namespace {

constexpr JpegQuality kKept{95, true};

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void OnMessage(j_common_ptr, int) {}

// Into out, already made at the picture's size. Kept free of C++ objects
// with destructors, as longjmp skips them.
bool Decompress(const QByteArray& jpeg, QImage* out) {
    jpeg_decompress_struct info;
    ErrorManager error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = OnError;
    error.base.emit_message = OnMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (static_cast<int>(info.output_width) != out->width() ||
        static_cast<int>(info.output_height) != out->height() || info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

ViewPicture::ViewPicture(const QImage& image) : m_jpeg(EncodeJpeg(image, kKept)) {
    if (!m_jpeg.isEmpty()) m_size = image.size();
}

QImage ViewPicture::Image() const {
    if (isNull()) return {};
    QImage out(m_size, QImage::Format_RGB888);
    if (out.isNull() || !Decompress(m_jpeg, &out)) return {};
    return out;
}

}  // namespace core
