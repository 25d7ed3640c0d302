#include <gtest/gtest.h>

#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "BatchNote.h"
#include "CropFrame.h"
#include "FaceList.h"
#include "FakeDialogs.h"
#include "Fixtures.h"
#include "Geometry.h"
#include "MainForm.h"
#include "MarkedRows.h"
#include "OpenCvFaceLibrary.h"
#include "PictureSteps.h"
#include "ReadImage.h"

namespace {

// The real window with the real face library, shown offscreen; the current
// folder is put back afterwards.
class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_previousDir = QDir::currentPath();
        m_form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_form));
    }
    void TearDown() override { QDir::setCurrent(m_previousDir); }

    QString Write(const QString& name, const QImage& image) {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(fixtures::WriteFile(path, fixtures::MakeJpeg(image)));
        return path;
    }
    void Open(const QStringList& paths) {
        m_dialogs.choices << paths;
        m_form.Action("EnrollPictures1")->trigger();
    }
    const std::vector<core::TFaceRecord>& Rows() { return m_form.Pictures().FaceRecords(); }
    int Marked() {
        int marked = 0;
        for (const core::TFaceRecord& record : Rows()) marked += core::MarkedRows::IsMarked(record);
        return marked;
    }
    QString Log() { return m_form.LogMemo()->toPlainText(); }

    QTemporaryDir m_dir;
    QString m_previousDir;
    facelib::OpenCvFaceLibrary m_library;
    FakeDialogs m_dialogs;
    ui::TMainForm m_form{m_library, m_dialogs};
};

// The shared photos of one person each, with their reference face in the
// pixels of the photo itself.
struct Portrait {
    QString file;
    QImage image;
    QPointF centre;
    double faceWidth;
};
std::vector<Portrait> Portraits() {
    std::vector<Portrait> portraits;
    for (const fixtures::Photo& photo : fixtures::Photos()) {
        if (photo.face != "yes" || !photo.faceWidth) continue;
        const QImage image = fixtures::ReadImage(fixtures::PhotosDir() + "/" + photo.file)
                                 .convertToFormat(QImage::Format_RGB888);
        if (image.isNull()) continue;
        const double ratio = core::FitRatio(image.width(), image.height(), QSize(705, 476));
        portraits.push_back({photo.file, image, QPointF(*photo.centerX, *photo.centerY) / ratio,
                             *photo.faceWidth / ratio});
    }
    return portraits;
}

}  // namespace

// Phone close-ups: the head fills the picture, so the frame the rule gives is
// larger than it, or the face sits at one side, so the frame leaves that side.
TEST_F(RealWindow, FitAllFrames_LeavesNoMarkedRowOnCloseUps_EachFrameInsideWithTheThumbnailsShape) {
    const std::vector<Portrait> portraits = Portraits();
    if (portraits.empty()) GTEST_SKIP() << "no shared portraits";
    QStringList paths;
    for (const Portrait& p : portraits) {
        const double w = p.faceWidth;
        const QRect within = p.image.rect();
        const QRect tight =
            QRectF(p.centre.x() - 0.6 * w, p.centre.y() - 0.65 * w, 1.2 * w, 1.3 * w).toRect() &
            within;
        const QRect aside =
            QRectF(p.centre.x() - 0.55 * w, p.centre.y() - 1.4 * w, 2.6 * w, 2.8 * w).toRect() &
            within;
        paths << Write("yakın-" + p.file + ".jpg", p.image.copy(tight));
        paths << Write("yanda-" + p.file + ".jpg", p.image.copy(aside));
    }
    Open(paths);

    // The batch holds both kinds, or the fit below would prove little.
    int larger = 0, leaving = 0;
    for (const core::TFaceRecord& record : Rows()) {
        const QRect frame = core::FrameOfFace(record.FacePosition);
        const QSize picture = record.ScaledBitmap->size();
        if (frame.width() > picture.width() || frame.height() > picture.height())
            ++larger;
        else if (core::MarkedRows::IsMarked(record))
            ++leaving;
    }
    ASSERT_GE(larger, 2) << Log().toStdString();
    ASSERT_GE(leaving, 2) << Log().toStdString();
    // The note counts them and names the command that fits them all, with its key.
    QAction* fitAll = m_form.Action("FitAllFrames");
    EXPECT_TRUE(m_form.Note()->Text().contains(
        QString("%1 çerçeve resmin dışına taşıyor; hepsini sığdırmak için: %2 (%3)")
            .arg(larger + leaving)
            .arg(fitAll->text(), fitAll->shortcut().toString())))
        << m_form.Note()->Text().toStdString();

    m_form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form));
    QTest::keyClick(&m_form, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);

    EXPECT_EQ(Marked(), 0);
    for (const core::TFaceRecord& record : Rows()) {
        SCOPED_TRACE(core::FileNameOfPath(record.SourcePath).toStdString());
        const QRect frame = core::FrameOfFace(record.FacePosition);
        EXPECT_TRUE(QRect(QPoint(0, 0), record.ScaledBitmap->size()).contains(frame));
        // 105 : 120 within the rounding of each half to a whole pixel.
        EXPECT_LE(std::abs(frame.width() * 120 - frame.height() * 105), 2 * 120);
        // Cut again from inside the picture: no white band along any edge.
        const QImage& thumbnail = *record.Thumbnail;
        EXPECT_EQ(thumbnail.size(), QSize(105, 120));
        EXPECT_NE(thumbnail.pixelColor(0, 60), QColor(Qt::white));
        EXPECT_NE(thumbnail.pixelColor(60, 119), QColor(Qt::white));
    }
    EXPECT_EQ(m_form.PaintBox1()->Bounds(),
              core::FrameOfFace(Rows()[m_form.lbFaceList()->currentRow()].FacePosition));
    EXPECT_TRUE(Log().endsWith(QString("%1 çerçeve resmin içine kaydırıldı; %2 çerçeve resme "
                                       "sığacak kadar küçültüldü.")
                                   .arg(leaving)
                                   .arg(larger)))
        << Log().toStdString();
}

