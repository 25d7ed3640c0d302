#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "BatchSummary.h"
#include "FakeWindow.h"
#include "Fixtures.h"
#include "Geometry.h"
#include "Intake.h"
#include "PictureList.h"
#include "ScriptedFaceLibrary.h"

using core::PictureList;

namespace {

class IntakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_library.Initialize({});
    }

    // A quadrant picture written as JPEG; boundaries at half width and height.
    QString Picture(const QString& name, int width = 705, int height = 476) {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(
            fixtures::WriteFile(path, fixtures::MakeJpeg(fixtures::Quadrants(width, height))));
        return path;
    }
    QString Broken(const QString& name) {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(fixtures::WriteFile(path, "not a picture"));
        return path;
    }
    const core::TFaceRecord& Entry(int i) { return m_pictures.FaceRecords().at(i); }
    int Entries() { return static_cast<int>(m_pictures.FaceRecords().size()); }

    QTemporaryDir m_dir;
    ScriptedFaceLibrary m_library;
    FakeWindow m_window;
    PictureList m_pictures{m_library, m_window};
};

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

}  // namespace

TEST_F(IntakeTest, TypicalRun_FacelessFileDroppedThenFaceFramedAndCut) {
    const QString b = Picture("b.jpg"), a = Picture("a.jpg");
    m_library.NoFace();
    m_library.Face(300, 200, 100);

    core::EnrollPictures(m_pictures, {b, a});

    const QStringList want = {"disable window",
                              "progress 0/2",
                              "log Taranıyor b.jpg",
                              "hide frame",
                              "add row b.jpg",
                              "select 0",
                              "show 705x476",
                              "events",
                              "log b.jpg: Yüz Bulunamadı.",
                              "delete row 0",
                              "select -1",
                              "blank",
                              "hide frame",
                              "events",
                              "enable window",
                              "disable window",
                              "progress 1/2",
                              "log Taranıyor a.jpg",
                              "hide frame",
                              "add row a.jpg",
                              "select 0",
                              "show 705x476",
                              "events",
                              "show 705x476",
                              "frame 230,120 140x160",
                              "events",
                              "enable commands",
                              "repaint list",
                              "log Dosya: a.jpg Tarandı",
                              "show frame",
                              "events",
                              "enable window",
                              "progress hidden"};
    EXPECT_EQ(m_window.journal, want);
    EXPECT_TRUE(m_window.messages.isEmpty());
    EXPECT_EQ(m_window.rows, QStringList{"a.jpg"});
    EXPECT_EQ(m_window.selected, 0);
    ASSERT_EQ(Entries(), 1);
    EXPECT_EQ(Entry(0).SourcePath, a);
    EXPECT_EQ(m_library.copies, std::vector<QRect>{QRect(230, 120, 140, 160)});

    // The crop (230..370, 120..280) meets the quadrant corner (352, 238),
    // which lands at 122 x 118 of the crop, about 94 x 91 once scaled to 108 wide.
    ASSERT_TRUE(Entry(0).Thumbnail);
    const QImage& thumb = *Entry(0).Thumbnail;
    EXPECT_EQ(thumb.size(), QSize(105, 120));
    EXPECT_TRUE(Near(thumb.pixelColor(50, 50), Qt::red));
    EXPECT_TRUE(Near(thumb.pixelColor(100, 50), Qt::green));
    EXPECT_TRUE(Near(thumb.pixelColor(50, 110), Qt::blue));
    EXPECT_TRUE(Near(thumb.pixelColor(100, 110), Qt::white));
    // One scaled picture stays in the library; nothing else is left over.
    EXPECT_EQ(m_library.LiveImageCount(), 1);
    EXPECT_EQ(Entry(0).ScratchImage, 0);
}

