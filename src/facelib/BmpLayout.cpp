/*
 * Turns the headers of a BMP into a BmpLayout without reading any pixel. Of takes size and depth
 * from whichever header form the file declares, then works out the colour table or the colour
 * masks, and last where the headers end and the pixels begin. Later steps build on offsets settled
 * earlier, so their order matters. A file too short for its header or masks, or with an unusable
 * size or depth, gives nullopt.
 */
#include "BmpLayout.h"

#include <QtEndian>
#include <algorithm>
#include <cstdlib>

namespace facelib {
namespace {

constexpr int kFileHeaderBytes = 14;
constexpr int kCoreHeaderBytes = 12;
constexpr int kInfoHeaderBytes = 40;
// The info header's successors carry the colour masks themselves.
constexpr int kMasksInHeaderBytes = 52;

template <typename T>
T Field(const QByteArray& bytes, qsizetype at) {
    // No bounds check here: Of makes sure of the length before it reads.
    return qFromLittleEndian<T>(bytes.constData() + at);
}

}  // namespace

std::optional<BmpLayout> BmpLayout::Of(const QByteArray& bytes) {
    if (bytes.size() < kFileHeaderBytes + kCoreHeaderBytes) return std::nullopt;
    const long long headerBytes = Field<quint32>(bytes, kFileHeaderBytes);
    BmpLayout layout;
    if (headerBytes == kCoreHeaderBytes) {
        layout.width = Field<quint16>(bytes, 18);
        layout.height = Field<quint16>(bytes, 20);
        layout.bits = Field<quint16>(bytes, 24);
        layout.paletteEntryBytes = 3;
    } else if (headerBytes >= 16 && bytes.size() >= kFileHeaderBytes + headerBytes) {
        // A 16-byte header ends at offset 30, just past the depth at 28, so these reads stay
        // inside the file.
        layout.width = Field<qint32>(bytes, 18);
        const long long height = Field<qint32>(bytes, 22);
        // Widened to 64 bits first, so even the lowest 32-bit height has a positive counterpart.
        layout.height = std::llabs(height);
        layout.topDown = height < 0;
        layout.bits = Field<quint16>(bytes, 28);
        if (headerBytes >= 20) layout.compression = static_cast<int>(Field<quint32>(bytes, 30));
    } else {
        return std::nullopt;
    }
    if (layout.width <= 0 || layout.height <= 0 || layout.bits <= 0 || layout.bits > 32)
        return std::nullopt;
    layout.paletteStart = kFileHeaderBytes + headerBytes;
    long long tableBytes = 0;
    if (layout.bits <= 8) {
        const long long used = headerBytes >= 36 ? Field<quint32>(bytes, 46) : 0;
        // A count of 0 means a full table, 16 entries at 4 bits; a larger count stops at 256.
        layout.paletteEntries = static_cast<int>(used ? std::min(used, 256LL) : 1LL << layout.bits);
        tableBytes = static_cast<long long>(layout.paletteEntries) * layout.paletteEntryBytes;
    }
    const bool fields = layout.compression == kBitFields || layout.compression == kAlphaBitFields;
    if (fields && (layout.bits == 16 || layout.bits == 32)) {
        // After a plain info header the masks follow it; later headers hold them.
        const long long at = headerBytes >= kMasksInHeaderBytes
                                 ? kFileHeaderBytes + kInfoHeaderBytes
                                 : layout.paletteStart;
        // Masks behind the header count as part of the headers: 54 + 12 puts headersEnd at 66.
        if (headerBytes == kInfoHeaderBytes)
            tableBytes = layout.compression == kAlphaBitFields ? 16 : 12;
        if (bytes.size() < at + 12) return std::nullopt;
        for (int i = 0; i < 3; ++i) layout.masks[i] = Field<quint32>(bytes, at + 4 * i);
    } else if (layout.bits == 16) {
        layout.masks[0] = 0x7C00, layout.masks[1] = 0x03E0, layout.masks[2] = 0x001F;
    } else if (layout.bits == 32) {
        layout.masks[0] = 0xFF0000, layout.masks[1] = 0xFF00, layout.masks[2] = 0xFF;
    }
    layout.headersEnd = layout.paletteStart + tableBytes;
    // Pixels declared to start inside the headers are read from where they end.
    layout.dataStart = std::max<long long>(Field<quint32>(bytes, 10), layout.headersEnd);
    return layout;
}

}  // namespace facelib
