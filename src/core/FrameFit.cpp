#include "FrameFit.h"

#include "Geometry.h"

namespace core {

FrameFit::FrameFit(PictureList& pictures) : m_pictures(pictures) {}

QRect FrameFit::FittedFrame(const facelib::TFacePosition& face, QSize picture) {
    const QRect frame = FrameOfFace(face);
    if (!FrameLeavesPicture(face, picture)) return frame;
    if (frame.width() > picture.width() || frame.height() > picture.height()) return frame;
    return QRect(LimitDraggedFrame(frame.topLeft(), frame.size(), picture), frame.size());
}

FrameFit::Outcome FrameFit::Fit(int entry) {
    TFaceRecord& record = m_pictures.FaceRecords()[entry];
    // An entry still being taken in has no frame yet.
    if (!record.Thumbnail || !record.ScaledBitmap) return Outcome::Inside;
    const QSize picture = record.ScaledBitmap->size();
    if (!FrameLeavesPicture(record.FacePosition, picture)) return Outcome::Inside;
    const QRect fitted = FittedFrame(record.FacePosition, picture);
    if (fitted == FrameOfFace(record.FacePosition)) return Outcome::TooLarge;
    const QPoint centre = CentreOfFrame(record.FacePosition.FaceWidth, fitted.left(), fitted.top());
    record.FacePosition.CenterX = centre.x();
    record.FacePosition.CenterY = centre.y();
    m_pictures.MakeThumbnail(entry, fitted);
    return Outcome::Moved;
}

void FrameFit::FitSelected() {
    const TFaceRecord* record = m_pictures.SelectedRecord();
    if (!record) return;
    const int entry = m_pictures.Window().SelectedRow();
    const QString name = FileNameOfPath(record->SourcePath);
    switch (Fit(entry)) {
        case Outcome::Moved:
            m_pictures.Window().AppendLog(name +
                                          QStringLiteral(": Çerçeve resmin içine kaydırıldı."));
            ShowChanges();
            break;
        case Outcome::TooLarge:
            m_pictures.Window().AppendLog(
                name + QStringLiteral(": Çerçeve resimden büyük; yerinde bırakıldı."));
            break;
        case Outcome::Inside:
            m_pictures.Window().AppendLog(name + QStringLiteral(": Çerçeve zaten resmin içinde."));
            break;
    }
}

void FrameFit::FitAll() {
    int moved = 0;
    int tooLarge = 0;
    for (int entry = 0; entry < static_cast<int>(m_pictures.FaceRecords().size()); ++entry) {
        switch (Fit(entry)) {
            case Outcome::Moved:
                ++moved;
                break;
            case Outcome::TooLarge:
                ++tooLarge;
                break;
            case Outcome::Inside:
                break;
        }
    }
    m_pictures.Window().AppendLog(
        QStringLiteral("%1 çerçeve resmin içine kaydırıldı; %2 çerçeve resimden büyük, "
                       "yerinde bırakıldı.")
            .arg(moved)
            .arg(tooLarge));
    if (moved > 0) ShowChanges();
}

// The selected row's frame stands where its face now puts it.
void FrameFit::ShowChanges() {
    m_pictures.RefreshSelection();
    m_pictures.Window().RepaintFaceList();
}

}  // namespace core
