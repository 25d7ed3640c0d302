#pragma once

#include <QImage>
#include <QWidget>

class QPainter;

namespace ui {

// imgSource: draws its picture from the top-left corner, unscaled when it
// fits and shrunk with its aspect kept when it does not. The crop frame is
// laid over it at the same scale, so it asks here how picture pixels map to
// the screen.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);
    void SetPicture(const QImage& picture);
    void ClearPicture();
    const QImage& Picture() const { return m_picture; }

    // Draws the picture as this view shows it, its top-left corner at `at`.
    void DrawPicture(QPainter& painter, QPoint at) const;
    // A rectangle of picture pixels as it lies on the screen, and a distance
    // on the screen in picture pixels.
    QRect OnScreen(const QRect& picturePixels) const;
    QPoint InPicture(QPoint screenDistance) const;
    // The view's size counted in picture pixels.
    QSize SizeInPicture() const;

signals:
    // The picture or its scale changed.
    void displayChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Screen pixels per picture pixel, across and down; 1 when it fits.
    QPointF Scale() const;

    QImage m_picture;
};

}  // namespace ui
