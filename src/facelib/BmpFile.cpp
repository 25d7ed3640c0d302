#include "BmpFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <new>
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

constexpr int kFileHeaderBytes = 14;
constexpr int kCoreHeaderBytes = 12;
constexpr int kInfoHeaderBytes = 40;
enum Compression { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// Where the pixels lie and how they are coded, read from the headers alone,
// so that a file can be measured against what it declares.
struct Layout {
    long long dataStart = 0;  // where the pixel data begins
    long long width = 0, height = 0;
    int bits = 0;
    int compression = kRgb;
    bool alphaMask = false;

    bool RunLength() const { return compression == kRle8 || compression == kRle4; }
    long long RowBytes() const { return (width * bits + 31) / 32 * 4; }
    // Uncompressed: every row. Run-length coded: two bytes a pixel, each row
    // closed, is the most an encoder writes.
    long long DataBytes() const {
        return RunLength() ? 2 * (width + 1) * height + 2 : RowBytes() * height;
    }
    // The format Qt's reader decodes this into.
    QImage::Format Format() const {
        if (bits == 16 || bits == 24 || bits == 32)
            return alphaMask && compression == kBitFields ? QImage::Format_ARGB32
                                                          : QImage::Format_RGB32;
        return bits == 4 || bits == 8 ? QImage::Format_Indexed8 : QImage::Format_Mono;
    }
};

template <typename T>
T Field(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<T>(bytes.constData() + at);
}

std::optional<Layout> LayoutOf(const QByteArray& bytes) {
    if (bytes.size() < kFileHeaderBytes + kCoreHeaderBytes) return std::nullopt;
    const long long headerBytes = Field<quint32>(bytes, kFileHeaderBytes);
    Layout layout;
    long long colourBytes = 4;
    if (headerBytes == kCoreHeaderBytes) {
        layout.width = Field<quint16>(bytes, 18);
        layout.height = Field<quint16>(bytes, 20);
        layout.bits = Field<quint16>(bytes, 24);
        colourBytes = 3;
    } else if (headerBytes >= 16 && bytes.size() >= kFileHeaderBytes + headerBytes) {
        layout.width = Field<qint32>(bytes, 18);
        layout.height = std::llabs(Field<qint32>(bytes, 22));
        layout.bits = Field<quint16>(bytes, 28);
        if (headerBytes >= 20) layout.compression = static_cast<int>(Field<quint32>(bytes, 30));
        if (headerBytes >= 56) layout.alphaMask = Field<quint32>(bytes, 66) != 0;
    } else {
        return std::nullopt;
    }
    long long colours = 0;
    if (layout.bits <= 8) {
        const long long used = headerBytes >= 36 ? Field<quint32>(bytes, 46) : 0;
        colours = (used ? std::min(used, 256LL) : 1LL << layout.bits) * colourBytes;
    } else if (layout.compression == kBitFields && headerBytes == kInfoHeaderBytes) {
        colours = 12;  // the three masks follow the header
    }
    // Qt's reader starts at the declared offset unless that points back into
    // the headers; then it reads on from where they end.
    layout.dataStart =
        std::max<long long>(Field<quint32>(bytes, 10), kFileHeaderBytes + headerBytes + colours);
    if (layout.width <= 0 || layout.height <= 0 || layout.bits <= 0 || layout.bits > 32)
        return std::nullopt;
    return layout;
}

// Whether run-length data reaches its end, or closes every row, before the
// file does; a cut file ends in the middle.
bool RunsComplete(const QByteArray& bytes, const Layout& layout) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const long long size = bytes.size();
    long long at = layout.dataStart, row = 0;
    while (row < layout.height) {
        if (at + 2 > size) return false;
        const unsigned count = data[at], code = data[at + 1];
        at += 2;
        if (count != 0) continue;  // a run of one value
        if (code == 0) {
            ++row;
        } else if (code == 1) {
            return true;
        } else if (code == 2) {
            at += 2;  // a jump; the reader never lets it leave the picture
        } else {
            const long long literal = layout.compression == kRle8 ? code : (code + 1) / 2;
            at += (literal + 1) / 2 * 2;
        }
    }
    return at <= size;
}

// Whether the file holds all the data its headers declare: Qt's reader pads
// a cut picture with whatever its buffer held.
bool HoldsItsData(const QByteArray& bytes, const Layout& layout) {
    if (layout.dataStart >= bytes.size()) return false;
    if (layout.RunLength()) return RunsComplete(bytes, layout);
    return layout.dataStart + layout.RowBytes() * layout.height <= bytes.size();
}

std::optional<ImageHeader> SizeOf(QImageReader& reader, const QByteArray& bytes) {
    const std::optional<Layout> layout = LayoutOf(bytes);
    const QSize size = reader.size();
    // Qt gives a top-down picture's height as it is stored, negative.
    const long long width = size.width(), height = std::llabs(size.height());
    if (!layout || layout->width != width || layout->height != height || width * height <= 0 ||
        width * height > kMaxImagePixels || width * height > kMaxPixelsPerByte * bytes.size())
        return std::nullopt;
    return ImageHeader{ImageFormat::Bmp, static_cast<int>(width), static_cast<int>(height), 1,
                       layout->dataStart + layout->DataBytes() + kTrailingBytes};
}

