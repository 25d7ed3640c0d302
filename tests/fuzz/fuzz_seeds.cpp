// Writes the fuzzers' starting corpus: every JPEG and BMP kind the tests make,
// the ways phones and editors place metadata, every EXIF orientation in both
// byte orders, the malformed suite, and the shared photos (those kept as PNG
// turned into JPEG and BMP here, never stored).
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Fixtures.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR MAX_BYTES\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // atol gives 0 for text that is no number; then every seed is over the limit and none is
    // written.
    const qsizetype maxBytes = std::atol(argv[2]);
    QDir().mkpath(dir);
    int written = 0;
    // Fixtures report failure with empty bytes, so those are dropped here along with seeds over
    // the limit. written counts only files that were stored in full.
    auto put = [&](const QString& name, const QByteArray& bytes) {
        if (!bytes.isEmpty() && bytes.size() <= maxBytes &&
            fixtures::WriteFile(dir + "/" + name, bytes))
            ++written;
    };
    using fixtures::Bmp;
    using fixtures::Jpeg;
    // i runs on through both loops below: the 13 bitmaps take 0 to 12, so the first JPEG is
    // jpeg-13.jpg.
    int i = 0;
    for (Bmp kind : {Bmp::Bits1, Bmp::Bits4, Bmp::Bits8, Bmp::Bits16, Bmp::Bits24, Bmp::Bits32,
                     Bmp::Rle4, Bmp::Rle8, Bmp::TopDown24, Bmp::Core24, Bmp::Masks16Rgb444,
                     Bmp::Masks16Rgb565V5, Bmp::Masks32Rgbx})
        put(QString("bmp-%1.bmp").arg(i++), fixtures::MakeBmp(kind));
    // Run-length pictures far wider or taller than any view, in a few
    // hundred bytes: one row of 60,000, and a strip 2 wide mostly jumped over.
    using fixtures::Le16;
    using fixtures::Le32;
    auto rle8 = [](int width, int height, const QByteArray& data) {
        // The file header, the info header and two palette entries of four bytes put the pixel
        // data at 62.
        const qint64 offset = 14 + 40 + 4 * 2;
        return "BM" + Le32(offset + data.size()) + Le32(0) + Le32(offset) + Le32(40) + Le32(width) +
               Le32(height) + Le16(1) + Le16(8) + Le32(1) + Le32(data.size()) + Le32(2835) +
               Le32(2835) + Le32(2) + Le32(2) + QByteArray("\0\0\xFF\0\xFF\0\0\0", 8) + data;
    };
    QByteArray row;
    // Each pair is a run length, at most 255, and a palette index: 60,000 pixels make 235 full
    // runs and a last one of 75.
    for (int left = 60000; left > 0; left -= 255)
        row.append(char(std::min(left, 255))).append(char(left > 30000 ? 1 : 0));
    put("bmp-wide-row.bmp", rle8(60000, 1, row + QByteArray("\0\0\0\1", 4)));
    // Each eight bytes draw two pixels, end the row and jump 255 rows on, 256 rows in all, so 235
    // repeats step past the height of 60,000.
    put("bmp-tall-strip.bmp", rle8(2, 60000,
                                   QByteArray("\x02\x01\x00\x00\x00\x02\x00\xFF", 8).repeated(235) +
                                       QByteArray("\0\1", 2)));

    const QImage quadrants = fixtures::Quadrants(48, 32);
    for (Jpeg kind : {Jpeg::Baseline, Jpeg::Progressive, Jpeg::Grey, Jpeg::Cmyk})
        put(QString("jpeg-%1.jpg").arg(i++), fixtures::MakeJpeg(quadrants, kind));
    // Progressive, closed with an end marker after every band came but before
    // its refinement, and after only some bands came.
    const QByteArray progressive = fixtures::MakeJpeg(quadrants, Jpeg::Progressive);
    QList<qsizetype> scans;
    for (qsizetype at = progressive.indexOf("\xFF\xDA"); at >= 0;
         at = progressive.indexOf("\xFF\xDA", at + 2))
        scans << at;
    // The cuts rest on a script of ten scans: left(scans[6]) keeps the first six whole and
    // left(scans[3]) the first three. With another count the cuts would fall elsewhere, so these
    // two seeds are then not made.
    if (scans.size() == 10) {
        put("progressive-unrefined.jpg", progressive.left(scans[6]) + "\xFF\xD9");
        put("progressive-missing-band.jpg", progressive.left(scans[3]) + "\xFF\xD9");
    }

    using fixtures::ExifSegment;
    using fixtures::InsertAfter;
    using fixtures::JpegSegment;
    const QByteArray jpeg = fixtures::MakeJpeg(quadrants);
    for (int o = 1; o <= 8; ++o) {
        put(QString("exif-ii-%1.jpg").arg(o), InsertAfter(jpeg, 0xD8, ExifSegment(o)));
        put(QString("exif-mm-%1.jpg").arg(o), InsertAfter(jpeg, 0xD8, ExifSegment(o, true)));
    }
    // The orientation comes only after the frame header, 0xC0, where a reader that stops at the
    // frame would miss it.
    put("exif-after-frame.jpg", InsertAfter(jpeg, 0xC0, ExifSegment(6)));
    put("exif-twice.jpg", InsertAfter(jpeg, 0xD8, ExifSegment(1) + ExifSegment(6)));
    // XMP and EXIF share the marker 0xE1, so a reader must tell them apart by how the payload
    // begins.
    put("xmp-then-exif.jpg",
        InsertAfter(jpeg, 0xD8,
                    JpegSegment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 33)) +
                        ExifSegment(6)));
    // Each profile segment takes 60,016 bytes with its marker and length, so five of them push the
    // orientation more than 300,000 bytes into the file.
    for (int segments : {1, 5}) {
        QByteArray metadata;
        for (int s = 0; s < segments; ++s)
            metadata += JpegSegment(0xE2, QByteArray("ICC_PROFILE\0", 12) + QByteArray(60000, 'p'));
        put(QString("metadata-%1.jpg").arg(segments),
            InsertAfter(jpeg, 0xD8, metadata + ExifSegment(6)));
    }
    put("stray-bytes.jpg", InsertAfter(jpeg, 0xE0, QByteArray("\x00\x12\x34", 3)));
    put("repeated-scan.jpg", fixtures::JpegRepeatingItsLastScan(quadrants, 20));
    for (const fixtures::Malformed& m : fixtures::MalformedFiles()) put(m.name, m.bytes);

    for (const QFileInfo& photo : QDir(fixtures::PhotosDir()).entryInfoList(QDir::Files)) {
        const QString suffix = photo.suffix().toLower();
        if (suffix == "jpg" || suffix == "bmp") {
            put(photo.fileName(), fixtures::ReadFile(photo.filePath()));
        } else if (suffix == "png") {
            const QImage image(photo.filePath());
            // A PNG that Qt cannot decode is passed over and the rest still get their turn.
            if (image.isNull()) continue;
            put(photo.completeBaseName() + ".jpg", fixtures::MakeJpeg(image));
            QByteArray bmp;
            QBuffer buffer(&bmp);
            buffer.open(QIODevice::WriteOnly);
            image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
            put(photo.completeBaseName() + ".bmp", bmp);
        }
    }
    std::printf("%d seeds in %s\n", written, argv[1]);
    return 0;
}
