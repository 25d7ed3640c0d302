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
    if (out.isNull()) return out;
    out.fill(Qt::white);
    if (!image.isNull()) {
        QPainter painter(&out);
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
    ++m_changes;
    // Every step's failure is memory: the handles and rectangle are ours.
    bool ok = true;
    auto check = [&](facelib::Status status) {
        if (status == facelib::kOutOfMemory) ok = false;
    };
    facelib::ImageHandle crop = 0;
    check(m_library.CreateEmptyImage(&crop));
    check(m_library.CopyRect(source, rect.left(), rect.top(), rect.left() + rect.width(),
                             rect.top() + rect.height(), crop));
    int cropWidth = 0;
    m_library.GetImageWidth(crop, &cropWidth);

    check(m_library.CreateEmptyImage(&record.ScratchImage));
    QImage face;
    // A zero-width crop has no ratio; the thumbnail then stays blank white.
    if (ok && cropWidth > 0) {
        check(m_library.ResizeImage(crop, static_cast<double>(kThumbnailScaleWidth) / cropWidth,
                                    record.ScratchImage));
        if (ok) check(m_library.SaveImageToBitmap(record.ScratchImage, &face));
    }
    if (crop != 0) m_library.FreeImage(crop);
    if (record.ScratchImage != 0) m_library.FreeImage(record.ScratchImage);
    record.ScratchImage = 0;
    if (!ok) return false;

    // The top-left 105 x 120 of the face image; rows it lacks come out white.
    QImage thumbnail = ResizeKeepingTopLeft(face, kThumbnailWidth, kThumbnailHeight);
    if (thumbnail.isNull()) return false;  // Qt's word for memory that ran out
    record.Thumbnail = std::move(thumbnail);
    return true;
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
    const QImage picture = record.ScaledBitmap ? record.ScaledBitmap->Image() : QImage();
    if (!picture.isNull())
        m_window.ShowPicture(picture);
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
