// BMPs are decoded row by row, straight at the reduced size the view needs.
// At full size every layout must give what Qt's reader gives, pixel for pixel;
// reduced, what averaging Qt's full picture gives.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

#include "Fixtures.h"
#include "ImageDecoder.h"

namespace {

struct Case {
    QString label;
    QByteArray bytes;
};

// Qt's picture as BGR, its colour as stored whatever the alpha. Qt's reader
// leaves pixels that run-length data skips as it found them: they start as
// colour 0 here, as they always came out in the program.
cv::Mat QtBgr(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage image;
    if (reader.imageFormat() == QImage::Format_Indexed8) {
        image = QImage(reader.size().width(), std::abs(reader.size().height()),
                       QImage::Format_Indexed8);
        image.fill(0);
    }
    const uchar* given = image.constBits();
    if (!reader.read(&image)) return {};
    if (given) EXPECT_EQ(image.constBits(), given) << "Qt's reader did not fill our picture";
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const cv::Mat bgra(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.bits()),
                       static_cast<size_t>(image.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

// Each across x down block of the full picture averaged, as the reduced
// decode promises; blocks at the edges are smaller.
cv::Mat BlockAverage(const cv::Mat& full, int across, int down) {
    cv::Mat out((full.rows + down - 1) / down, (full.cols + across - 1) / across, CV_8UC3);
    for (int by = 0; by < out.rows; ++by)
        for (int bx = 0; bx < out.cols; ++bx) {
            const cv::Rect block = cv::Rect(bx * across, by * down, across, down) &
                                   cv::Rect(0, 0, full.cols, full.rows);
            const cv::Scalar mean = cv::mean(full(block));
            for (int c = 0; c < 3; ++c)
                out.at<cv::Vec3b>(by, bx)[c] = cv::saturate_cast<uchar>(mean[c]);
        }
    return out;
}

double MaxDifference(const cv::Mat& a, const cv::Mat& b) {
    return cv::norm(a, b, cv::NORM_INF);
}

using fixtures::Le16;
using fixtures::Le32;

// An 8-bit run-length picture of 20 x 6 that uses every code: runs, a
// literal of odd length, a jump right and down, a row closed early and the
// end marker before the last row. Index 0 is dark red, so left-out pixels show.
QByteArray RunLengthWithEveryCode(bool fourBits) {
    QByteArray data;
    if (fourBits) {
        data += QByteArray("\x05\x12", 2);                  // 1 2 1 2 1
        data += QByteArray("\x00\x05\x34\x56\x70\x00", 6);  // literal 3 4 5 6 7, padded
        data += QByteArray("\x00\x02\x03\x01", 4);          // jump 3 right, 1 down
        data += QByteArray("\x04\x33\x00\x00", 4);          // run of 3, end of row
    } else {
        data += QByteArray("\x05\x01", 2);
        data += QByteArray("\x00\x03\x03\x04\x05\x00", 6);  // literal 3 4 5, padded
        data += QByteArray("\x00\x02\x03\x01", 4);
        data += QByteArray("\x04\x03\x00\x00", 4);
    }
    data += QByteArray("\x14\x02\x00\x00", 4);  // a whole row of 2
    data += QByteArray("\x00\x01", 2);          // the end, two rows early
    const int colours = fourBits ? 16 : 256;
    const qint64 offset = 14 + 40 + 4 * colours;
    QByteArray bmp = "BM" + Le32(offset + data.size()) + Le32(0) + Le32(offset);
    bmp += Le32(40) + Le32(20) + Le32(6) + Le16(1) + Le16(fourBits ? 4 : 8) +
           Le32(fourBits ? 2 : 1) + Le32(data.size()) + Le32(2835) + Le32(2835) + Le32(colours) +
           Le32(colours);
    for (int i = 0; i < colours; ++i)
        bmp += QByteArray(1, char(i * 40)) + QByteArray(1, char(255 - i * 20)) +
               QByteArray(1, char(i == 0 ? 128 : i * 30)) + QByteArray(1, '\0');
    return bmp + data;
}

// The layouts ImageMagick writes, of a picture with detail in it, at a size
// no factor divides.
std::vector<Case> ImageMagickCases(const QString& folder) {
    QImage picture = fixtures::Quadrants(333, 251);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y,
                                  picture.pixelColor(x, y).darker(100 + (x * 7 + y * 13) % 60));
    if (!picture.save(folder + "/source.png")) return {};
    const std::vector<std::pair<QString, QStringList>> kinds = {
        {"24-bit, info header", {"-type", "TrueColor", "BMP3:out.bmp"}},
        {"24-bit, V5 header", {"-type", "TrueColor", "BMP:out.bmp"}},
        {"8-bit colour table", {"-type", "Palette", "BMP3:out.bmp"}},
        {"8-bit, OS/2 core header", {"-type", "Palette", "BMP2:out.bmp"}},
        {"4-bit colour table", {"-colors", "16", "-type", "Palette", "BMP3:out.bmp"}},
        {"1-bit", {"-type", "Bilevel", "BMP3:out.bmp"}},
        {"8-bit run-length", {"-type", "Palette", "-compress", "RLE", "BMP3:out.bmp"}},
        {"16-bit 5-5-5", {"-define", "bmp:subtype=RGB555", "BMP:out.bmp"}},
        {"16-bit 5-6-5", {"-define", "bmp:subtype=RGB565", "BMP:out.bmp"}},
        {"16-bit 4-4-4-4",
         {"-type", "TrueColorAlpha", "-define", "bmp:subtype=ARGB4444", "BMP:out.bmp"}},
        {"32-bit with alpha", {"-type", "TrueColorAlpha", "BMP:out.bmp"}},
    };
    std::vector<Case> cases;
    for (const auto& [label, args] : kinds) {
        QProcess convert;
        convert.setWorkingDirectory(folder);
        convert.start("convert", QStringList{"source.png"} + args);
        EXPECT_TRUE(convert.waitForFinished(60000) && convert.exitCode() == 0)
            << label.toStdString() << ": " << convert.readAllStandardError().toStdString();
        cases.push_back({label, fixtures::ReadFile(folder + "/out.bmp")});
    }
    return cases;
}

}  // namespace

TEST(BmpDecode, EveryLayoutGivesQtsPixelsAtFullSizeAndTheirBlockAveragesReduced) {
    std::vector<Case> cases;
    using fixtures::Bmp;
    for (Bmp kind : {Bmp::Bits1, Bmp::Bits4, Bmp::Bits8, Bmp::Bits16, Bmp::Bits24, Bmp::Bits32,
                     Bmp::Rle4, Bmp::Rle8, Bmp::TopDown24, Bmp::Core24, Bmp::Masks16Rgb444,
                     Bmp::Masks16Rgb565V5, Bmp::Masks32Rgbx})
        cases.push_back(
            {QString("our fixture %1").arg(static_cast<int>(kind)), fixtures::MakeBmp(kind)});
    cases.push_back({"8-bit run-length with every code", RunLengthWithEveryCode(false)});
    cases.push_back({"4-bit run-length with every code", RunLengthWithEveryCode(true)});
#ifndef _WIN32
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (Case& c : ImageMagickCases(dir.path())) cases.push_back(std::move(c));
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        const cv::Mat expected = QtBgr(c.bytes);
        ASSERT_FALSE(expected.empty());
        // Alike both ways, as for ordinary pictures, and each way on its own,
        // as for a picture far wider or taller than it is shown.
        const facelib::Reduction reductions[] = {{1, 1}, {2, 2}, {4, 4},  {8, 8},
                                                 {3, 1}, {1, 5}, {16, 2}, {1000, 3}};
        for (const facelib::Reduction r : reductions) {
            SCOPED_TRACE(testing::Message() << r.across << " x " << r.down);
            cv::Mat decoded;
            ASSERT_TRUE(facelib::DecodeImage(c.bytes, &decoded, r));
            const bool whole = r == facelib::Reduction{};
            const cv::Mat wanted = whole ? expected : BlockAverage(expected, r.across, r.down);
            ASSERT_EQ(decoded.size(), wanted.size());
            // Averages may round the other way.
            EXPECT_LE(MaxDifference(decoded, wanted), whole ? 0 : 1);
        }
    }
}
