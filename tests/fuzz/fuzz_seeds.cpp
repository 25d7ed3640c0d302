// Writes the fuzzers' starting corpus: every JPEG and BMP kind the tests make,
// the malformed suite, and the small shared photos.
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "Fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    int written = 0;
    auto put = [&](const QString& name, const QByteArray& bytes) {
        if (!bytes.isEmpty() && bytes.size() <= 200 * 1024 &&
            fixtures::WriteFile(dir + "/" + name, bytes))
            ++written;
    };
    using fixtures::Bmp;
    using fixtures::Jpeg;
    int i = 0;
    for (Bmp kind : {Bmp::Bits1, Bmp::Bits4, Bmp::Bits8, Bmp::Bits16, Bmp::Bits24, Bmp::Bits32,
                     Bmp::Rle4, Bmp::Rle8, Bmp::TopDown24})
        put(QString("bmp-%1.bmp").arg(i++), fixtures::MakeBmp(kind));
    for (Jpeg kind : {Jpeg::Baseline, Jpeg::Progressive, Jpeg::Grey, Jpeg::Cmyk})
        put(QString("jpeg-%1.jpg").arg(i++), fixtures::MakeJpeg(fixtures::Quadrants(48, 32), kind));
    put("exif6.jpg",
        fixtures::WithExifOrientation(fixtures::MakeJpeg(fixtures::Quadrants(48, 32)), 6));
    for (const fixtures::Malformed& m : fixtures::MalformedFiles()) put(m.name, m.bytes);
    for (const QFileInfo& photo :
         QDir(fixtures::PhotosDir()).entryInfoList({"*.jpg", "*.bmp"}, QDir::Files))
        put(photo.fileName(), fixtures::ReadFile(photo.filePath()));
    std::printf("%d seeds in %s\n", written, argv[1]);
    return 0;
}
