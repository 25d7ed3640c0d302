#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace ui {

// The summary of the last batch, laid over the log until the user closes it,
// the list changes or a save writes its report to the log: seen without
// hunting through the log, and nothing to dismiss before working on.
class BatchNote : public QFrame {
    Q_OBJECT
public:
    explicit BatchNote(QWidget* parent);

    void ShowText(const QString& text);
    QString Text() const;

private:
    QLabel* m_text;
    QToolButton* m_close;
};

}  // namespace ui
