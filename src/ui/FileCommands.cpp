/*
 * Builds the window's file, frame and help actions from one table and places them in the menu and
 * the toolbar. The constructor makes each action a child of the window under its object name; the
 * Add methods later fetch them by that name through TMainForm::Action, so the constructor must
 * have run first. Menu items and buttons for the same command are separate actions that share a
 * slot. Those that need a face are also collected in m_faceCommands, which the window merges into
 * its own list to switch them together.
 */
#include "FileCommands.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include "KeyHint.h"
#include "MainForm.h"

namespace ui {
namespace {

// An empty widget of fixed width makes the gap, so each place in the bar can have its own.
void AddGap(QToolBar* bar, const char* name, int width) {
    auto* spacer = new QWidget(bar);
    spacer->setObjectName(name);
    spacer->setFixedWidth(width);
    bar->addWidget(spacer);
}

}  // namespace

FileCommands::FileCommands(TMainForm* window) : QObject(window), m_window(window) {
    using Slot = void (TMainForm::*)();
    struct Command {
        const char* name;
        const char* icon;  // none: a menu item
        const char* text;
        const char* hint;
        Slot slot;
        bool faceCommand;
        QKeySequence key;
        // Set for a button whose menu item in this table already has the key.
        bool keyOfItsMenuItem = false;  // shown in the hint only
    };
    // Named because a menu item and a button both use them: one as its shortcut, the other in its
    // hint.
    const QKeySequence open(Qt::CTRL | Qt::Key_O), save(Qt::CTRL | Qt::Key_S),
        clear(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), quit(Qt::CTRL | Qt::Key_Q);
    const Command commands[] = {
        {"EnrollPictures1", nullptr, "Resim Dosyalarını Aç", "Resim dosyalarını aç",
         &TMainForm::EnrollPictures1Click, false, open},
        {"KkResimleriKaydet1", nullptr, "Küçük Resimleri Kaydet", "Küçük resimleri kaydet",
         &TMainForm::KkResimleriKaydet1Click, true, save},
        {"ClearDatabase1", nullptr, "Temizle", "Listeyi boşalt", &TMainForm::ClearDatabase1Click,
         true, clear},
        {"About1", nullptr, "Program Hakkında", "Program hakkında bilgi", &TMainForm::About1Click,
         false, QKeySequence(Qt::CTRL | Qt::Key_F1)},
        {"Exit1", nullptr, "Programdan Çıkış", "Programdan çık", &TMainForm::Exit1Click, false,
         quit},
        {"ToolButton2", "open", nullptr, "Resim dosyalarını aç", &TMainForm::EnrollPictures1Click,
         false, open, true},
        {"ToolButton1", "save", nullptr, "Küçük resimleri kaydet",
         &TMainForm::KkResimleriKaydet1Click, true, save, true},
        {"ToolButton3", "eraser", nullptr, "Temizle", &TMainForm::ClearDatabase1Click, true, clear,
         true},
        {"ToolButton9", "zoom-out", nullptr, "Çerçeveyi küçült", &TMainForm::ToolButton9Click, true,
         QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {"ToolButton11", "zoom-in", nullptr, "Çerçeveyi büyüt", &TMainForm::ToolButton11Click, true,
         QKeySequence(Qt::CTRL | Qt::Key_Plus)},
        {"ToolButton13", "help-book", nullptr, "Yardım sayfasını aç", &TMainForm::ToolButton13Click,
         false, QKeySequence(Qt::Key_F1)},
        {"ToolButton8", "exit", nullptr, "Programı Kapat", &TMainForm::Exit1Click, false, quit,
         true},
    };
    for (const Command& command : commands) {
        auto* action = new QAction(window);
        action->setObjectName(command.name);
        action->setToolTip(KeyHint::Of(QString::fromUtf8(command.hint), command.key));
        if (command.text) action->setText(QString::fromUtf8(command.text));
        // Two enabled actions with one key in the same window make it ambiguous, and Qt then
        // triggers neither. So Ctrl+O is set on EnrollPictures1, while ToolButton2 only shows it
        // in its hint.
        if (!command.keyOfItsMenuItem) action->setShortcut(command.key);
        if (command.icon)
            action->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(command.icon)));
        connect(action, &QAction::triggered, window, command.slot);
        if (command.faceCommand) {
            // The list starts empty, so these begin disabled. TMainForm::SetFaceCommandsEnabled
            // switches them afterwards, and clearing the list disables them again.
            action->setEnabled(false);
            m_faceCommands << action;
        }
    }
}

// The names must match the table's letter for letter, as the lookup gives null for an unknown one.
void FileCommands::AddToMenu(QMenu* menu) const {
    menu->addAction(m_window->Action("EnrollPictures1"));
    menu->addAction(m_window->Action("KkResimleriKaydet1"));
    menu->addAction(m_window->Action("ClearDatabase1"));
    menu->addSeparator();
    menu->addAction(m_window->Action("About1"));
    menu->addSeparator();
    menu->addAction(m_window->Action("Exit1"));
}

// The order on the bar comes from these calls, not from the table.
void FileCommands::AddFirstButtons(QToolBar* bar) const {
    AddGap(bar, "ToolButton4", 7);
    bar->addAction(m_window->Action("ToolButton2"));
    AddGap(bar, "ToolButton5", 5);
    bar->addAction(m_window->Action("ToolButton1"));
    AddGap(bar, "ToolButton6", 5);
    bar->addAction(m_window->Action("ToolButton3"));
    AddGap(bar, "ToolButton10", 5);
    bar->addAction(m_window->Action("ToolButton9"));
    AddGap(bar, "ToolButton12", 5);
    bar->addAction(m_window->Action("ToolButton11"));
}

// Runs after the picture and list commands have added their buttons; the 35-pixel gap sets help
// and exit apart from them.
void FileCommands::AddLastButtons(QToolBar* bar) const {
    AddGap(bar, "ToolButton7", 35);
    bar->addAction(m_window->Action("ToolButton13"));
    AddGap(bar, "ToolButton14", 5);
    bar->addAction(m_window->Action("ToolButton8"));
}

}  // namespace ui
