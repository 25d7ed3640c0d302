#include "BmpFile.h"

#include <QBuffer>
#include <QImageReader>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

namespace facelib {
namespace {

// Qt holds a picture as 4 bytes a pixel; let it allocate what the pixel
// limit allows and no more.
constexpr int kAllocationLimitMiB = static_cast<int>(kMaxImagePixels * 4 / (1024 * 1024)) + 1;

// No BMP coding packs pixels tighter than run-length coding's 255 to two
// bytes; a file that claims more leaves most of its picture undefined, and a
// kilobyte of it would cost seconds and hundreds of megabytes to fill in.
constexpr long long kMaxPixelsPerByte = 128;

std::optional<ImageHeader> SizeOf(QImageReader& reader, qsizetype fileSize) {
    const QSize size = reader.size();
    // Qt gives a top-down picture's height as it is stored, negative.
    const long long width = size.width(), height = std::llabs(size.height());
    if (width <= 0 || height <= 0 || width * height > kMaxImagePixels ||
        width * height > kMaxPixelsPerByte * fileSize)
        return std::nullopt;
    return ImageHeader{ImageFormat::Bmp, static_cast<int>(width), static_cast<int>(height)};
}

// Into BGR without a full-size intermediate beyond what the reader made:
// palette pictures through their colour table, the rest from 32-bit pixels.
// Alpha plays no part in a photo: the colour is kept as stored.
void ToBgr(QImage image, cv::Mat* bgr) {
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_Indexed8);
    if (image.format() == QImage::Format_Indexed8) {
        const QList<QRgb> table = image.colorTable();
        cv::Vec3b lookup[256] = {};
        for (int i = 0; i < table.size() && i < 256; ++i)
            lookup[i] = cv::Vec3b(qBlue(table[i]), qGreen(table[i]), qRed(table[i]));
        bgr->create(image.height(), image.width(), CV_8UC3);
        for (int y = 0; y < image.height(); ++y) {
            const uchar* in = image.constScanLine(y);
            cv::Vec3b* out = bgr->ptr<cv::Vec3b>(y);
            for (int x = 0; x < image.width(); ++x) out[x] = lookup[in[x]];
        }
        return;
    }
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "RGB32 is read as B, G, R, A bytes");
    const cv::Mat bgra(image.height(), image.width(), CV_8UC4,
                       const_cast<uchar*>(image.constBits()),
                       static_cast<size_t>(image.bytesPerLine()));
    cv::cvtColor(bgra, *bgr, cv::COLOR_BGRA2BGR);
}

}  // namespace

std::optional<ImageHeader> BmpFile::ReadHeader(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    if (!reader.canRead()) return std::nullopt;
    return SizeOf(reader, bytes.size());
}

bool BmpFile::Decode(const QByteArray& bytes, cv::Mat* bgr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAllocationLimit(kAllocationLimitMiB);
    const std::optional<ImageHeader> header =
        reader.canRead() ? SizeOf(reader, bytes.size()) : std::nullopt;
    if (!header) return false;
    QImage image;
    if (!reader.read(&image) || image.size() != QSize(header->width, header->height)) return false;
    ToBgr(std::move(image), bgr);
    return true;
}

}  // namespace facelib
