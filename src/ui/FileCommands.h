#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QToolBar;

namespace ui {

class TMainForm;

// The window's own commands: open, save, clear, shrink, grow, about, help and
// close, as menu items and toolbar buttons, each with its hint and key. A
// toolbar button that repeats a menu item names the item's key in its hint;
// the key itself belongs to the item alone, as one key may start only one
// command.
class FileCommands : public QObject {
    Q_OBJECT
public:
    explicit FileCommands(TMainForm* window);

    // Disabled until the first face is taken in.
    const QList<QAction*>& FaceCommands() const { return m_faceCommands; }
    void AddToMenu(QMenu* menu) const;
    // The buttons before and after the picture and list commands.
    void AddFirstButtons(QToolBar* bar) const;
    void AddLastButtons(QToolBar* bar) const;

private:
    TMainForm* m_window;
    QList<QAction*> m_faceCommands;
};

}  // namespace ui
