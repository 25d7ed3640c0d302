#pragma once

#include <QImage>
#include <QWidget>

namespace ui {

// imgSource: draws its picture from the top-left corner, unscaled when it
// fits and shrunk with its aspect kept when it does not.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);
    void SetPicture(const QImage& picture);
    void ClearPicture();
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

}  // namespace ui
