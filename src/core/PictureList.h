#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

#include "FaceLibrary.h"
#include "ViewPicture.h"
#include "WindowPort.h"

namespace core {

// One picture taken in. Entry i always belongs to face-list row i.
struct TFaceRecord {
    facelib::TFacePosition FacePosition;  // in ScaledImage pixels; all zero until a face is found
    QString SourcePath;                   // as the open dialog returned it
    // 0 while the row's pixels are kept only in ScaledBitmap: of the rows
    // taken in, only the one last cut from holds them.
    facelib::ImageHandle ScaledImage = 0;
    std::optional<ViewPicture> ScaledBitmap;
    facelib::ImageHandle ScratchImage = 0;  // live only while a thumbnail is being made
    std::optional<QImage> Thumbnail;        // 105 x 120; none until a face is found
    int QuarterTurns = 0;  // clockwise turns the user added to the file's own orientation
};

// The ordered entries and the operations that keep the picture view, the crop
// frame and the thumbnails in step. Owns every entry's images.
class PictureList {
public:
    PictureList(facelib::FaceLibrary& library, WindowPort& window);
    ~PictureList();
    PictureList(const PictureList&) = delete;
    PictureList& operator=(const PictureList&) = delete;

    const std::vector<TFaceRecord>& FaceRecords() const { return m_records; }
    std::vector<TFaceRecord>& FaceRecords() { return m_records; }
    facelib::FaceLibrary& Library() { return m_library; }
    WindowPort& Window() { return m_window; }

    // True while the frame is dragged (and for a moment during shrink and
    // grow): RefreshSelection then re-crops instead of placing the frame.
    bool FrameDragging() const { return m_frameDragging; }
    void SetFrameDragging(bool dragging) { m_frameDragging = dragging; }

    int DetectionThreshold() const { return m_detectionThreshold; }
    void SetDetectionThreshold(int threshold) { m_detectionThreshold = threshold; }

    // Cuts the entry's thumbnail from rect (Left, Top, Width, Height in
    // ScaledImage pixels), replacing the old one. False when memory ran out:
    // the old thumbnail then stays.
    bool MakeThumbnail(int entry, const QRect& rect);
    // The entry's first thumbnail as a worker cut it from the same pixels.
    void TakeThumbnail(int entry, QImage thumbnail);
    // The entry's ScaledImage, made again from its ScaledBitmap if it was
    // let go; every other row taken in lets its own go. 0 when memory ran out.
    facelib::ImageHandle PixelsOf(int entry);
    void RefreshSelection();
    // Releases every entry; the caller empties the rows.
    void Clear();
    // Gives back one entry's images; the entry itself stays in the list.
    void Release(TFaceRecord& record);

    // The selected entry, or nullptr when no valid row is selected.
    TFaceRecord* SelectedRecord();

    // Grows with every thumbnail made: a frame placed, dragged, shrunk or
    // grown always cuts its thumbnail anew.
    quint64 Changes() const { return m_changes; }

private:
    facelib::FaceLibrary& m_library;
    WindowPort& m_window;
    std::vector<TFaceRecord> m_records;
    bool m_frameDragging = false;
    int m_detectionThreshold = 5;
    quint64 m_changes = 0;
};

// A copy of image at the new size with its pixels anchored top-left; area the
// old image does not cover is white.
QImage ResizeKeepingTopLeft(const QImage& image, int width, int height);

}  // namespace core
