#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>
#include <ostream>
#include <vector>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace fixtures {

// A picture of four flat quadrants: red top-left, green top-right, blue
// bottom-left, white bottom-right. Decoders are checked at quadrant centres.
QImage Quadrants(int width, int height);
// Files of that name in folder, each a 600 x 400 JPEG of Quadrants; their
// paths, empty when one could not be written.
QStringList WriteQuadrantJpegs(const QString& folder, const QStringList& names);

// Little-endian fields, as BMP headers hold them.
QByteArray Le16(int v);
QByteArray Le32(qint64 v);
QColor QuadrantColour(int quadrant);  // 0 TL, 1 TR, 2 BL, 3 BR

enum class Bmp {
    Bits1,
    Bits4,
    Bits8,
    Bits16,
    Bits24,
    Bits32,
    Rle4,
    Rle8,
    TopDown24,
    Core24,           // the 12-byte OS/2 header
    Masks16Rgb444,    // 4-4-4 bit fields after an info header
    Masks16Rgb565V5,  // 5-6-5 bit fields inside a V5 header
    Masks32Rgbx,      // 32-bit with red in the lowest byte
};
// An 8 x 6 quadrant picture in the given BMP layout. 1-bit pictures have only
// two colours: red on the left, green on the right.
QByteArray MakeBmp(Bmp kind);

enum class Jpeg { Baseline, Progressive, Grey, Cmyk };
QByteArray MakeJpeg(const QImage& image, Jpeg kind = Jpeg::Baseline, int quality = 95);
// The JPEG with an EXIF block carrying the given orientation tag.
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation);
// A whole APP1 segment: EXIF with one orientation entry in either byte order.
QByteArray ExifSegment(int orientation, bool bigEndian = false);
// A whole segment with the given marker (0xE0..0xEF, 0xFE) and payload.
QByteArray JpegSegment(int marker, const QByteArray& payload);
// The bytes put right after the first segment with the given marker (0xD8 for
// straight after the start of the file).
QByteArray InsertAfter(const QByteArray& jpeg, int marker, const QByteArray& bytes);
// A progressive JPEG of the picture whose last scan is repeated, as a few
// kilobytes that make a decoder pass over the picture again and again.
QByteArray JpegRepeatingItsLastScan(const QImage& image, int repeats);

// A JPEG whose scan names a component its frame lacks.
QByteArray JpegBrokenInItsScan();
// A progressive JPEG whose first scan is sound and a later one broken: it
// fails only when its data is decoded.
QByteArray JpegBrokenInALaterScan();

// One colour, width x height, streamed row by row so a huge picture costs
// little memory to make and little space on disk.
QByteArray MakeFlatJpeg(int width, int height);

// Malformed files a teacher's folder may hold, each named for what is wrong.
struct Malformed {
    QString name;
    QByteArray bytes;
    enum Outcome { LoadError, Loads, Either } outcome;
};
std::vector<Malformed> MalformedFiles();

bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// JPEG segments as (marker, payload) in file order; the entropy-coded data
// after SOS is skipped.
struct Segment {
    int marker;
    QByteArray payload;
};
std::vector<Segment> JpegSegments(const QByteArray& jpeg);

// The real photos that come with the project's shared folder, if present.
struct Photo {
    QString file;
    QString face;                                       // yes, no, multi, partial
    std::optional<double> centerX, centerY, faceWidth;  // reference, in view pixels
};
QString PhotosDir();
std::vector<Photo> Photos();  // empty when the folder is absent

// A photo as JPEG on disk: copied as it is, or converted when it is not JPEG or BMP.
QString PhotoAsJpegOrBmp(const Photo& photo, const QString& folder);

// Mean difference of two pictures per channel, 0..255; 255 when their sizes differ.
double MeanDifference(const QImage& a, const QImage& b);

}  // namespace fixtures
