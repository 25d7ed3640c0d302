/*
 * Loads pictures for tests, asking Qt first and turning to libjpeg only when Qt yields a null
 * image and the bytes begin with the JPEG start marker. Failures come back as a null QImage, which
 * SharedPortrait relies on to move on to its second path.
 */
#include "ReadImage.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>

#include "Fixtures.h"
// After the standard headers: jpeglib.h needs FILE and size_t declared.
#include <jpeglib.h>

namespace fixtures {
namespace {

// OnDecodeError casts libjpeg's error manager pointer back to this struct, so base must stay the
// first member.
struct DecodeError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires error_exit not to return, and its default ends the process; the jump resumes at
// the setjmp in DecodeJpeg instead.
[[noreturn]] void OnDecodeError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<DecodeError*>(info->err)->jump, 1);
}

QImage DecodeJpeg(const QByteArray& bytes) {
    jpeg_decompress_struct info;
    DecodeError error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = OnDecodeError;
    QImage image;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                   QImage::Format_RGB888);
    // Reading advances output_scanline. The row pointer is fetched anew because QImage pads rows
    // to four bytes: five RGB pixels take 15 bytes, but rows start 16 apart.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QImage ReadImage(const QString& path) {
    QImage image(path);
    if (!image.isNull()) return image;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return bytes.startsWith("\xFF\xD8") ? DecodeJpeg(bytes) : QImage();
}

QImage SharedPortrait() {
    const QImage shared = ReadImage(PhotosDir() + "/grace_hopper_512x512.jpg");
    if (!shared.isNull()) return shared;
    return ReadImage("/usr/share/doc/facedetect/examples/grace_hopper_512x512.jpg");
}

}  // namespace fixtures