TEST_F(IntakeTest, FacelessFile_BoxWhenAloneLogLineInALargerBatch) {
    m_library.NoFace();
    core::EnrollPictures(m_pictures, {Picture("yalnız.jpg")});
    EXPECT_EQ(m_window.messages, QStringList{"Hata|Yüz Bulunamadı."});
    EXPECT_EQ(m_window.log, QStringList{"Taranıyor yalnız.jpg"});
    // A face-less first file leaves nothing behind.
    EXPECT_EQ(Entries(), 0);
    EXPECT_TRUE(m_window.rows.isEmpty());
    EXPECT_EQ(m_window.selected, -1);
    EXPECT_TRUE(m_window.picture.isNull());
    EXPECT_FALSE(m_window.frameVisible);
    EXPECT_FALSE(m_window.commandsEnabled);

    m_window.messages.clear();
    m_library.NoFace();
    m_library.NoFace();
    core::EnrollPictures(m_pictures, {Picture("x.jpg"), Picture("y.jpg")});
    EXPECT_TRUE(m_window.messages.isEmpty());
    EXPECT_TRUE(m_window.log.contains("x.jpg: Yüz Bulunamadı."));
    EXPECT_TRUE(m_window.log.contains("y.jpg: Yüz Bulunamadı."));
    EXPECT_EQ(m_library.LiveImageCount(), 0);
}

TEST_F(IntakeTest, UnloadableFile_AlwaysABoxAndTheListAsItWas) {
    m_library.Face(300, 200, 100);
    m_library.Face(100, 100, 60);
    const QString brokenInside = m_dir.filePath("içi bozuk.jpg");
    ASSERT_TRUE(fixtures::WriteFile(brokenInside, fixtures::JpegBrokenInALaterScan()));
    core::EnrollPictures(m_pictures, {Picture("a.jpg"), Broken("bozuk.jpg"), Picture("c.jpg"),
                                      Broken("yine bozuk.jpg"), brokenInside});

    // The box names the file on its second line.
    EXPECT_EQ(m_window.messages,
              QStringList({"Hata|Dosya Yüklenirken Hata Oluştu\nbozuk.jpg",
                           "Hata|Dosya Yüklenirken Hata Oluştu\nyine bozuk.jpg",
                           "Hata|Dosya Yüklenirken Hata Oluştu\niçi bozuk.jpg"}));
    // No log line names a file that did not load, not even one whose data
    // broke off only once decoding began.
    EXPECT_EQ(m_window.log, QStringList({"Taranıyor a.jpg", "Dosya: a.jpg Tarandı",
                                         "Taranıyor c.jpg", "Dosya: c.jpg Tarandı"}));
    EXPECT_EQ(m_window.rows, QStringList({"a.jpg", "c.jpg"}));
    ASSERT_EQ(Entries(), 2);
    EXPECT_EQ(m_window.selected, 1);  // the last entry
    EXPECT_EQ(Entry(1).FacePosition.CenterX, 100);
    // The batch went on after each failure and gave the window back after every file.
    EXPECT_EQ(m_window.journal.count("enable window"), 5);
    EXPECT_EQ(m_window.journal.count("disable window"), 5);
    EXPECT_TRUE(m_window.windowEnabled);
    EXPECT_EQ(m_library.LiveImageCount(), 1);  // the last row's pixels; the other's compressed
}

TEST_F(IntakeTest, FacelessFileAfterAGoodOne_LastEntryShownAgainFrameStaysHidden) {
    m_library.Face(300, 200, 100);
    m_library.NoFace();
    core::EnrollPictures(m_pictures, {Picture("a.jpg"), Picture("b.jpg", 400, 300)});
    EXPECT_EQ(m_window.rows, QStringList{"a.jpg"});
    EXPECT_EQ(m_window.selected, 0);
    EXPECT_EQ(m_window.picture.size(), QSize(705, 476));
    EXPECT_EQ(m_window.frame, QRect(230, 120, 140, 160));
    EXPECT_FALSE(m_window.frameVisible);
    EXPECT_TRUE(m_window.commandsEnabled);
}

