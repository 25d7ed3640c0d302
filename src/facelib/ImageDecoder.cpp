#include "ImageDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>

// After the standard headers: jpeglib.h needs FILE and size_t declared.
#include <jpeglib.h>

namespace facelib {
namespace {

unsigned Byte(const QByteArray& b, qsizetype i) {
    return static_cast<std::uint8_t>(b[i]);
}
unsigned Be16(const QByteArray& b, qsizetype i) {
    return Byte(b, i) << 8 | Byte(b, i + 1);
}
std::uint32_t Le32(const QByteArray& b, qsizetype i) {
    return Byte(b, i) | Byte(b, i + 1) << 8 | Byte(b, i + 2) << 16 |
           static_cast<std::uint32_t>(Byte(b, i + 3)) << 24;
}

bool IsStartOfFrame(unsigned marker) {
    // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC)
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The orientation tag of an EXIF block (its payload after the APP1 length).
int ExifOrientation(const QByteArray& b, qsizetype start, qsizetype length) {
    if (length < 14 || b.mid(start, 6) != QByteArray("Exif\0\0", 6)) return 1;
    const qsizetype tiff = start + 6;
    const qsizetype end = start + length;
    const bool little = b[tiff] == 'I';
    auto u16 = [&](qsizetype i) -> unsigned {
        if (i + 2 > end) return 0;
        return little ? (Byte(b, i) | Byte(b, i + 1) << 8) : Be16(b, i);
    };
    auto u32 = [&](qsizetype i) -> std::uint32_t {
        if (i + 4 > end) return 0;
        return little ? Le32(b, i) : (std::uint32_t(Be16(b, i)) << 16 | Be16(b, i + 2));
    };
    const std::uint32_t ifd = u32(tiff + 4);
    if (ifd < 8 || tiff + ifd + 2 > end) return 1;
    const unsigned entries = u16(tiff + ifd);
    for (unsigned e = 0; e < entries; ++e) {
        const qsizetype entry = tiff + ifd + 2 + 12 * qsizetype(e);
        if (entry + 12 > end) break;
        if (u16(entry) == 0x0112) {
            const unsigned value = u16(entry + 8);
            return value >= 1 && value <= 8 ? int(value) : 1;
        }
    }
    return 1;
}

ImageHeader ReadJpegHeader(const QByteArray& b) {
    int orientation = 1;
    qsizetype i = 2;
    while (i + 4 <= b.size()) {
        if (Byte(b, i) != 0xFF) return {};
        unsigned marker = Byte(b, i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return {};  // image data before any frame header
        unsigned length = Be16(b, i + 2);
        if (length < 2) return {};
        if (marker == 0xE1 && orientation == 1)
            orientation =
                ExifOrientation(b, i + 4, std::min<qsizetype>(length - 2, b.size() - i - 4));
        if (IsStartOfFrame(marker)) {
            if (i + 9 > b.size()) return {};
            return {ImageFormat::Jpeg, static_cast<int>(Be16(b, i + 7)),
                    static_cast<int>(Be16(b, i + 5)), orientation};
        }
        i += 2 + length;
    }
    return {};
}

ImageHeader ReadBmpHeader(const QByteArray& b) {
    if (b.size() < 26) return {};
    std::uint32_t infoSize = Le32(b, 14);
    long long width, height;
    if (infoSize == 12) {  // OS/2 core header: 16-bit unsigned sizes
        width = Byte(b, 18) | Byte(b, 19) << 8;
        height = Byte(b, 20) | Byte(b, 21) << 8;
    } else {
        width = static_cast<std::int32_t>(Le32(b, 18));
        height = static_cast<std::int32_t>(Le32(b, 22));
        if (height < 0) height = -height;  // top-down rows
    }
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return {};
    return {ImageFormat::Bmp, static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace

ImageHeader ReadImageHeader(const QByteArray& bytes) {
    if (bytes.size() >= 4 && Byte(bytes, 0) == 0xFF && Byte(bytes, 1) == 0xD8 &&
        Byte(bytes, 2) == 0xFF)
        return ReadJpegHeader(bytes);
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return ReadBmpHeader(bytes);
    return {};
}

bool Loadable(const ImageHeader& header) {
    return header.format != ImageFormat::Unknown && header.width > 0 && header.height > 0 &&
           static_cast<long long>(header.width) * header.height <= kMaxImagePixels;
}

int ReductionFor(const ImageHeader& header, int shownWidth, int shownHeight) {
    if (header.format != ImageFormat::Jpeg) return 1;
    const int width = header.Turned() ? shownHeight : shownWidth;
    const int height = header.Turned() ? shownWidth : shownHeight;
    for (int k : {8, 4, 2})
        if ((header.width + k - 1) / k >= width && (header.height + k - 1) / k >= height) return k;
    return 1;
}

namespace {

struct JpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}

}  // namespace

bool JpegHeaderReads(const QByteArray& bytes) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = OnJpegError;
    error.base.emit_message = OnJpegMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    const bool read = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    jpeg_destroy_decompress(&info);
    return read;
}

bool DecodeImage(const QByteArray& bytes, cv::Mat* bgr, int reduction) {
    if (!Loadable(ReadImageHeader(bytes))) return false;

    cv::Mat encoded(1, static_cast<int>(bytes.size()), CV_8UC1,
                    const_cast<char*>(bytes.constData()));
    cv::Mat decoded;
    try {
        const int flags = reduction == 8   ? cv::IMREAD_REDUCED_COLOR_8
                          : reduction == 4 ? cv::IMREAD_REDUCED_COLOR_4
                          : reduction == 2 ? cv::IMREAD_REDUCED_COLOR_2
                                           : cv::IMREAD_COLOR;
        decoded = cv::imdecode(encoded, flags);
    } catch (const cv::Exception&) {
        return false;
    }
    if (decoded.empty() || decoded.type() != CV_8UC3) return false;
    *bgr = std::move(decoded);
    return true;
}

}  // namespace facelib
