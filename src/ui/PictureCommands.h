#pragma once

#include <QList>
#include <QObject>

#include "FrameFit.h"
#include "MarkedRows.h"
#include "PictureTurn.h"

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace ui {

// The commands that put a photo right: go to the next or previous row whose
// frame reaches past its picture, fit the selected frame or every frame into
// its picture, turn the selected photo left or right. Each is one action with
// its menu text, toolbar hint and shortcut; the window places them.
class PictureCommands : public QObject {
    Q_OBJECT
public:
    // The actions are children of window, so it finds them by name.
    PictureCommands(core::PictureList& pictures, QWidget* window);

    // All of them, in menu order; they need rows to act on.
    const QList<QAction*>& Actions() const { return m_actions; }
    void AddToMenu(QMenu* menu) const;
    void AddToToolBar(QToolBar* bar) const;

signals:
    // Before a command changes a frame: a drag still held must end first, or
    // the change would be cut from the frame's old place.
    void aboutToChangeFrames();

private:
    QAction* Add(const char* name, const char* icon, const QString& text, const QString& hint,
                 const QKeySequence& shortcut, void (PictureCommands::*slot)());
    void NextMarkedRow();
    void PreviousMarkedRow();
    void FitFrame();
    void FitAllFrames();
    void TurnLeft();
    void TurnRight();

    QWidget* m_window;
    core::MarkedRows m_markedRows;
    core::FrameFit m_frameFit;
    core::PictureTurn m_pictureTurn;
    QList<QAction*> m_actions;
};

}  // namespace ui
