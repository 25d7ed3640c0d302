#pragma once

#include <QDialog>

namespace ui {

// TfAbout: the about box. A fresh one each time; it deletes itself on close.
// Its places are those of a 13-pixel line; a font with taller lines or
// wider text moves and widens them so every text shows whole.
class TfAbout : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize kClientSize{557, 273};
    explicit TfAbout(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void LayOut();
};

}  // namespace ui
