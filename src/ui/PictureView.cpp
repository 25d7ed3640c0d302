/*
 * Shows one picture and converts between its pixels and the screen's. Painting and conversion both
 * take the shown size from core::DisplaySize, so a frame placed through OnScreen matches the drawn
 * picture. No scale is stored; it is worked out anew from the picture and the widget size on each
 * call.
 */
#include "PictureView.h"

#include <QPainter>
#include <cmath>

#include "Geometry.h"

namespace ui {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {}

void PictureView::SetPicture(const QImage& picture) {
    m_picture = picture;
    update();
    // Sent after the picture is stored, so a receiver that asks for the scale gets the new one.
    emit displayChanged();
}

void PictureView::ClearPicture() {
    m_picture = QImage();
    update();
    emit displayChanged();
}

void PictureView::paintEvent(QPaintEvent*) {
    if (m_picture.isNull()) return;
    QPainter painter(this);
    DrawPicture(painter, QPoint(0, 0));
}

void PictureView::resizeEvent(QResizeEvent*) {
    emit displayChanged();
}

void PictureView::DrawPicture(QPainter& painter, QPoint at) const {
    if (m_picture.isNull()) return;
    const QSize shown = core::DisplaySize(m_picture.size(), size());
    if (shown == m_picture.size()) {
        painter.drawImage(at, m_picture);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(at, shown), m_picture);
    painter.restore();
}

QPointF PictureView::Scale() const {
    // Without a picture there is no width to divide by, so the scale is 1.
    if (m_picture.isNull()) return QPointF(1, 1);
    const QSize shown = core::DisplaySize(m_picture.size(), size());
    if (shown == m_picture.size()) return QPointF(1, 1);
    return QPointF(double(shown.width()) / m_picture.width(),
                   double(shown.height()) / m_picture.height());
}

QRect PictureView::OnScreen(const QRect& picturePixels) const {
    const QPointF s = Scale();
    const int left = qRound(picturePixels.left() * s.x());
    const int top = qRound(picturePixels.top() * s.y());
    // Edges are rounded, not the width, so neighbouring rectangles meet without a gap. At scale
    // 0.5, left 3 and width 3 give edges 2 and 3, and a rectangle starting at 6 also begins at 3.
    const int right = qRound((picturePixels.left() + picturePixels.width()) * s.x());
    const int bottom = qRound((picturePixels.top() + picturePixels.height()) * s.y());
    return QRect(left, top, right - left, bottom - top);
}

QPoint PictureView::InPicture(QPoint screenDistance) const {
    const QPointF s = Scale();
    return QPoint(qRound(screenDistance.x() / s.x()), qRound(screenDistance.y() / s.y()));
}

QSize PictureView::SizeInPicture() const {
    const QPointF s = Scale();
    // Rounded down, so a partly covered picture pixel is not counted: 301 at scale 0.4 is 752.5
    // and gives 752.
    return QSize(int(std::floor(width() / s.x())), int(std::floor(height() / s.y())));
}

}  // namespace ui
