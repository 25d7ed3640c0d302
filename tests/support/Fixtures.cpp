/*
 * Builds the pictures the tests feed to the program and reads the shared photos' manifest. Bitmaps
 * are put together byte by byte and JPEGs come from libjpeg, most of them showing four coloured
 * quadrants, so that a flip, a rotation or swapped channels can be seen in the decoded result. The
 * segment and scan functions then cut, patch or extend those JPEGs, and MalformedFiles() gathers
 * the damaged ones with the outcome expected of each. Failures come back as empty bytes, an empty
 * list or path, or false, so callers have to check for those.
 */
#include "Fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>
#include <QtEndian>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "ReadImage.h"

// After the standard headers: jpeglib.h needs FILE and size_t declared.
#include <jpeglib.h>

namespace fixtures {
namespace {

void Put16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
// The low half goes first, and Put16 puts the low byte of each half first. Negative values keep
// their two's complement form: -6 becomes FA FF FF FF, as a top-down bitmap's height needs.
void Put32(QByteArray& b, qint64 v) {
    Put16(b, int(v & 0xFFFF));
    Put16(b, int((v >> 16) & 0xFFFF));
}

// Numbers the quadrants 0 and 1 along the top and 2 and 3 along the bottom. With an odd size the
// middle column or row belongs to the right or lower side: of 5 columns, 2 to 4 are right.
int QuadrantOf(int x, int y, int w, int h) {
    return (y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0);
}

// A colour packed into bit fields: each channel's top bits in its mask.
quint32 Packed(const QColor& c, const std::array<quint32, 3>& masks) {
    const int channels[] = {c.red(), c.green(), c.blue()};
    quint32 v = 0;
    for (int i = 0; i < 3; ++i) {
        // The mask alone gives position and width. For green in 0x07E0 the shift is 5 and the
        // width 6, so 255 becomes 255 >> 2 = 63 and lands as 0x07E0. Masks must be unbroken and at
        // most 8 bits wide.
        const int shift = std::countr_zero(masks[i]);
        const int width = std::popcount(masks[i]);
        v |= quint32(channels[i] >> (8 - width)) << shift;
    }
    return v;
}

}  // namespace

// quadrant must be 0 to 3. The same numbers serve as palette indexes in MakeBmp(), so the order of
// the colours matters there too.
QColor QuadrantColour(int quadrant) {
    static const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                                     QColor(255, 255, 255)};
    return colours[quadrant];
}

QImage Quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QuadrantColour(QuadrantOf(x, y, width, height)));
    return image;
}

// Encodes the picture once and writes the same bytes under each name. The first failed write gives
// an empty list, though files written before it stay on disk.
QStringList WriteQuadrantJpegs(const QString& folder, const QStringList& names) {
    const QByteArray jpeg = MakeJpeg(Quadrants(600, 400));
    QStringList paths;
    for (const QString& name : names) {
        paths << folder + "/" + name;
        if (!WriteFile(paths.last(), jpeg)) return {};
    }
    return paths;
}