TEST_F(IntakeTest, PictureIsScaledToTheViewAsItIsNow) {
    struct Case {
        QSize source, view, scaled;
    };
    // 1000 x 0.5955 is 595.4999... in doubles, so 595 columns.
    const Case cases[] = {{{1000, 800}, {705, 476}, {595, 476}},
                          {{320, 240}, {705, 476}, {635, 476}},    // scaled up
                          {{1000, 800}, {400, 300}, {375, 300}}};  // a smaller window
    for (const Case& c : cases) {
        m_window.viewSize = c.view;
        m_library.Face(50, 50, 40);
        core::AddPicture(m_pictures, Picture("p.jpg", c.source.width(), c.source.height()), 1);
        int w = 0, h = 0;
        m_library.GetImageWidth(Entry(Entries() - 1).ScaledImage, &w);
        m_library.GetImageHeight(Entry(Entries() - 1).ScaledImage, &h);
        EXPECT_EQ(QSize(w, h), c.scaled);
        EXPECT_EQ(Entry(Entries() - 1).ScaledBitmap->size(), c.scaled);
    }
}

TEST_F(IntakeTest, FileNameIsTheLastPathComponent) {
    QDir(m_dir.path()).mkpath("Sınıf 9-B/öğrenciler");
    const QString path = m_dir.filePath("Sınıf 9-B/öğrenciler/Çağrı Işık.jpg");
    fixtures::WriteFile(path, fixtures::MakeJpeg(fixtures::Quadrants(100, 100)));
    m_library.Face(50, 50, 40);
    core::AddPicture(m_pictures, path, 1);
    EXPECT_EQ(m_window.rows, QStringList{"Çağrı Işık.jpg"});
    EXPECT_EQ(m_window.log.last(), "Dosya: Çağrı Işık.jpg Tarandı");
    EXPECT_EQ(Entry(0).SourcePath, path);
}

class SelectionTest : public IntakeTest {
protected:
    void SetUp() override {
        IntakeTest::SetUp();
        m_library.Face(300, 200, 100);
        m_library.Face(100, 120, 50);
        core::EnrollPictures(m_pictures, {Picture("a.jpg"), Picture("b.jpg", 500, 500)});
        m_window.journal.clear();
        m_library.copies.clear();
    }
};

TEST_F(SelectionTest, SelectingARowShowsItsPictureAndFrameWithoutRecutting) {
    const QImage before = *Entry(0).Thumbnail;
    m_window.selected = 0;
    m_pictures.RefreshSelection();
    EXPECT_EQ(m_window.journal, QStringList({"show 705x476", "frame 230,120 140x160"}));
    EXPECT_TRUE(m_library.copies.empty());
    EXPECT_EQ(*Entry(0).Thumbnail, before);
}

TEST_F(SelectionTest, NothingOrAnIndexPastTheEndBlanksTheViewAndHidesTheFrame) {
    for (int row : {-1, 2, 7}) {
        m_window.selected = row;
        m_window.frameVisible = true;
        m_pictures.RefreshSelection();
        EXPECT_TRUE(m_window.picture.isNull());
        EXPECT_FALSE(m_window.frameVisible);
    }
}

