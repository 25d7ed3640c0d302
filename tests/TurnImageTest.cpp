#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Fixtures.h"
#include "OpenCvFaceLibrary.h"

using facelib::ImageHandle;

namespace {

class TurnImageTest : public ::testing::Test {
protected:
    ~TurnImageTest() override { EXPECT_EQ(m_library.LiveImageCount(), 0); }

    // The file's pixels, turned by quarterTurns on loading, then scaled by
    // ratio when it is not 1 (a JPEG then decodes at a reduced scale).
    QImage Load(const QByteArray& bytes, int quarterTurns, double ratio = 1) {
        const QString path = m_dir.filePath("p");
        EXPECT_TRUE(fixtures::WriteFile(path, bytes));
        ImageHandle image = 0;
        EXPECT_EQ(m_library.LoadImageFromFile(&image, path), facelib::kOk);
        if (quarterTurns != 0) EXPECT_EQ(m_library.TurnImage(image, quarterTurns), facelib::kOk);
        ImageHandle shown = image;
        if (ratio != 1) {
            m_library.CreateEmptyImage(&shown);
            EXPECT_EQ(m_library.ResizeImage(image, ratio, shown), facelib::kOk);
        }
        QImage bitmap;
        EXPECT_EQ(m_library.SaveImageToBitmap(shown, &bitmap), facelib::kOk);
        bitmap = bitmap.copy();
        if (shown != image) m_library.FreeImage(shown);
        m_library.FreeImage(image);
        return bitmap;
    }

    QTemporaryDir m_dir;
    facelib::OpenCvFaceLibrary m_library;
};

}  // namespace

// A turn on loading is one more turn of the EXIF orientation: the picture
// comes out exactly as the same file tagged so would, at full size and when
// a resize decodes it at a reduced scale.
TEST_F(TurnImageTest, AJpegTurnedOnLoadingEqualsTheSameFileTaggedSo) {
    const QByteArray stored = fixtures::MakeJpeg(fixtures::Quadrants(640, 480));
    struct Case {
        int turns, orientation;
    };
    const Case cases[] = {{1, 6}, {2, 3}, {3, 8}, {-1, 8}, {-3, 6}, {5, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        const QByteArray tagged = fixtures::WithExifOrientation(stored, c.orientation);
        for (double ratio : {1.0, 0.25}) {
            const QImage turned = Load(stored, c.turns, ratio);
            EXPECT_EQ(turned, Load(tagged, 0, ratio));
            EXPECT_EQ(turned.size(),
                      c.orientation == 3 ? QSize(640, 480) * ratio : QSize(480, 640) * ratio);
        }
    }
    // And a tagged file turned back is the file as stored.
    EXPECT_EQ(Load(fixtures::WithExifOrientation(stored, 6), -1), Load(stored, 0));
}

TEST_F(TurnImageTest, ADecodedPictureTurnsItsPixels) {
    const QByteArray bmp = fixtures::MakeBmp(fixtures::Bmp::Bits24);  // 8 x 6 quadrants
    const QImage right = Load(bmp, 1);
    const QImage left = Load(bmp, -1);
    ASSERT_EQ(right.size(), QSize(6, 8));
    ASSERT_EQ(left.size(), QSize(6, 8));
    // Turned right, the bottom-left (blue) quadrant comes to the top left;
    // turned left, the top-right (green) one does.
    EXPECT_EQ(right.pixelColor(0, 0), fixtures::QuadrantColour(2));
    EXPECT_EQ(right.pixelColor(5, 0), fixtures::QuadrantColour(0));
    EXPECT_EQ(left.pixelColor(0, 0), fixtures::QuadrantColour(1));
    EXPECT_EQ(left.pixelColor(0, 7), fixtures::QuadrantColour(0));
    EXPECT_EQ(Load(bmp, 4), Load(bmp, 0));
}

TEST_F(TurnImageTest, AnUnknownHandleIsRefused) {
    EXPECT_EQ(m_library.TurnImage(12345, 1), facelib::kBadHandle);
}
