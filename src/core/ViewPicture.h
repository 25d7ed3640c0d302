#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace core {

// The picture a row shows, kept as a JPEG in memory rather than as pixels: a
// school's thousands of rows then cost a tenth of their pixels each, and a
// row chosen decodes its picture again in a few milliseconds. Quality 95
// without chroma subsampling, so a thumbnail cut from the decoded pixels
// differs from one cut from the originals by no more than a few levels.
class ViewPicture {
public:
    ViewPicture() = default;
    // Encodes image; the result is null when image is null or memory ran out.
    explicit ViewPicture(const QImage& image);

    bool isNull() const { return m_jpeg.isEmpty(); }
    QSize size() const { return m_size; }
    // The bytes it keeps; for tools.
    qsizetype Bytes() const { return m_jpeg.size(); }
    // The pixels again, as RGB888; null when memory ran out.
    QImage Image() const;

    // Decodes the pixels now, on this thread, and holds them for Image()
    // until DropDecoded: a worker's so the window need not.
    void HoldDecoded();
    void DropDecoded() { m_decoded = QImage(); }

private:
    QByteArray m_jpeg;
    QSize m_size;
    QImage m_decoded;
};

}  // namespace core