TEST_F(SelectionTest, MakeThumbnail_PassesNegativeCornersAndFillsShortCropsWithWhite) {
    // A frame hanging over the top-left corner is copied as it is; the copy is white there.
    m_pictures.MakeThumbnail(0, QRect(-60, -70, 140, 160));
    EXPECT_EQ(m_library.copies.back(), QRect(-60, -70, 140, 160));
    const QImage corner = *Entry(0).Thumbnail;
    EXPECT_EQ(corner.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_TRUE(Near(corner.pixelColor(100, 100), Qt::red));

    // 140 x 100 scales to 108 x 77: rows 77 and below are white.
    m_pictures.MakeThumbnail(0, QRect(100, 20, 140, 100));
    const QImage shortCrop = *Entry(0).Thumbnail;
    EXPECT_EQ(shortCrop.size(), QSize(105, 120));
    EXPECT_TRUE(Near(shortCrop.pixelColor(50, 70), Qt::red));
    for (int y : {78, 100, 119}) EXPECT_EQ(shortCrop.pixelColor(50, y), QColor(Qt::white)) << y;
    // Making it again replaced the old one and left no image behind.
    EXPECT_NE(shortCrop, corner);
    EXPECT_EQ(m_library.LiveImageCount(), 1);  // the row cut from; the other keeps a JPEG
    EXPECT_EQ(Entry(0).ScratchImage, 0);
}

TEST_F(IntakeTest, MakeThumbnail_ScalesTheCropTo108WideAndKeepsItsTopLeft105By120) {
    // Red counts the columns and green the rows, stored without loss.
    QImage gradient(300, 300, QImage::Format_RGB888);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            gradient.setPixelColor(x, y, QColor(std::min(x, 255), std::min(y, 255), 0));
    const QString path = m_dir.filePath("gradient.bmp");
    ASSERT_TRUE(gradient.save(path, "BMP"));
    m_pictures.FaceRecords().emplace_back();
    ASSERT_EQ(m_library.LoadImageFromFile(&m_pictures.FaceRecords()[0].ScaledImage, path), 0);

    // A 216-wide crop scales by 108 / 216 = 1/2: thumbnail pixel (x, y) comes
    // from source pixels 2x..2x+1 and 2y..2y+1. A 105 / 216 ratio or a cut
    // other than the top-left would shift them by a pixel or more.
    m_pictures.MakeThumbnail(0, QRect(0, 0, 216, 250));
    const QImage& thumb = *Entry(0).Thumbnail;
    ASSERT_EQ(thumb.size(), QSize(105, 120));
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 105; ++x) {
            const QColor c = thumb.pixelColor(x, y);
            ASSERT_NEAR(c.red(), 2 * x + 0.5, 1.0) << x << "," << y;
            ASSERT_NEAR(c.green(), 2 * y + 0.5, 1.0) << x << "," << y;
        }
}

TEST_F(SelectionTest, Clear_ReleasesEveryImage) {
    m_pictures.Clear();
    EXPECT_TRUE(m_pictures.FaceRecords().empty());
    EXPECT_EQ(m_library.LiveImageCount(), 0);
}

namespace {

facelib::TFacePosition Seen(int x, int y, int width, double score, double angle = 0) {
    facelib::TFacePosition face;
    face.CenterX = x;
    face.CenterY = y;
    face.FaceWidth = width;
    face.Score = score;
    face.Angle = angle;
    return face;
}

}  // namespace

TEST_F(IntakeTest, TurnedSearch_OnlyWhereNoFaceStandsUpright_TheSurestUprightTurnWins) {
    const QString upright = Picture("dik.jpg"), turned = Picture("döndürülmüş.jpg"),
                  none = Picture("yok.jpg"), lying = Picture("yatık.jpg");
    m_library.Face(300, 200, 100);  // dik.jpg: found as it stands, nothing more searched
    m_library.NoFace();             // döndürülmüş.jpg, as it stands
    // Its turns: a quarter, a half, three quarters; the half finds a face
    // still on its side, which does not count.
    m_library.turnedDetections = {Seen(100, 100, 60, 0.7), Seen(100, 100, 60, 0.99, 170),
                                  Seen(200, 300, 80, 0.9)};
    m_library.Face(160, 240, 90);  // found again in the file read with three quarter turns
    m_library.NoFace();            // yok.jpg: no face at any turn
    m_library.detections.push_back(Seen(300, 200, 100, 0.8, -85));  // yatık.jpg: on its side
    core::BatchSummary summary;

    core::EnrollPictures(m_pictures, {upright, turned, none, lying}, nullptr, &summary);

    EXPECT_EQ(m_library.turnedDetectCalls, 9);
    EXPECT_TRUE(m_library.detections.empty());
    ASSERT_EQ(m_window.rows, (QStringList{"dik.jpg", "döndürülmüş.jpg", "yatık.jpg"}));
    EXPECT_EQ(Entry(0).QuarterTurns, 0);
    // The row is the file turned three quarters (a quarter to the left), as
    // the turn command would leave it: its picture, its face, its thumbnail.
    const core::TFaceRecord& row = Entry(1);
    EXPECT_EQ(row.QuarterTurns, 3);
    ASSERT_EQ(row.ScaledBitmap->size(), QSize(322, 476));
    EXPECT_TRUE(Near(row.ScaledBitmap->Image().pixelColor(5, 5), fixtures::QuadrantColour(1)));
    EXPECT_TRUE(Near(row.ScaledBitmap->Image().pixelColor(316, 470), fixtures::QuadrantColour(2)));
    EXPECT_EQ(row.FacePosition.CenterX, 160);
    EXPECT_EQ(row.FacePosition.FaceWidth, 90);
    // Cut from the turned picture: the frame's corner lies in its green quarter.
    EXPECT_TRUE(Near(row.Thumbnail->pixelColor(2, 2), fixtures::QuadrantColour(1)));
    EXPECT_TRUE(
        m_window.log.contains("döndürülmüş.jpg: Yüz ancak resim 90° sola döndürülünce "
                              "bulundu; resim döndürülmüş olarak alındı."));
    EXPECT_TRUE(m_window.log.contains("yok.jpg: Yüz Bulunamadı."));
    // A face lying on its side that no turn finds upright stays as found.
    EXPECT_EQ(Entry(2).QuarterTurns, 0);
    EXPECT_EQ(Entry(2).FacePosition.CenterX, 300);
    EXPECT_EQ(summary.TurnedNames(), QStringList{"döndürülmüş.jpg"});
    EXPECT_EQ(summary.TakenInCount(), 3);
    EXPECT_EQ(m_library.LiveImageCount(), 1);  // only the last row holds its pixels
}

