#pragma once

#include <QWidget>

class QLabel;
class QListView;

namespace ui {

class FaceList;

// The whole class as a grid of thumbnails with the pupils' names, in a window
// of its own that opens maximised: some forty faces to a screen, moved
// through with the arrow keys and Page Up/Down. The grid's chosen cell is the
// main window's row both ways; Enter or a double click goes to that row in
// the main window, Esc just closes the grid.
class ClassOverview : public QWidget {
    Q_OBJECT
public:
    // Shows the rows of list; the window is on top of mainWindow.
    ClassOverview(FaceList& list, QWidget* mainWindow);

    QListView* Grid() const { return m_grid; }
    // Opens it, or brings it forward; closes it when it is the active window.
    void Toggle();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FollowListRow(int row);
    void ChooseRow(int row);
    void GoToMainWindow();
    void UpdateTitle();

    FaceList& m_list;
    QWidget* m_mainWindow;
    QListView* m_grid;
    QLabel* m_hint;
    bool m_following = false;
};

}  // namespace ui