QByteArray MakeBmp(Bmp kind) {
    // With 8 x 6 pixels each quadrant is 4 wide, so one run of 4 covers it in the run-length
    // kinds, and a 1-bit row fits one byte.
    const int w = 8, h = 6;
    // These values describe a plain 24-bit bitmap, which Bits24 and TopDown24 take unchanged
    // through the default branch. Compression 1 and 2 are run-length coding for 8 and 4 bits, and
    // 3 means bit fields.
    int bits = 24, compression = 0, headerSize = 40;
    std::array<quint32, 3> masks = {};  // red, green, blue for bit fields
    switch (kind) {
        case Bmp::Core24:
            headerSize = 12;
            break;
        case Bmp::Masks16Rgb444:
            bits = 16;
            compression = 3;
            masks = {0x0F00, 0x00F0, 0x000F};
            break;
        case Bmp::Masks16Rgb565V5:
            bits = 16;
            compression = 3;
            headerSize = 124;
            masks = {0xF800, 0x07E0, 0x001F};
            break;
        case Bmp::Masks32Rgbx:
            bits = 32;
            compression = 3;
            masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
            break;
        case Bmp::Bits1:
            bits = 1;
            break;
        case Bmp::Bits4:
            bits = 4;
            break;
        case Bmp::Bits8:
            bits = 8;
            break;
        case Bmp::Bits16:
            bits = 16;
            break;
        case Bmp::Bits32:
            bits = 32;
            break;
        case Bmp::Rle4:
            bits = 4;
            compression = 2;
            break;
        case Bmp::Rle8:
            bits = 8;
            compression = 1;
            break;
        default:
            break;
    }
    const bool topDown = kind == Bmp::TopDown24;
    // One bit can tell only two colours apart, so q & 1 keeps left from right and the picture
    // becomes a red half and a green half.
    auto index = [&](int x, int y) {
        int q = QuadrantOf(x, y, w, h);
        return bits == 1 ? (q & 1) : q;
    };
    const int paletteSize = bits <= 8 ? (1 << bits) : 0;

    QByteArray pixels;
    for (int row = 0; row < h; ++row) {
        // Bitmap rows are stored from the bottom up, so the first row written is y = 5, unless the
        // kind is top-down.
        const int y = topDown ? row : h - 1 - row;
        QByteArray line;
        if (compression == 1) {
            // A run is a count and an index, and 0 0 ends the row: the top row becomes 04 00 04 01
            // 00 00. These rows skip the padding to four bytes that uncompressed rows get further
            // down.
            for (int x = 0; x < w; x += 4) line.append(char(4)).append(char(index(x, y)));
            line.append(char(0)).append(char(0));
            pixels.append(line);
            continue;
        }
        if (compression == 2) {
            for (int x = 0; x < w; x += 4) {
                int i = index(x, y);
                // The count is in pixels, not bytes, and the two halves of the index byte
                // alternate, so both hold the same index: quadrant 3 gives 0x33.
                line.append(char(4)).append(char(i << 4 | i));
            }
            line.append(char(0)).append(char(0));
            pixels.append(line);
            continue;
        }
        if (bits == 1) {
            int byte = 0;
            // The leftmost pixel sits in the highest bit, so four pixels of 0 and four of 1 make
            // 0x0F.
            for (int x = 0; x < w; ++x) byte |= index(x, y) << (7 - x);
            line.append(char(byte));
        } else if (bits == 4) {
            // The left pixel of each pair takes the high half of the byte. Reading x + 1 stays
            // inside the row because the width is even.
            for (int x = 0; x < w; x += 2) line.append(char(index(x, y) << 4 | index(x + 1, y)));
        } else if (bits == 8) {
            for (int x = 0; x < w; ++x) line.append(char(index(x, y)));
        } else {
            for (int x = 0; x < w; ++x) {
                QColor c = QuadrantColour(QuadrantOf(x, y, w, h));
                if (compression == 3) {
                    const quint32 v = Packed(c, masks);
                    if (bits == 16)
                        Put16(line, int(v));
                    else
                        Put32(line, v);
                } else if (bits == 16) {
                    // Without bit fields, 16-bit pixels hold five bits a channel with the top bit
                    // unused: full red is 31 << 10 = 0x7C00.
                    Put16(line, (c.red() >> 3) << 10 | (c.green() >> 3) << 5 | c.blue() >> 3);
                } else {
                    // Channels are stored blue first. The fourth byte of a 32-bit pixel is filler.
                    line.append(char(c.blue())).append(char(c.green())).append(char(c.red()));
                    if (bits == 32) line.append(char(0));
                }
            }
        }
        while (line.size() % 4) line.append(char(0));
        pixels.append(line);
    }
    if (compression) pixels.append(char(0)).append(char(1));

    QByteArray palette;
    for (int i = 0; i < paletteSize; ++i) {
        // The quadrant colours fill the first entries and black the rest, so an index misread as 4
        // or more shows up as black.
        QColor c = i < 4 ? QuadrantColour(bits == 1 ? i : i) : QColor(0, 0, 0);
        palette.append(char(c.blue()))
            .append(char(c.green()))
            .append(char(c.red()))
            .append(char(0));
    }
    QByteArray header;
    Put32(header, headerSize);
    if (headerSize == 12) {
        Put16(header, w);
        Put16(header, h);
        Put16(header, 1);
        Put16(header, bits);
    } else {
        Put32(header, w);
        // A negative height is how the format says that the rows run from the top down.
        Put32(header, topDown ? -h : h);
        Put16(header, 1);
        Put16(header, bits);
        Put32(header, compression);
        Put32(header, pixels.size());
        Put32(header, 2835);
        Put32(header, 2835);
        Put32(header, paletteSize);
        Put32(header, 0);
        // Bit fields follow an info header; later headers hold them, and more.
        if (compression == 3)
            for (quint32 mask : masks) Put32(header, mask);
        // The longer header goes on after the masks: 40 bytes and 12 of masks, then 4 + 4 + 48 +
        // 16 more, make the 124 it declares.
        if (headerSize == 124) {
            Put32(header, 0);                       // alpha mask
            header.append("BGRs");                  // sRGB, stored little-endian
            header.append(QByteArray(36 + 12, 0));  // end points, gamma
            Put32(header, 4);                       // intent: perceptual
            Put32(header, 0);
            Put32(header, 0);
            Put32(header, 0);
        }
    }
    // The OS/2 palette has three bytes an entry.
    if (headerSize == 12) {
        QByteArray shortPalette;
        for (qsizetype i = 0; i < palette.size(); i += 4) shortPalette += palette.mid(i, 3);
        palette = shortPalette;
    }
    // The offset is taken from the bytes really built, so masks and palettes are counted whatever
    // the kind: 14 + 40 + 1024 = 1078 for 8 bits, and 14 + 52 = 66 for 16-bit 444.
    const int offset = 14 + header.size() + palette.size();
    QByteArray out("BM");
    Put32(out, offset + pixels.size());
    Put32(out, 0);
    Put32(out, offset);
    return out + header + palette + pixels;
}

