#pragma once

#include <QPoint>
#include <QWidget>

#include "PictureList.h"

namespace ui {

class PictureView;

// PaintBox1: the crop frame laid over the picture view. Shows the picture
// beneath it with a one-pixel outline and moves the face centre as it is
// dragged. Its bounds are picture pixels; it stands where the view shows
// them, so a picture the view shrinks keeps its frame. The drag state lives
// here.
class CropFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kIdleColour = qRgb(0, 255, 0);
    static constexpr QRgb kDraggedColour = qRgb(255, 255, 0);

    CropFrame(core::PictureList& pictures, PictureView& view, QWidget* parent);
    // Ends a drag still running, as a release would; moves count again only
    // after a new press.
    void EndDrag();
    // The crop rectangle in picture pixels. Setting it also shows the frame:
    // a frame placed on a face is one the user must see.
    QRect Bounds() const { return m_bounds; }
    void SetBounds(const QRect& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void DrawPictureBeneath(QPainter& painter);
    void DrawOutline(QPainter& painter);
    // The left button holds the mouse for the frame; moves with the others
    // only count while the pointer is over it.
    bool Counts(const QMouseEvent* event) const;
    // Stands over the bounds as the view shows them now.
    void Place();

    core::PictureList& m_pictures;
    PictureView& m_view;
    QRect m_bounds;
    QPoint m_dragStart;
    bool m_leftHeld = false;
    Qt::MouseButton m_dragButton = Qt::NoButton;
};

}  // namespace ui
