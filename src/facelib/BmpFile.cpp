#include "BmpFile.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>

#include "BmpLayout.h"
#include "BmpRowDecoder.h"
#include "RowReducer.h"

namespace facelib {
namespace {

// No BMP coding packs pixels tighter than run-length coding's 255 to two
// bytes; a file that claims more leaves most of its picture undefined, and a
// kilobyte of it would cost seconds and hundreds of megabytes to fill in.
constexpr long long kMaxPixelsPerByte = 128;

// Writers leave pixels right after the headers, or a few bytes on for
// alignment, or a colour profile between; pixels declared to start further on
// (a sparse gigabyte before a 16 x 16 picture) are not a photo.
constexpr long long kMaxGapBytes = 1024 * 1024;

// Whether run-length data reaches its end, or closes every row, before the
// file does; a cut file ends in the middle.
bool RunsComplete(const QByteArray& bytes, const BmpLayout& layout) {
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
            if (at + 2 > size) return false;
            row += data[at + 1];  // a jump down
            at += 2;
        } else {
            const long long literal =
                layout.compression == BmpLayout::kRle8 ? code : (code + 1) / 2;
            at += (literal + 1) / 2 * 2;
        }
    }
    return at <= size;
}

// Whether the file holds all the data its headers declare.
bool HoldsItsData(const QByteArray& bytes, const BmpLayout& layout) {
    if (layout.dataStart >= bytes.size()) return false;
    if (layout.RunLength()) return RunsComplete(bytes, layout);
    return layout.MinFileBytes() <= bytes.size();
}

// Qt's reader decides which BMPs are pictures at all, as it did when it
// decoded them; the size it finds must be the one the headers give us.
std::optional<ImageHeader> SizeOf(const QByteArray& bytes, const BmpLayout& layout) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    if (!reader.canRead()) return std::nullopt;
    const QSize size = reader.size();
    // Qt gives a top-down picture's height as it is stored, negative.
    const long long width = size.width(), height = std::llabs(size.height());
    if (layout.width != width || layout.height != height || width * height > kMaxImagePixels ||
        width * height > kMaxPixelsPerByte * bytes.size() ||
        layout.dataStart - layout.headersEnd > kMaxGapBytes)
        return std::nullopt;
    ImageHeader header{ImageFormat::Bmp, static_cast<int>(width), static_cast<int>(height), 1,
                       layout.dataStart + layout.DataBytes() + kTrailingBytes};
    header.minFileBytes = layout.MinFileBytes();
    return header;
}

}  // namespace

std::optional<ImageHeader> BmpFile::ReadHeader(const QByteArray& bytes) {
    const std::optional<BmpLayout> layout = BmpLayout::Of(bytes);
    return layout ? SizeOf(bytes, *layout) : std::nullopt;
}

bool BmpFile::Complete(const QByteArray& bytes) {
    const std::optional<BmpLayout> layout = BmpLayout::Of(bytes);
    return layout && SizeOf(bytes, *layout) && HoldsItsData(bytes, *layout);
}

bool BmpFile::Decode(const QByteArray& bytes, int across, int down, cv::Mat* bgr) {
    const std::optional<BmpLayout> layout = BmpLayout::Of(bytes);
    if (!layout || !SizeOf(bytes, *layout) || !HoldsItsData(bytes, *layout)) return false;
    RowReducer rows(static_cast<int>(layout->width), static_cast<int>(layout->height), across, down,
                    layout->topDown);
    if (!BmpRowDecoder(bytes, *layout).Run(rows)) return false;
    *bgr = rows.Take();
    return true;
}

}  // namespace facelib