namespace {
// base has to stay the first member: libjpeg knows only the jpeg_error_mgr, and OnJpegError casts
// that pointer back to the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};
// libjpeg's own handler would end the process. It also requires that error_exit does not return,
// hence the jump back to the caller's setjmp.
[[noreturn]] void OnJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
// The output buffer belongs to the caller, whatever the result, so it can be freed in one place
// after success and failure alike.
bool Compress(const QImage& rgb, Jpeg kind, int quality, unsigned char** buf, unsigned long* size) {
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = OnJpegError;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buf, size);
    info.image_width = rgb.width();
    info.image_height = rgb.height();
    info.input_components = kind == Jpeg::Grey ? 1 : kind == Jpeg::Cmyk ? 4 : 3;
    info.in_color_space = kind == Jpeg::Grey   ? JCS_GRAYSCALE
                          : kind == Jpeg::Cmyk ? JCS_CMYK
                                               : JCS_RGB;
    // The defaults are derived from in_color_space, so that must be set before. Quality and
    // progression then change those defaults and must follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (kind == Jpeg::Progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(rgb.width() * 4);
    // jpeg_write_scanlines moves next_scanline on, which is what ends the loop.
    while (info.next_scanline < info.image_height) {
        const uchar* src = rgb.constScanLine(info.next_scanline);
        for (int x = 0; x < rgb.width(); ++x) {
            const uchar r = src[3 * x], g = src[3 * x + 1], b = src[3 * x + 2];
            if (kind == Jpeg::Grey) {
                // The weights add up to 1000 and the 500 rounds to the nearest value: pure red
                // gives (76,245 + 500) / 1000 = 76.
                row[x] = static_cast<unsigned char>((299 * r + 587 * g + 114 * b + 500) / 1000);
            } else if (kind == Jpeg::Cmyk) {
                // Adobe's inverted CMYK, as Photoshop writes it: no ink is 255.
                row[4 * x] = r;
                row[4 * x + 1] = g;
                row[4 * x + 2] = b;
                row[4 * x + 3] = 255;
            } else {
                row[3 * x] = r;
                row[3 * x + 1] = g;
                row[3 * x + 2] = b;
            }
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}
}  // namespace

QByteArray MakeJpeg(const QImage& image, Jpeg kind, int quality) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // Null and 0 make jpeg_mem_dest allocate the buffer itself, with malloc, so it has to be
    // released with free; free also accepts the null left when nothing was allocated.
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    QByteArray out;
    if (Compress(rgb, kind, quality, &buf, &size))
        out = QByteArray(reinterpret_cast<char*>(buf), size);
    std::free(buf);
    return out;
}

