#include "JpegEncoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>

// After the standard headers: jpeglib.h needs FILE and size_t declared.
#include <jerror.h>
#include <jpeglib.h>

namespace core {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void OnMessage(j_common_ptr, int) {}

// libjpeg's errors jump back to the caller's setjmp; its warnings are dropped.
jpeg_error_mgr* Errors(ErrorManager* error) {
    jpeg_error_mgr* base = jpeg_std_error(&error->base);
    base->error_exit = OnError;
    base->emit_message = OnMessage;
    return base;
}

// The encoder's output, in a buffer this file owns from start to end: it is
// grown here and freed exactly once by the caller, whatever libjpeg meets.
struct Destination {
    jpeg_destination_mgr base;  // first, so libjpeg's pointer is ours
    Reallocate grow;
    unsigned char* data;
    size_t capacity;
};

Destination* DestinationOf(j_compress_ptr info) {
    return reinterpret_cast<Destination*>(info->dest);
}

// Grows the buffer to at least capacity bytes; the old one stays ours when
// that fails.
bool GrowTo(Destination* dest, size_t capacity) {
    void* grown = dest->grow(dest->data, capacity);
    if (!grown) return false;
    dest->data = static_cast<unsigned char*>(grown);
    dest->capacity = capacity;
    return true;
}

void StartDestination(j_compress_ptr info) {
    Destination* dest = DestinationOf(info);
    // About what a photo at quality 95 takes, so most pictures never grow.
    const size_t guess = static_cast<size_t>(info->image_width) * info->image_height / 2 + 4096;
    if (!GrowTo(dest, guess)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    dest->base.next_output_byte = dest->data;
    dest->base.free_in_buffer = dest->capacity;
}

boolean EmptyDestination(j_compress_ptr info) {
    Destination* dest = DestinationOf(info);
    const size_t used = dest->capacity;  // libjpeg calls this only when it is full
    if (!GrowTo(dest, used * 2)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    dest->base.next_output_byte = dest->data + used;
    dest->base.free_in_buffer = dest->capacity - used;
    return TRUE;
}

void TermDestination(j_compress_ptr) {}

// Kept free of C++ objects with destructors, as longjmp skips them. The bytes
// written are dest->data's first *size, also after a failure.
bool Encode(const QImage& rgb, J_COLOR_SPACE order, JpegQuality settings, Destination* dest,
            size_t* size) {
    jpeg_compress_struct info;
    ErrorManager error;
    info.err = Errors(&error);
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    dest->base.init_destination = StartDestination;
    dest->base.empty_output_buffer = EmptyDestination;
    dest->base.term_destination = TermDestination;
    info.dest = &dest->base;

    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = 3;
    info.in_color_space = order;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, settings.quality, TRUE);
    if (settings.fullChroma) {
        for (int c = 0; c < info.num_components; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
    }
    // The defaults pick the integer DCT; the float one is set afterwards.
    info.dct_method = JDCT_FLOAT;
    info.write_JFIF_header = TRUE;
    info.JFIF_major_version = 1;
    info.JFIF_minor_version = 1;
    info.density_unit = 0;
    info.X_density = 1;
    info.Y_density = 1;

    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    *size = dest->capacity - dest->base.free_in_buffer;
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

QByteArray EncodeJpeg(const QImage& image, JpegQuality settings, Reallocate grow) {
    if (image.isNull()) return {};
    // The face library's pictures are BGR and libjpeg reads that order as it
    // is: no converted copy of every picture taken in or saved.
    const bool bgr = image.format() == QImage::Format_BGR888;
    const QImage rgb = bgr ? image : image.convertToFormat(QImage::Format_RGB888);
    // Qt says a failed allocation with a null image.
    if (rgb.isNull()) return {};
    Destination dest{};
    dest.grow = grow;
    size_t size = 0;
    const bool ok = Encode(rgb, bgr ? JCS_EXT_BGR : JCS_RGB, settings, &dest, &size);
    QByteArray out;
    try {
        if (ok)
            out =
                QByteArray(reinterpret_cast<const char*>(dest.data), static_cast<qsizetype>(size));
    } catch (const std::bad_alloc&) {
        out.clear();
    }
    std::free(dest.data);
    return out;
}

// Kept free of C++ objects with destructors, as longjmp skips them.
bool DecodeJpeg(const QByteArray& jpeg, QImage* out) {
    jpeg_decompress_struct info;
    ErrorManager error;
    info.err = Errors(&error);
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

}  // namespace core
