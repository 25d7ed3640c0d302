/*
 * Encodes a picture once and decodes it again on each request, unless HoldDecoded has kept the
 * pixels.
 */
#include "ViewPicture.h"

#include "JpegEncoder.h"

namespace core {
namespace {

constexpr JpegQuality kKept{95, true};

}  // namespace

ViewPicture::ViewPicture(const QImage& image) : m_jpeg(EncodeJpeg(image, kKept)) {
    // A failed encoding leaves the size empty, in step with isNull().
    if (!m_jpeg.isEmpty()) m_size = image.size();
}

QImage ViewPicture::Image() const {
    if (!m_decoded.isNull()) return m_decoded;
    if (isNull()) return {};
    QImage out(m_size, QImage::Format_RGB888);
    if (out.isNull() || !DecodeJpeg(m_jpeg, &out)) return {};
    return out;
}

void ViewPicture::HoldDecoded() {
    m_decoded = Image();
}

}  // namespace core