QByteArray JpegSegment(int marker, const QByteArray& payload) {
    QByteArray segment;
    segment.append(char(0xFF)).append(char(marker));
    // The length counts its own two bytes but not the marker, so a payload of 4 is stored as 00
    // 06. Two bytes hold at most 65,535, which limits the payload to 65,533.
    const int length = int(payload.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    return segment + payload;
}

QByteArray ExifSegment(int orientation, bool bigEndian) {
    // TIFF with one IFD entry: tag 0x0112, SHORT, count 1.
    QByteArray tiff;
    auto put16 = [&](int v) {
        const char lo = char(v & 0xFF), hi = char((v >> 8) & 0xFF);
        tiff.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    };
    auto put32 = [&](qint64 v) {
        // The order of the halves is chosen here and the order of bytes inside each half by put16;
        // together they turn 8 into 00 00 00 08 or 08 00 00 00.
        put16(int(bigEndian ? (v >> 16) & 0xFFFF : v & 0xFFFF));
        put16(int(bigEndian ? v & 0xFFFF : (v >> 16) & 0xFFFF));
    };
    tiff.append(bigEndian ? "MM" : "II");
    put16(42);
    // The directory's offset is counted from the byte order mark, not from the Exif signature
    // before it, and 8 is right after this header.
    put32(8);
    put16(1);
    put16(0x0112);
    put16(3);
    put32(1);
    put16(orientation);  // a SHORT sits in the first half of the value field
    put16(0);
    // An offset of 0 says that no further directory follows.
    put32(0);
    return JpegSegment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

// The segment goes straight after the two bytes of the start marker, ahead of everything else in
// the file, including any EXIF segment already there.
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation) {
    return jpeg.left(2) + ExifSegment(orientation) + jpeg.mid(2);
}

// Walks the headers from segment to segment and inserts behind the first one with this marker.
// Returns nothing when there is none up to the start of the scan, so callers can tell that from an
// unchanged file.
QByteArray InsertAfter(const QByteArray& jpeg, int marker, const QByteArray& bytes) {
    auto byte = [&](qsizetype i) { return static_cast<unsigned char>(jpeg[i]); };
    // The start marker has no length field, so the walk below could not step over it.
    if (marker == 0xD8) return jpeg.left(2) + bytes + jpeg.mid(2);
    for (qsizetype i = 2; i + 4 <= jpeg.size() && byte(i) == 0xFF;) {
        // The length excludes the marker, hence the extra 2: a segment at 2 with length 16 ends at
        // 20.
        const qsizetype end = i + 2 + (byte(i + 2) << 8 | byte(i + 3));
        if (byte(i + 1) == marker) return jpeg.left(end) + bytes + jpeg.mid(end);
        // Coded data follows this header and has no lengths to walk by. The test comes after the
        // match, so 0xDA itself can still be asked for.
        if (byte(i + 1) == 0xDA) break;
        i = end;
    }
    return {};
}

QByteArray JpegRepeatingItsLastScan(const QImage& image, int repeats) {
    const QByteArray jpeg = MakeJpeg(image, Jpeg::Progressive);
    // Entropy-coded data never holds FF DA or FF D9, so these find markers.
    const qsizetype scan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    // The original scan stays, so 20 repeats make 21 copies. The slice starts at the scan header;
    // the Huffman tables before it are not copied but stay in force for the repeats.
    return jpeg.left(end) + jpeg.mid(scan, end - scan).repeated(repeats) + jpeg.mid(end);
}

QByteArray JpegBrokenInItsScan() {
    QByteArray jpeg = MakeJpeg(Quadrants(64, 48));
    // From here the marker takes two bytes, the length two and the component count one, which puts
    // the first selector at + 5.
    const qsizetype sos = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    jpeg[sos + 5] = char(9);  // first component selector: no such component
    return jpeg;
}

// The first scan is left whole, so a decoder gets through part of the picture before it meets the
// bad selector in the second.
QByteArray JpegBrokenInALaterScan() {
    QByteArray jpeg = MakeJpeg(Quadrants(64, 48), Jpeg::Progressive);
    const qsizetype first = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype second = jpeg.indexOf(QByteArray("\xFF\xDA", 2), first + 2);
    jpeg[second + 5] = char(9);
    return jpeg;
}

// Feeds one row to the encoder again and again, so the picture never exists in memory: at 12000 x
// 12000 it would take 432 MB, against 36,000 bytes for the row.
QByteArray MakeFlatJpeg(int width, int height) {
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = OnJpegError;
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buf);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buf, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 50, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(width * 3, 90);
    JSAMPROW p = row.data();
    while (info.next_scanline < info.image_height) jpeg_write_scanlines(&info, &p, 1);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray out(reinterpret_cast<char*>(buf), size);
    std::free(buf);
    return out;
}

