#include "CropFrame.h"

#include <QMouseEvent>
#include <QPainter>

#include "FrameAdjustment.h"
#include "Geometry.h"
#include "PictureView.h"

namespace ui {

CropFrame::CropFrame(core::PictureList& pictures, PictureView& view, QWidget* parent)
    : QWidget(parent), m_pictures(pictures), m_view(view) {
    setObjectName("PaintBox1");
    // Moves arrive without a button too, so a drag is followed whatever the
    // buttons say until it ends.
    setMouseTracking(true);
    m_bounds = QRect(8, 8, 109, 124);
    setGeometry(m_bounds);
    connect(&m_view, &PictureView::displayChanged, this, &CropFrame::Place);
}

void CropFrame::SetBounds(const QRect& bounds) {
    m_bounds = bounds;
    Place();
    show();
}

void CropFrame::Place() {
    setGeometry(m_view.OnScreen(m_bounds));
    update();
}

void CropFrame::paintEvent(QPaintEvent*) {
    if (m_pictures.Window().RowCount() == 0) return;
    QPainter painter(this);
    DrawPictureBeneath(painter);
    DrawOutline(painter);
}

void CropFrame::DrawPictureBeneath(QPainter& painter) {
    // The picture view sits at (1, 1) in the same panel; drawn as it draws
    // it, so both show the same picture at the same place and scale.
    m_view.DrawPicture(painter, QPoint(1 - x(), 1 - y()));
}

void CropFrame::DrawOutline(QPainter& painter) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(m_pictures.FrameDragging() ? kDraggedColour : kIdleColour), 1));
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

bool CropFrame::Counts(const QMouseEvent* event) const {
    return m_leftHeld || rect().contains(event->position().toPoint());
}

void CropFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_leftHeld = true;
    m_dragButton = event->button();
    m_pictures.SetFrameDragging(true);
    m_dragStart = event->position().toPoint();
    repaint();
}

void CropFrame::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pictures.FrameDragging()) return;
    // The button that started the drag was let go where its release did not
    // reach us (another window took it): the drag is over.
    if (!(event->buttons() & m_dragButton)) {
        EndDrag();
        return;
    }
    if (!m_pictures.SelectedRecord() || !Counts(event)) return;
    const QPoint moved =
        m_bounds.topLeft() + m_view.InPicture(event->position().toPoint() - m_dragStart);
    const QPoint limited = core::LimitDraggedFrame(moved, m_bounds.size(), m_view.SizeInPicture());
    m_bounds.moveTopLeft(limited);
    Place();
    core::MoveFrame(m_pictures, limited.x(), limited.y());
}

void CropFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_leftHeld = false;
    // Releasing the button that started the drag ends it wherever the pointer
    // is; a drag left running would recut the next row from this frame.
    if (event->button() != m_dragButton && !Counts(event)) return;
    EndDrag();
}

void CropFrame::EndDrag() {
    m_dragButton = Qt::NoButton;
    m_leftHeld = false;
    m_pictures.SetFrameDragging(false);
    repaint();
}

}  // namespace ui
