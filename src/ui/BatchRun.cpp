#include "BatchRun.h"

#include <QAction>
#include <QEvent>
#include <QPushButton>
#include <QScrollBar>

#include "CropFrame.h"
#include "FaceList.h"
#include "KeyHint.h"

namespace ui {

BatchRun::BatchRun(FaceList& list, CropFrame& frame, QWidget* window)
    : QObject(window), m_stopButton(new QPushButton(QStringLiteral("İptal"), window)) {
    m_stopButton->setObjectName("BatchStop");
    // Shown only while a batch runs, so its key is free the rest of the time.
    m_stopButton->setShortcut(QKeySequence(Qt::Key_Escape));
    m_stopButton->setToolTip(
        KeyHint::Of(QStringLiteral("Resim almayı bu resimden sonra durdur; alınmış resimler kalır"),
                    m_stopButton->shortcut()));
    m_stopButton->hide();
    connect(m_stopButton, &QPushButton::clicked, this, &BatchRun::RequestStop);
    connect(&list, &FaceList::userSelected, this, &BatchRun::UserTookRow);
    // Wheel, arrows, page clicks and the thumb: only the user moves it this way.
    connect(list.verticalScrollBar(), &QScrollBar::actionTriggered, this, &BatchRun::UserTookRow);
    frame.installEventFilter(this);
}

void BatchRun::LockWhileRunning(const QList<QAction*>& actions) {
    m_locked = actions;
}

void BatchRun::SetEnabled(QAction* action, bool enabled) {
    if (m_running && m_locked.contains(action))
        m_wanted[action] = enabled;
    else
        action->setEnabled(enabled);
}

void BatchRun::Begin() {
    m_running = true;
    m_stopRequested = false;
    m_userHolds = false;
    m_wanted.clear();
    for (QAction* action : m_locked) {
        m_wanted[action] = action->isEnabled();
        action->setEnabled(false);
    }
    m_stopButton->setEnabled(true);
    m_stopButton->show();
    m_stopButton->raise();
}

void BatchRun::End() {
    m_running = false;
    m_stopButton->hide();
    for (QAction* action : m_locked) action->setEnabled(m_wanted.value(action, false));
}

void BatchRun::RequestStop() {
    if (!m_running) return;
    m_stopRequested = true;
    // Pressed once is enough: the file in hand still finishes.
    m_stopButton->setEnabled(false);
}

void BatchRun::UserTookRow() {
    if (m_running) m_userHolds = true;
}

bool BatchRun::eventFilter(QObject* watched, QEvent* event) {
    // Holding the frame of the row being followed keeps that row.
    if (event->type() == QEvent::MouseButtonPress) UserTookRow();
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