namespace {

// Overwrites four existing bytes, low byte first as bitmap fields are stored. Offsets count from
// the start of the file: 10 is the data offset, 18 the width, 22 the height, 28 the bits per pixel
// and 46 the number of colours.
void Patch32(QByteArray& b, int at, qint64 value) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((value >> (8 * i)) & 0xFF);
}
// JPEG stores its numbers high byte first, the reverse of the bitmap fields above.
void PatchBe16(QByteArray& b, qsizetype at, int value) {
    b[at] = char(value >> 8);
    b[at + 1] = char(value & 0xFF);
}
QByteArray Saved(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

}  // namespace

// Everything is made anew on each call, including a JPEG of 12000 x 12000 pixels, so a test should
// keep the list rather than ask for it again.
std::vector<Malformed> MalformedFiles() {
    const QByteArray jpeg = MakeJpeg(Quadrants(320, 240));
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    const qsizetype sos = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    std::vector<Malformed> files;
    auto add = [&](const QString& name, QByteArray bytes, Malformed::Outcome outcome) {
        files.push_back({name, std::move(bytes), outcome});
    };

    add("kesik-basliksiz.jpg", jpeg.left(sos - 10), Malformed::LoadError);
    // The percentage applies only to what follows the scan marker, so all headers stay whole and
    // the loss is in the picture data: 50 keeps about half of the scan.
    for (int percent : {1, 10, 50, 90, 99})
        add(QString("kesik-%1.jpg").arg(percent),
            jpeg.left(sos + 2 + (jpeg.size() - sos - 2) * percent / 100), Malformed::LoadError);
    add("bos.jpg", {}, Malformed::LoadError);
    QByteArray random;
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator generator(7);
    for (int i = 0; i < 4096; ++i) random.append(char(generator.bounded(256)));
    add("rastgele.jpg", random, Malformed::LoadError);
    // The first three bytes pass for a JPEG, so a check of the signature alone lets this one
    // through to the decoder.
    add("rastgele-jpeg-basli.jpg", QByteArray("\xFF\xD8\xFF", 3) + random, Malformed::LoadError);
    add("png.jpg", Saved(Quadrants(32, 32), "PNG"), Malformed::LoadError);
    add("gif.jpg", QByteArray("GIF89a\x20\x00\x20\x00\x80\x00\x00", 13) + random.left(64),
        Malformed::LoadError);
    add("tiff.jpg", QByteArray("II*\x00\x08\x00\x00\x00", 8) + random.left(256),
        Malformed::LoadError);

    const QByteArray bmp = MakeBmp(Bmp::Bits8);
    // Each case below starts again from the sound bitmap, so only the named field is wrong in it.
    QByteArray b = bmp;
    // 100,000 squared is 10,000,000,000 pixels, more than a 32-bit product can hold.
    Patch32(b, 18, 100000);
    Patch32(b, 22, 100000);
    add("bmp-devasa.bmp", b, Malformed::LoadError);
    b = bmp;
    Patch32(b, 18, -8);
    add("bmp-eksi-genislik.bmp", b, Malformed::LoadError);
    b = bmp;
    Patch32(b, 18, 0);
    add("bmp-sifir-genislik.bmp", b, Malformed::LoadError);
    b = bmp;
    Patch32(b, 22, 0);
    add("bmp-sifir-yukseklik.bmp", b, Malformed::LoadError);
    b = bmp;
    Patch32(b, 10, 1 << 30);
    add("bmp-veri-disarida.bmp", b, Malformed::Either);
    b = bmp;
    // The header now claims 1,048,576 colours, while 8-bit pixels can address 256.
    Patch32(b, 46, 1 << 20);
    add("bmp-palet-cok-buyuk.bmp", b, Malformed::Either);
    b = bmp;
    Patch32(b, 28, 3);  // 3 bits per pixel does not exist
    add("bmp-bit-derinligi.bmp", b, Malformed::Either);
    b = MakeBmp(Bmp::Rle8);
    // Each row takes 6 bytes and the end code 2, so losing 12 bytes removes the end code, the last
    // stored row and most of the one before it.
    add("bmp-kesik-rle.bmp", b.left(b.size() - 12), Malformed::Either);
    b = MakeBmp(Bmp::Rle4);
    // Here 8 bytes are exactly the end code and one row, so the data stops at a row's edge instead
    // of inside a row.
    add("bmp-kesik-rle4.bmp", b.left(b.size() - 8), Malformed::Either);
    b = MakeBmp(Bmp::Bits24);
    // Half of 198 bytes is 99: the 54 of headers, one full row of 24 and part of the second.
    add("bmp-kesik.bmp", b.left(b.size() / 2), Malformed::Either);
    // A few dozen bytes that claim 12000 x 12000 pixels.
    b = MakeBmp(Bmp::Rle8);
    Patch32(b, 18, 12000);
    Patch32(b, 22, 12000);
    // What is kept is the headers and the palette, 1078 bytes. The end code then follows at once,
    // so not one pixel is described.
    add("bmp-kucuk-dosya-dev-resim.bmp", b.left(14 + 40 + 1024) + QByteArray("\x00\x01", 2),
        Malformed::LoadError);

    QByteArray j = jpeg;
    // Counting from the marker, the length is at + 2, the sample precision at + 4, the height at +
    // 5 and the width at + 7.
    PatchBe16(j, sof + 5, 65500);
    PatchBe16(j, sof + 7, 65500);
    add("jpeg-65500.jpg", j, Malformed::LoadError);
    j = jpeg;
    // The marker changes along with the precision because a baseline frame, 0xC0, allows 8 bits
    // only, while an extended one, 0xC1, may declare 12.
    j[sof + 1] = char(0xC1);
    j[sof + 4] = char(12);
    add("jpeg-12-bit.jpg", j, Malformed::LoadError);
    add("jpeg-bozuk-tarama.jpg", JpegBrokenInItsScan(), Malformed::LoadError);
    add("jpeg-bozuk-sonraki-tarama.jpg", JpegBrokenInALaterScan(), Malformed::LoadError);
    add("cmyk.jpg", MakeJpeg(Quadrants(64, 48), Jpeg::Cmyk), Malformed::Loads);
    // Orientations run from 1 to 8; a value outside them must not keep the picture from loading.
    add("exif-99.jpg", WithExifOrientation(jpeg, 99), Malformed::Loads);
    add("exif-kesik.jpg", WithExifOrientation(jpeg, 6).left(40) + jpeg.mid(2), Malformed::Either);
    add("kucuk-dosya-dev-resim.jpg", MakeFlatJpeg(12000, 12000), Malformed::Loads);
    return files;
}

