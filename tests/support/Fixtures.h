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
QColor QuadrantColour(int quadrant);  // 0 TL, 1 TR, 2 BL, 3 BR

enum class Bmp { Bits1, Bits4, Bits8, Bits16, Bits24, Bits32, Rle4, Rle8, TopDown24 };
// An 8 x 6 quadrant picture in the given BMP layout. 1-bit pictures have only
// two colours: red on the left, green on the right.
QByteArray MakeBmp(Bmp kind);

enum class Jpeg { Baseline, Progressive, Grey, Cmyk };
QByteArray MakeJpeg(const QImage& image, Jpeg kind = Jpeg::Baseline, int quality = 95);
// The JPEG with an EXIF block carrying the given orientation tag.
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation);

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

}  // namespace fixtures
