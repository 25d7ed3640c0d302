/*
 * Brings frames inside their pictures by changing the face they are computed from. Both commands
 * go through Fit, which alters one record with its thumbnail and returns what it did. They log
 * that outcome, and refresh the window only when a face has changed.
 */
#include "FrameFit.h"

#include "Geometry.h"

namespace core {

FrameFit::FrameFit(PictureList& pictures) : m_pictures(pictures) {}

// The same fitting as in Fit but with no record touched; for a picture too small for any frame,
// the frame comes back where it was.
QRect FrameFit::FittedFrame(const facelib::TFacePosition& face, QSize picture) {
    return FrameOfFace(FaceFittedInside(face, picture));
}

// The entry must be a valid index, as it is not checked here. Inside and Unfit both mean that the
// record was left untouched.
FrameFit::Outcome FrameFit::Fit(int entry) {
    TFaceRecord& record = m_pictures.FaceRecords()[entry];
    // An entry still being taken in has no frame yet.
    if (!record.Thumbnail || !record.ScaledBitmap) return Outcome::Inside;
    const QSize picture = record.ScaledBitmap->size();
    if (!FrameLeavesPicture(record.FacePosition, picture)) return Outcome::Inside;
    const facelib::TFacePosition fitted = FaceFittedInside(record.FacePosition, picture);
    // Only a picture too small for any frame (a line of pixels) keeps it.
    if (FrameLeavesPicture(fitted, picture)) return Outcome::Unfit;
    // Compared before the record is overwritten; afterwards the widths would be equal and a shrunk
    // frame would be reported as moved.
    const bool shrunk = fitted.FaceWidth != record.FacePosition.FaceWidth;
    record.FacePosition = fitted;
    m_pictures.MakeThumbnail(entry, FrameOfFace(fitted));
    return shrunk ? Outcome::Shrunk : Outcome::Moved;
}

void FrameFit::FitSelected() {
    const TFaceRecord* record = m_pictures.SelectedRecord();
    if (!record) return;
    // The row number serves as the record's index, so rows and records must keep the same order.
    const int entry = m_pictures.Window().SelectedRow();
    const QString name = FileNameOfPath(record->SourcePath);
    switch (Fit(entry)) {
        case Outcome::Moved:
            m_pictures.Window().AppendLog(name +
                                          QStringLiteral(": Çerçeve resmin içine kaydırıldı."));
            ShowChanges();
            break;
        case Outcome::Shrunk:
            m_pictures.Window().AppendLog(
                name +
                QStringLiteral(": Çerçeve resimden büyüktü; resme sığacak kadar küçültüldü."));
            ShowChanges();
            break;
        // Nothing was changed, so there is nothing to redraw.
        case Outcome::Unfit:
            m_pictures.Window().AppendLog(
                name + QStringLiteral(": Resim hiçbir çerçevenin sığamayacağı kadar küçük."));
            break;
        case Outcome::Inside:
            m_pictures.Window().AppendLog(name + QStringLiteral(": Çerçeve zaten resmin içinde."));
            break;
    }
}

void FrameFit::FitAll() {
    int moved = 0;
    int shrunk = 0;
    int unfit = 0;
    // Entries still being taken in come back as Inside and so go uncounted, like frames that
    // needed no change.
    for (int entry = 0; entry < static_cast<int>(m_pictures.FaceRecords().size()); ++entry) {
        switch (Fit(entry)) {
            case Outcome::Moved:
                ++moved;
                break;
            case Outcome::Shrunk:
                ++shrunk;
                break;
            case Outcome::Unfit:
                ++unfit;
                break;
            case Outcome::Inside:
                break;
        }
    }
    QString line = QStringLiteral(
                       "%1 çerçeve resmin içine kaydırıldı; %2 çerçeve resme sığacak "
                       "kadar küçültüldü.")
                       .arg(moved)
                       .arg(shrunk);
    if (unfit > 0)
        line += QStringLiteral(" %1 resim hiçbir çerçevenin sığamayacağı kadar küçük.").arg(unfit);
    m_pictures.Window().AppendLog(line);
    // One refresh after the loop serves all rows. Unfit ones do not call for it, their faces being
    // as before.
    if (moved + shrunk > 0) ShowChanges();
}

// The selected row's frame stands where its face now puts it.
void FrameFit::ShowChanges() {
    m_pictures.RefreshSelection();
    m_pictures.Window().RepaintFaceList();
}

}  // namespace core