// An existing file is replaced. A write that stores fewer bytes than asked counts as failure, and
// the folder has to exist already.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened and an empty one give the same result.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists the segments in file order, with payloads that leave out marker and length. It stops at
// the first byte that is not a marker where one is due and returns what it has so far.
std::vector<Segment> JpegSegments(const QByteArray& jpeg) {
    std::vector<Segment> segments;
    auto byte = [&](qsizetype i) { return static_cast<unsigned char>(jpeg[i]); };
    qsizetype i = 0;
    while (i + 1 < jpeg.size()) {
        if (byte(i) != 0xFF) break;
        const int marker = byte(i + 1);
        if (marker == 0xD8 || marker == 0xD9) {
            segments.push_back({marker, {}});
            i += 2;
            continue;
        }
        const int length = byte(i + 2) << 8 | byte(i + 3);
        segments.push_back({marker, jpeg.mid(i + 4, length - 2)});
        i += 2 + length;
        // The payload stored for a scan is only its header. In coded data FF 00 stands for a plain
        // FF byte, and D0 to D7 are restart markers inside the scan, so neither ends the search.
        if (marker == 0xDA) {  // skip entropy-coded data up to the next real marker
            while (i + 1 < jpeg.size() && !(byte(i) == 0xFF && byte(i + 1) != 0 &&
                                            !(byte(i + 1) >= 0xD0 && byte(i + 1) <= 0xD7)))
                ++i;
        }
    }
    return segments;
}

