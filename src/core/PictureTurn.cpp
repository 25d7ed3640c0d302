/*
 * Turns the selected row's picture by reading its file again with the row's total of quarter
 * turns, searching it for a face and only then replacing the row's images, turn count and face. If
 * no face turns up, the old face position is rotated and rescaled by arithmetic instead. The
 * thumbnail is cut from the new pixels, and the window is refreshed last, from the finished row.
 */
#include "PictureTurn.h"

#include <algorithm>
#include <cmath>

#include "Geometry.h"
#include "PictureSteps.h"

namespace core {
namespace {

// % keeps the sign of its left side, hence the + 4: -1 gives 3, as one turn left equals three
// right; 5 gives 1.
int Normalised(int quarterTurns) {
    return (quarterTurns % 4 + 4) % 4;
}

}  // namespace

facelib::TFacePosition FaceTurnedWithPicture(const facelib::TFacePosition& face, QSize picture,
                                             int quarterTurns, QSize turned) {
    const int turns = Normalised(quarterTurns);
    const double x = face.CenterX;
    const double y = face.CenterY;
    const double w = picture.width();
    const double h = picture.height();
    double tx = x, ty = y;
    QSize upright = picture;
    switch (turns) {
        // In a 400 x 300 picture a centre at (100, 50) moves to (300 - 50, 100) = (250, 100), and
        // upright becomes 300 x 400. If turned is 150 x 200, both ratios are 0.5 and the centre
        // ends at (125, 50).
        case 1:
            tx = h - y;
            ty = x;
            upright.transpose();
            break;
        case 2:
            tx = w - x;
            ty = h - y;
            break;
        case 3:
            tx = y;
            ty = w - x;
            upright.transpose();
            break;
        default:
            break;
    }
    // An empty side gives ratio 1 instead of a division by zero.
    const double sx =
        upright.width() > 0 ? static_cast<double>(turned.width()) / upright.width() : 1;
    const double sy =
        upright.height() > 0 ? static_cast<double>(turned.height()) / upright.height() : 1;
    facelib::TFacePosition out = face;
    out.CenterX = static_cast<std::int32_t>(std::lround(tx * sx));
    out.CenterY = static_cast<std::int32_t>(std::lround(ty * sy));
    // At least 1, because RefreshSelection takes width 0 for "no face" and would not place the
    // frame.
    out.FaceWidth =
        std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(face.FaceWidth * sx)));
    return out;
}

PictureTurn::PictureTurn(PictureList& pictures) : m_pictures(pictures) {}

void PictureTurn::TurnSelected(int quarterTurns) {
    TFaceRecord* record = m_pictures.SelectedRecord();
    // A row still being taken in has no frame yet; its intake owns it.
    if (!record || !record->ScaledBitmap || !record->Thumbnail) return;
    WindowPort& window = m_pictures.Window();
    facelib::FaceLibrary& library = m_pictures.Library();
    const int entry = window.SelectedRow();
    const QString name = FileNameOfPath(record->SourcePath);
    // The file is read afresh without earlier turns, so the total is applied, not just this step:
    // 3 + 1 comes to 0, the file's own orientation.
    const int turns = Normalised(record->QuarterTurns + quarterTurns);

    // Nothing of the row changes until the turned picture and its search are
    // both in hand: a file gone or changed since leaves the row as it was.
    facelib::ImageHandle scaled = 0;
    facelib::Status status =
        LoadScaled(library, record->SourcePath, window.PictureViewSize(), &scaled, nullptr, turns);
    facelib::TFacePosition face;
    facelib::Status detected = facelib::kFailed;
    if (status == facelib::kOk) {
        detected = FindFace(library, m_pictures.DetectionThreshold(), scaled, &face);
        // Finding no face does not stop the turn; only memory running out does.
        if (detected == facelib::kOutOfMemory) status = detected;
    }
    QImage bitmap;
    if (status == facelib::kOk) status = library.SaveImageToBitmap(scaled, &bitmap);
    ViewPicture picture;
    if (status == facelib::kOk) {
        picture = ViewPicture(bitmap);
        if (picture.isNull()) status = facelib::kOutOfMemory;
    }
    if (status != facelib::kOk) {
        if (scaled != 0) library.FreeImage(scaled);
        window.ShowMessage(QStringLiteral("Hata"),
                           (status == facelib::kOutOfMemory
                                ? QStringLiteral("Bellek yetmedi; resim döndürülemedi.")
                                : QStringLiteral("Dosya Yüklenirken Hata Oluştu")) +
                               QLatin1Char('\n') + name);
        return;
    }

    const bool found = detected == facelib::kOk;
    // Has to run before the record is overwritten, as it needs the old face and the old picture's
    // size. It takes only this step's quarterTurns, not the total, since the old position already
    // includes the earlier turns.
    if (!found)
        face = FaceTurnedWithPicture(record->FacePosition, record->ScaledBitmap->size(),
                                     quarterTurns, bitmap.size());
    if (record->ScaledImage != 0) library.FreeImage(record->ScaledImage);
    // The record owns the new image from here on, so no path below may free scaled.
    record->ScaledImage = scaled;
    record->ScaledBitmap = std::move(picture);
    record->QuarterTurns = turns;
    record->FacePosition = face;
    // PixelsOf finds the handle just stored and cuts from the turned pixels, while the other
    // finished rows let theirs go.
    m_pictures.MakeThumbnail(entry, FrameOfFace(face));

    m_pictures.RefreshSelection();
    window.ShowFrame();
    window.RepaintFaceList();
    const QString turned =
        quarterTurns > 0 ? QStringLiteral(" sağa döndürüldü") : QStringLiteral(" sola döndürüldü");
    window.AppendLog(name + turned +
                     (found ? QStringLiteral(".")
                            : QStringLiteral(": Yüz Bulunamadı; çerçeve resimle birlikte döndü.")));
}

}  // namespace core
