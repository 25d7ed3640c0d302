#include "PictureView.h"

#include <QPainter>

#include "Geometry.h"

namespace ui {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {}

void PictureView::SetPicture(const QImage& picture) {
    m_picture = picture;
    update();
}

void PictureView::ClearPicture() {
    m_picture = QImage();
    update();
}

void PictureView::paintEvent(QPaintEvent*) {
    if (m_picture.isNull()) return;
    QPainter painter(this);
    const QSize shown = core::DisplaySize(m_picture.size(), size());
    if (shown == m_picture.size()) {
        painter.drawImage(0, 0, m_picture);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), shown), m_picture);
    }
}

}  // namespace ui