QString PhotosDir() {
    return QStringLiteral(VESIKA_SHARED_PHOTOS);
}

// Without the shared photos the list is empty, and so are the case lists built from it.
std::vector<Photo> Photos() {
    std::vector<Photo> photos;
    QFile manifest(PhotosDir() + "/reference.csv");
    if (!manifest.open(QIODevice::ReadOnly)) return photos;
    QTextStream in(&manifest);
    const QStringList header = in.readLine().split(',');
    // Columns are found by name, so their order in the manifest is free. Lines are split at each
    // comma, which means that a cell cannot contain one.
    const int file = header.indexOf("file"), face = header.indexOf("face");
    const int cx = header.indexOf("CenterX"), cy = header.indexOf("CenterY"),
              fw = header.indexOf("FaceWidth");
    while (!in.atEnd()) {
        const QStringList cells = in.readLine().split(',');
        // Blank and short lines are skipped, so that the indexes below stay in range.
        if (cells.size() < header.size()) continue;
        Photo p{cells[file], cells[face], {}, {}, {}};
        // An empty width marks a photo without a reference face. All three values then stay unset,
        // which ReferenceFace() relies on.
        if (!cells[fw].isEmpty()) {
            p.centerX = cells[cx].toDouble();
            p.centerY = cells[cy].toDouble();
            p.faceWidth = cells[fw].toDouble();
        }
        photos.push_back(p);
    }
    return photos;
}

// Returns the shared file's own path when its suffix is already suitable, so callers must not
// change or delete the result. Other photos are encoded into folder; an empty path means that
// reading or writing failed.
QString PhotoAsJpegOrBmp(const Photo& photo, const QString& folder) {
    const QString source = PhotosDir() + "/" + photo.file;
    const QString suffix = QFileInfo(photo.file).suffix().toLower();
    if (suffix == "jpg" || suffix == "jpeg" || suffix == "bmp") return source;
    const QString target = folder + "/" + QFileInfo(photo.file).completeBaseName() + ".jpg";
    QImage image = ReadImage(source);
    if (image.isNull() || !WriteFile(target, MakeJpeg(image))) return {};
    return target;
}

// The result is the same on any host byte order. Only the low 16 bits of v are kept.
QByteArray Le16(int v) {
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(v), b.data());
    return b;
}

QByteArray Le32(qint64 v) {
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(v), b.data());
    return b;
}

// Averages the difference over all channels of all pixels, from 0 for equal pictures to 255. If
// red alone differs by 30 everywhere, the result is 10. Different sizes or a null picture give
// 255, so a test for closeness fails on them.
double MeanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    if (x.size() != y.size() || x.isNull()) return 255;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        // Rows are fetched one at a time because each is padded to four bytes: 5 pixels use 15
        // bytes of 16, and the padding must not count.
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i) sum += std::abs(p[i] - q[i]);
    }
    return sum / (x.width() * x.height() * 3.0);
}

}  // namespace fixtures