TEST_F(IntakeTest, TurnedSearch_AFaceTheTurnedFileNoLongerShowsKeepsWhereTheTurnedCopyHadIt) {
    const QString path = Picture("ters.jpg");
    m_library.NoFace();
    m_library.turnedDetections = {std::nullopt, Seen(200, 100, 60, 0.9)};
    m_library.NoFace();  // the file read turned a half: the face fell under the threshold
    core::EnrollPictures(m_pictures, {path});
    ASSERT_EQ(Entries(), 1);
    EXPECT_EQ(Entry(0).QuarterTurns, 2);
    EXPECT_EQ(Entry(0).ScaledBitmap->size(), QSize(705, 476));
    EXPECT_TRUE(Near(Entry(0).ScaledBitmap->Image().pixelColor(5, 5), fixtures::QuadrantColour(3)));
    EXPECT_EQ(Entry(0).FacePosition.CenterX, 200);
    EXPECT_EQ(Entry(0).FacePosition.FaceWidth, 60);
}

TEST(RealPhotos, BatchTakesFacesInDropsTheRestAndLeaksNothing) {
    std::vector<fixtures::Photo> photos = fixtures::Photos();
    if (photos.empty()) GTEST_SKIP() << "no shared photos";
    QTemporaryDir dir;
    QStringList paths, withFace, withoutFace;
    for (const fixtures::Photo& photo : photos) {
        if (photo.face == "partial") continue;
        const QString path = fixtures::PhotoAsJpegOrBmp(photo, dir.path());
        ASSERT_FALSE(path.isEmpty()) << photo.file.toStdString();
        paths << path;
        (photo.face == "no" ? withoutFace : withFace) << core::FileNameOfPath(path);
    }
    facelib::OpenCvFaceLibrary library;
    ASSERT_EQ(library.Initialize({}), 0);
    FakeWindow window;
    PictureList pictures(library, window);
    core::EnrollPictures(pictures, paths);

    EXPECT_EQ(window.rows, withFace) << window.log.join("\n").toStdString();
    EXPECT_TRUE(window.messages.isEmpty());
    for (const QString& name : withoutFace)
        EXPECT_TRUE(window.log.contains(name + ": Yüz Bulunamadı.")) << name.toStdString();
    for (const core::TFaceRecord& record : pictures.FaceRecords()) {
        ASSERT_TRUE(record.Thumbnail);
        EXPECT_EQ(record.Thumbnail->size(), QSize(105, 120));
    }
    EXPECT_EQ(library.LiveImageCount(), 1);  // only the last row holds its pixels
    pictures.Clear();
    EXPECT_EQ(library.LiveImageCount(), 0);
}
