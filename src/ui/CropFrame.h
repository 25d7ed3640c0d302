#pragma once

#include <QPoint>
#include <QWidget>

#include "PictureList.h"

namespace ui {

class PictureView;

// PaintBox1: the crop frame laid over the picture view. Shows the picture
// pixels beneath it with a one-pixel outline and moves the face centre as it
// is dragged. The drag state lives here.
class CropFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kIdleColour = qRgb(0, 255, 0);
    static constexpr QRgb kDraggedColour = qRgb(255, 255, 0);

    CropFrame(core::PictureList& pictures, PictureView& view, QWidget* parent);
    // Ends a drag still running, as a release would; moves count again only
    // after a new press.
    void EndDrag();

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

    core::PictureList& m_pictures;
    PictureView& m_view;
    QPoint m_dragStart;
    bool m_leftHeld = false;
    Qt::MouseButton m_dragButton = Qt::NoButton;
};

}  // namespace ui
