#pragma once

#include <QDialog>

namespace ui {

// TfAbout: the about box. A fresh one each time; it deletes itself on close.
class TfAbout : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize kClientSize{557, 273};
    explicit TfAbout(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
};

}  // namespace ui