// An image Qt's reader decodes straight into, already filled so that nothing
// it leaves out (a jump in run-length data) shows earlier memory.
struct Target {
    QImage image;
    cv::Mat bgr;  // the memory the image lies in, when it lies in a matrix
};

// BGR needs 3 bytes a pixel; the reader's colour-index picture takes one and
// is laid at the end of the same buffer, which the conversion then fills from
// the front without overtaking what it still has to read. A spare row keeps
// the index rows' padding clear of the last pixels.
Target IndexedTarget(int width, int height) {
    Target target;
    if (width < 4) {  // the padded index rows would not fit
        target.image = QImage(width, height, QImage::Format_Indexed8);
        if (target.image.isNull()) throw std::bad_alloc();
        target.image.fill(0);
        return target;
    }
    const cv::Mat buffer(height + 1, width, CV_8UC3);
    const int indexRow = (width + 3) / 4 * 4;
    uchar* index = buffer.data + buffer.total() * 3 - static_cast<size_t>(indexRow) * height;
    std::memset(index, 0, static_cast<size_t>(indexRow) * height);
    target.image = QImage(index, width, height, indexRow, QImage::Format_Indexed8);
    target.bgr = buffer.rowRange(0, height);
    return target;
}

// 32-bit pixels shrink to BGR in place, row by row.
Target RgbTarget(int width, int height, QImage::Format format) {
    Target target;
    const cv::Mat buffer(height, width * 4, CV_8UC1, cv::Scalar(0));
    target.image = QImage(buffer.data, width, height, width * 4, format);
    target.bgr = buffer.colRange(0, width * 3).reshape(3);
    return target;
}

Target TargetFor(const Layout& layout, int width, int height) {
    switch (layout.Format()) {
        case QImage::Format_Indexed8:
            return IndexedTarget(width, height);
        case QImage::Format_Mono: {
            Target target{QImage(width, height, QImage::Format_Mono), {}};
            if (target.image.isNull()) throw std::bad_alloc();
            target.image.fill(0);
            return target;
        }
        default:
            return RgbTarget(width, height, layout.Format());
    }
}

void ColourLookup(const QImage& image, cv::Vec3b (&lookup)[256]) {
    const QList<QRgb> table = image.colorTable();
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : 0;
        lookup[i] = cv::Vec3b(qBlue(c), qGreen(c), qRed(c));
    }
}

// Into BGR without a full-size intermediate beyond what the reader made.
// Alpha plays no part in a photo: the colour is kept as stored.
void ToBgr(Target target, cv::Mat* bgr) {
    const QImage& image = target.image;
    const int width = image.width(), height = image.height();
    cv::Vec3b lookup[256];
    switch (image.format()) {
        case QImage::Format_Indexed8:
            ColourLookup(image, lookup);
            if (target.bgr.empty()) target.bgr.create(height, width, CV_8UC3);
            for (int y = 0; y < height; ++y) {
                const uchar* in = image.constScanLine(y);
                auto* out = target.bgr.ptr<cv::Vec3b>(y);
                for (int x = 0; x < width; ++x) out[x] = lookup[in[x]];
            }
            break;
        case QImage::Format_Mono: {
            ColourLookup(image, lookup);
            // Eight pixels a byte, looked up together.
            cv::Vec3b eight[256][8];
            for (int b = 0; b < 256; ++b)
                for (int k = 0; k < 8; ++k) eight[b][k] = lookup[(b >> (7 - k)) & 1];
            target.bgr.create(height, width, CV_8UC3);
            for (int y = 0; y < height; ++y) {
                const uchar* in = image.constScanLine(y);
                auto* out = target.bgr.ptr<cv::Vec3b>(y);
                int x = 0;
                for (; x + 8 <= width; x += 8)
                    std::memcpy(static_cast<void*>(out + x), eight[in[x >> 3]], sizeof eight[0]);
                for (; x < width; ++x) out[x] = eight[in[x >> 3]][x & 7];
            }
            break;
        }
        default:
            static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "RGB32 is read as B, G, R, A bytes");
            for (int y = 0; y < height; ++y) {
                const uchar* in = image.constScanLine(y);
                uchar* out = target.bgr.ptr(y);
                for (int x = 0; x < width; ++x, in += 4, out += 3) {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                }
            }
            break;
    }
    *bgr = std::move(target.bgr);
}

// When the reader chose a format of its own, its picture converted plainly.
void ConvertedToBgr(QImage image, cv::Mat* bgr) {
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) throw std::bad_alloc();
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
    return SizeOf(reader, bytes);
}

bool BmpFile::Decode(const QByteArray& bytes, cv::Mat* bgr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAllocationLimit(kAllocationLimitMiB);
    const std::optional<ImageHeader> header =
        reader.canRead() ? SizeOf(reader, bytes) : std::nullopt;
    const std::optional<Layout> layout = LayoutOf(bytes);
    if (!header || !layout || !HoldsItsData(bytes, *layout)) return false;
    Target target = TargetFor(*layout, header->width, header->height);
    const uchar* given = target.image.constBits();
    if (!reader.read(&target.image) || target.image.size() != QSize(header->width, header->height))
        return false;
    if (target.image.constBits() == given)
        ToBgr(std::move(target), bgr);
    else
        ConvertedToBgr(std::move(target.image), bgr);
    return true;
}

}  // namespace facelib