// Stored turned without EXIF, a portrait comes in turned back: the thumbnail
// the upright photo gives. A picture without a face stays without one
// however it is stored.
TEST_F(RealWindow, PhotosStoredTurnedComeInUpright_FacelessPicturesStayFacelessAtEveryTurn) {
    const std::vector<Portrait> portraits = Portraits();
    if (portraits.empty()) GTEST_SKIP() << "no shared portraits";
    QStringList paths;
    for (const Portrait& p : portraits)
        for (int turn = 0; turn < 4; ++turn)
            paths << Write(QString("%1-%2.jpg").arg(p.file).arg(turn * 90),
                           p.image.transformed(QTransform().rotate(turn * 90)));
    QStringList faceless;
    for (const fixtures::Photo& photo : fixtures::Photos()) {
        if (photo.face != "no") continue;
        const QImage image = fixtures::ReadImage(fixtures::PhotosDir() + "/" + photo.file);
        for (int turn = 0; turn < 4; ++turn) {
            faceless << QString("%1-%2.jpg").arg(photo.file).arg(turn * 90);
            paths << Write(faceless.last(), image.transformed(QTransform().rotate(turn * 90)));
        }
    }
    Open(paths);

    std::map<QString, const core::TFaceRecord*> rows;
    for (const core::TFaceRecord& record : Rows())
        rows[core::FileNameOfPath(record.SourcePath)] = &record;
    // The turned search adds no face: a picture stays face-less wherever the
    // one search of it as it stands finds none (the long-range model takes a
    // coffee cup stored turned for a face, and did before), and none comes
    // in turned.
    facelib::OpenCvFaceLibrary alone;
    alone.Initialize({});
    int stayed = 0;
    for (const QString& name : faceless) {
        SCOPED_TRACE(name.toStdString());
        facelib::ImageHandle scaled = 0;
        ASSERT_EQ(core::LoadScaled(alone, m_dir.filePath(name), m_form.PictureViewSize(), &scaled),
                  facelib::kOk);
        facelib::TFacePosition face;
        const bool foundAsItStands = core::FindFace(alone, 5, scaled, &face) == facelib::kOk;
        alone.FreeImage(scaled);
        if (rows.count(name)) {
            EXPECT_TRUE(foundAsItStands);
            EXPECT_EQ(rows[name]->QuarterTurns, 0);
        } else {
            EXPECT_TRUE(Log().contains(name + ": Yüz Bulunamadı."));
            ++stayed;
        }
    }
    // Most stay face-less, each of them searched at all four turns.
    EXPECT_GE(stayed, faceless.size() - 3);
    int turned = 0;
    for (const Portrait& p : portraits) {
        const QString uprightName = p.file + "-0.jpg";
        ASSERT_EQ(rows.count(uprightName), 1u) << uprightName.toStdString();
        const core::TFaceRecord& upright = *rows[uprightName];
        EXPECT_EQ(upright.QuarterTurns, 0) << uprightName.toStdString();
        for (int turn = 1; turn < 4; ++turn) {
            const QString name = QString("%1-%2.jpg").arg(p.file).arg(turn * 90);
            SCOPED_TRACE(name.toStdString());
            ASSERT_EQ(rows.count(name), 1u) << Log().toStdString();
            const core::TFaceRecord& row = *rows[name];
            // Turned back: the quarter turns that undo how it was stored.
            EXPECT_EQ(row.QuarterTurns, 4 - turn);
            turned += row.QuarterTurns != 0;
            EXPECT_EQ(row.ScaledBitmap->size(), upright.ScaledBitmap->size());
            EXPECT_LT(fixtures::MeanDifference(*row.Thumbnail, *upright.Thumbnail), 12);
        }
    }
    EXPECT_TRUE(m_form.Note()->Text().contains(QString("%1 resim döndürülerek alındı").arg(turned)))
        << m_form.Note()->Text().toStdString();
    EXPECT_TRUE(m_dialogs.messages.isEmpty());
}
