/*
 * Holds the pictures taken in and cuts their thumbnails without leaving library pixels with every
 * finished row. Cutting goes through PixelsOf, which frees the other finished rows' handles and
 * rebuilds the wanted one from its bitmap when it is gone. RefreshSelection normally brings the
 * window in line with the selected row; during a drag it goes the other way and cuts the row's
 * thumbnail from the window's frame.
 */
#include "PictureList.h"

#include <QPainter>

#include "Geometry.h"
#include "PictureSteps.h"

namespace core {

PictureList::PictureList(facelib::FaceLibrary& library, WindowPort& window)
    : m_library(library), m_window(window) {}

PictureList::~PictureList() {
    // Handles are plain values that free nothing themselves, so the library must outlive the list.
    Clear();
}

// The pointer leads into the vector, so adding or removing entries can leave it dangling.
TFaceRecord* PictureList::SelectedRecord() {
    const int i = m_window.SelectedRow();
    if (i < 0 || i >= static_cast<int>(m_records.size())) return nullptr;
    return &m_records[i];
}

QImage ResizeKeepingTopLeft(const QImage& image, int width, int height) {
    QImage out(width, height, image.isNull() ? QImage::Format_RGB888 : image.format());
    if (out.isNull()) return out;
    out.fill(Qt::white);
    if (!image.isNull()) {
        QPainter painter(&out);
        // Copies pixels with their alpha; the default mode would blend translucent ones into the
        // white fill.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, image);
    }
    return out;
}

facelib::ImageHandle PictureList::PixelsOf(int entry) {
    TFaceRecord& record = m_records.at(entry);
    // A row still being taken in has no thumbnail yet; its intake owns its pixels.
    for (TFaceRecord& other : m_records) {
        if (&other == &record || other.ScaledImage == 0 || !other.Thumbnail) continue;
        m_library.FreeImage(other.ScaledImage);
        other.ScaledImage = 0;
    }
    if (record.ScaledImage != 0 || !record.ScaledBitmap) return record.ScaledImage;
    const QImage pixels = record.ScaledBitmap->Image();
    if (pixels.isNull()) return 0;
    facelib::ImageHandle image = 0;
    if (m_library.LoadImageFromBitmap(&image, pixels) != facelib::kOk) return 0;
    record.ScaledImage = image;
    return image;
}

bool PictureList::MakeThumbnail(int entry, const QRect& rect) {
    const facelib::ImageHandle source = PixelsOf(entry);
    if (source == 0) return false;
    TFaceRecord& record = m_records.at(entry);
    // Counted before the cut, so one that runs out of memory midway raises Changes() too, while an
    // entry without pixels does not.
    ++m_changes;
    std::optional<QImage> thumbnail = CutThumbnail(m_library, source, rect, &record.ScratchImage);
    if (!thumbnail) return false;
    record.Thumbnail = std::move(*thumbnail);
    return true;
}

void PictureList::TakeThumbnail(int entry, QImage thumbnail) {
    PixelsOf(entry);  // as a thumbnail cut here would, every other row lets its pixels go
    ++m_changes;
    m_records.at(entry).Thumbnail = std::move(thumbnail);
}

void PictureList::RefreshSelection() {
    const int i = m_window.SelectedRow();
    const bool valid = i >= 0 && i < static_cast<int>(m_records.size());
    if (m_frameDragging) {
        // Only the thumbnail follows the drag here; FacePosition keeps its value.
        if (valid) MakeThumbnail(i, m_window.FrameBounds());
        m_window.RepaintFaceList();
        return;
    }
    if (!valid) {
        m_window.ClearPicture();
        m_window.HideFrame();
        return;
    }
    const TFaceRecord& record = m_records[i];
    const QImage picture = record.ScaledBitmap ? record.ScaledBitmap->Image() : QImage();
    if (!picture.isNull())
        m_window.ShowPicture(picture);
    else
        m_window.ClearPicture();
    // Width 0 means no face yet: the frame is then neither placed nor hidden.
    if (record.FacePosition.FaceWidth == 0) return;
    m_window.SetFrameBounds(FrameOfFace(record.FacePosition));
}

// ScratchImage needs no release here, as CutThumbnail has zeroed it by the time it returns.
void PictureList::Release(TFaceRecord& record) {
    if (record.ScaledImage != 0) m_library.FreeImage(record.ScaledImage);
    record.ScaledImage = 0;
    record.ScaledBitmap.reset();
    record.Thumbnail.reset();
}

void PictureList::Clear() {
    for (TFaceRecord& record : m_records) Release(record);
    m_records.clear();
}

}  // namespace core
