/*
 * Makes the overview and removal actions as children of the window and keeps them in m_actions in
 * the order made. That order matters: the toolbar takes the first and RemoveRowAction returns the
 * last, so a new action belongs between them.
 */
#include "ListCommands.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include "ClassOverview.h"
#include "KeyHint.h"

namespace ui {

ListCommands::ListCommands(core::PictureList& pictures, FaceList& list, QWidget* window)
    : QObject(window),
      m_window(window),
      m_rowRemoval(pictures),
      m_overview(new ClassOverview(list, window)) {
    QAction* overview = Add("ClassOverview1", "overview", QStringLiteral("Sınıfa Genel Bakış"),
                            QStringLiteral("Bütün sınıfı küçük resimlerle, adlarıyla gör"),
                            QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(overview, &QAction::triggered, m_overview, &ClassOverview::Toggle);
    QAction* remove =
        Add("RemoveRow1", nullptr, QStringLiteral("Listeden Çıkar"),
            QStringLiteral("Seçili resmi listeden çıkar; diskteki dosyaya dokunulmaz"),
            QKeySequence(Qt::Key_Delete));
    connect(remove, &QAction::triggered, this, &ListCommands::RemoveRow);
}

QAction* ListCommands::Add(const char* name, const char* icon, const QString& text,
                           const QString& hint, const QKeySequence& shortcut) {
    auto* action = new QAction(m_window);
    action->setObjectName(name);
    action->setText(text);
    action->setToolTip(KeyHint::Of(hint, shortcut));
    action->setShortcut(shortcut);
    if (icon) action->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
    // The icon is meant for the toolbar button; the menu entry made from the same action shows
    // text only.
    action->setIconVisibleInMenu(false);
    m_actions << action;
    return action;
}

void ListCommands::AddToMenu(QMenu* menu) const {
    menu->addActions(m_actions);
}

void ListCommands::AddToToolBar(QToolBar* bar) const {
    auto* gap = new QWidget(bar);
    gap->setFixedWidth(10);
    bar->addWidget(gap);
    bar->addAction(m_actions.first());
}

void ListCommands::ShareKeysWithOverview(const QList<QAction*>& actions) {
    // Actions whose key is only named in their hint, such as ToolButton2, have no shortcut and are
    // passed over. The window calls this once its other actions exist, since later ones would be
    // missed.
    for (QAction* action : actions)
        if (!action->shortcut().isEmpty()) m_overview->addAction(action);
}

void ListCommands::RemoveRow() {
    // Raised before the removal so that the crop frame ends a running drag while the row it
    // belongs to is still there.
    emit aboutToChangeFrames();
    m_rowRemoval.RemoveSelected();
}

}  // namespace ui
