#pragma once

#include <QList>
#include <QObject>

#include "RowRemoval.h"

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace ui {

class ClassOverview;
class FaceList;

// The commands on the list as a whole: the class overview, and taking the
// chosen row out of the list. Both need rows; the window places them.
class ListCommands : public QObject {
    Q_OBJECT
public:
    // The actions are children of window, so it finds them by name.
    ListCommands(core::PictureList& pictures, FaceList& list, QWidget* window);

    const QList<QAction*>& Actions() const { return m_actions; }
    QAction* RemoveRowAction() const { return m_actions.last(); }
    ClassOverview* Overview() const { return m_overview; }
    void AddToMenu(QMenu* menu) const;
    void AddToToolBar(QToolBar* bar) const;
    // The window's keys work in the overview too, so a row seen there is
    // dropped or fitted without going back.
    void ShareKeysWithOverview(const QList<QAction*>& actions);

signals:
    void aboutToChangeFrames();

private:
    QAction* Add(const char* name, const char* icon, const QString& text, const QString& hint,
                 const QKeySequence& shortcut);
    void RemoveRow();

    QWidget* m_window;
    core::RowRemoval m_rowRemoval;
    ClassOverview* m_overview;
    QList<QAction*> m_actions;
};

}  // namespace ui
