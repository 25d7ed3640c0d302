#pragma once

#include <QHash>
#include <QList>
#include <QObject>

class QAction;
class QPushButton;
class QWidget;

namespace ui {

class CropFrame;
class FaceList;

// One open command's batch as the window lives it: the rows taken in stay
// usable, the commands that would change the list are locked until it ends,
// the list follows the newest row until the user takes one in hand, and the
// "İptal" button asks it to stop after the file in hand.
class BatchRun : public QObject {
    Q_OBJECT
public:
    BatchRun(FaceList& list, CropFrame& frame, QWidget* window);

    // Disabled from Begin to End, whatever they are asked meanwhile.
    void LockWhileRunning(const QList<QAction*>& actions);
    // Enables or disables a command; a locked one gets its state at End.
    void SetEnabled(QAction* action, bool enabled);

    void Begin();
    void End();
    bool Running() const { return m_running; }

    void RequestStop();
    bool StopRequested() const { return m_running && m_stopRequested; }
    // The user chose a row, scrolled the list, held the frame or resized it.
    void UserTookRow();
    bool UserHolds() const { return m_running && m_userHolds; }

    QPushButton* StopButton() const { return m_stopButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* m_stopButton;
    QList<QAction*> m_locked;
    QHash<QAction*, bool> m_wanted;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_userHolds = false;
};

}  // namespace ui
