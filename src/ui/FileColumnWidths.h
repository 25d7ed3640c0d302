#pragma once

#include <QObject>

class QFileDialog;

namespace ui {

// Opens the open dialog large enough at 1366 × 768 that every column reads
// whole: Qt sizes the size, type and date columns for English samples
// ("128.88 GB"), and the Turkish texts are wider. Widths the user has set
// wider stay.
class FileColumnWidths : public QObject {
    Q_OBJECT
public:
    static constexpr int kDialogWidth = 960;
    static constexpr int kDialogHeight = 580;

    explicit FileColumnWidths(QFileDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Widen();

    QFileDialog* m_dialog;
    bool m_done = false;
};

}  // namespace ui
