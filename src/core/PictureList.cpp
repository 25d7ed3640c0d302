#include "PictureList.h"

#include <QPainter>

#include "Geometry.h"

namespace core {

PictureList::PictureList(facelib::FaceLibrary& library, WindowPort& window)
    : m_library(library), m_window(window) {}

PictureList::~PictureList() {
    Clear();
}

TFaceRecord* PictureList::SelectedRecord() {
    const int i = m_window.SelectedRow();
    if (i < 0 || i >= static_cast<int>(m_records.size())) return nullptr;
    return &m_records[i];
}

QImage ResizeKeepingTopLeft(const QImage& image, int width, int height) {
    QImage out(width, height, image.isNull() ? QImage::Format_RGB888 : image.format());
    out.fill(Qt::white);
    if (!image.isNull()) {
        QPainter painter(&out);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, image);
    }
    return out;
}

void PictureList::MakeThumbnail(int entry, const QRect& rect) {
    TFaceRecord& record = m_records.at(entry);
    ++m_changes;
    facelib::ImageHandle crop = 0;
    m_library.CreateEmptyImage(&crop);
    m_library.CopyRect(record.ScaledImage, rect.left(), rect.top(), rect.left() + rect.width(),
                       rect.top() + rect.height(), crop);
    int cropWidth = 0;
    m_library.GetImageWidth(crop, &cropWidth);

    m_library.CreateEmptyImage(&record.ScratchImage);
    QImage face;
    // A zero-width crop has no ratio; the thumbnail then stays blank white.
    if (cropWidth > 0) {
        m_library.ResizeImage(crop, static_cast<double>(kThumbnailScaleWidth) / cropWidth,
                              record.ScratchImage);
        m_library.SaveImageToBitmap(record.ScratchImage, &face);
    }
    m_library.FreeImage(crop);
    m_library.FreeImage(record.ScratchImage);
    record.ScratchImage = 0;

    // The top-left 105 x 120 of the face image; rows it lacks come out white.
    record.Thumbnail = ResizeKeepingTopLeft(face, kThumbnailWidth, kThumbnailHeight);
}

void PictureList::RefreshSelection() {
    const int i = m_window.SelectedRow();
    const bool valid = i >= 0 && i < static_cast<int>(m_records.size());
    if (m_frameDragging) {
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
    if (record.ScaledBitmap)
        m_window.ShowPicture(*record.ScaledBitmap);
    else
        m_window.ClearPicture();
    if (record.FacePosition.FaceWidth == 0) return;
    m_window.SetFrameBounds(FrameOfFace(record.FacePosition));
}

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
