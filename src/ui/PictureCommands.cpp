/*
 * Builds the photo commands as actions and passes each trigger on to one of three core helpers,
 * which all work on the same picture list. Add makes an action, connects it to its slot and
 * appends it to the list that the menu and the toolbar are later filled from. Every slot first
 * emits aboutToChangeFrames and then calls its helper.
 */
#include "PictureCommands.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace ui {

PictureCommands::PictureCommands(core::PictureList& pictures, QWidget* window)
    : QObject(window),
      m_window(window),
      m_markedRows(pictures),
      m_frameFit(pictures),
      m_pictureTurn(pictures) {
    // The order of these calls is the order on screen, and the menu and toolbar group the actions
    // by position. A new command must keep the pairs together, or the separators fall in the wrong
    // places.
    Add("PreviousMarkedRow", "marked-previous", QStringLiteral("Önceki Taşan Çerçeve"),
        QStringLiteral("Çerçevesi resmin dışına taşan önceki resmi seç (Shift+F3)"),
        QKeySequence(Qt::SHIFT | Qt::Key_F3), &PictureCommands::PreviousMarkedRow);
    Add("NextMarkedRow", "marked-next", QStringLiteral("Sonraki Taşan Çerçeve"),
        QStringLiteral("Çerçevesi resmin dışına taşan sonraki resmi seç (F3)"),
        QKeySequence(Qt::Key_F3), &PictureCommands::NextMarkedRow);
    Add("FitFrame", "frame-fit", QStringLiteral("Çerçeveyi Resme Sığdır"),
        QStringLiteral("Seçili resmin çerçevesini resmin içine kaydır; resimden büyükse sığacak "
                       "kadar küçült (Ctrl+I)"),
        QKeySequence(Qt::CTRL | Qt::Key_I), &PictureCommands::FitFrame);
    // The key comes from one constant for both the hint and the shortcut, so the two cannot
    // disagree.
    Add("FitAllFrames", "frame-fit-all", QString::fromUtf8(core::kFitAllFramesText),
        QStringLiteral("Resmin dışına taşan her çerçeveyi resmin içine kaydır; resimden büyük "
                       "olanı sığacak kadar küçült (%1)")
            .arg(QLatin1String(core::kFitAllFramesKey)),
        QKeySequence(QLatin1String(core::kFitAllFramesKey)), &PictureCommands::FitAllFrames);
    Add("TurnLeft", "turn-left", QStringLiteral("Sola Döndür"),
        QStringLiteral("Seçili resmi 90° sola döndür ve yüzü yeniden ara (Ctrl+L)"),
        QKeySequence(Qt::CTRL | Qt::Key_L), &PictureCommands::TurnLeft);
    Add("TurnRight", "turn-right", QStringLiteral("Sağa Döndür"),
        QStringLiteral("Seçili resmi 90° sağa döndür ve yüzü yeniden ara (Ctrl+R)"),
        QKeySequence(Qt::CTRL | Qt::Key_R), &PictureCommands::TurnRight);
}

QAction* PictureCommands::Add(const char* name, const char* icon, const QString& text,
                              const QString& hint, const QKeySequence& shortcut,
                              void (PictureCommands::*slot)()) {
    auto* action = new QAction(m_window);
    action->setObjectName(name);
    action->setText(text);
    action->setToolTip(hint);
    action->setShortcut(shortcut);
    action->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
    // The menu lists texts only, as the Dosya menu does.
    action->setIconVisibleInMenu(false);
    // The slot is a member pointer, so a wrong signature fails at compile time.
    connect(action, &QAction::triggered, this, slot);
    m_actions << action;
    return action;
}

// Separators go in before positions 2 and 4, and none before the first action, so six actions give
// three groups.
void PictureCommands::AddToMenu(QMenu* menu) const {
    for (int i = 0; i < m_actions.size(); ++i) {
        // Pairs: the marked rows, the fit, the turns.
        if (i > 0 && i % 2 == 0) menu->addSeparator();
        menu->addAction(m_actions[i]);
    }
}

void PictureCommands::AddToToolBar(QToolBar* bar) const {
    for (int i = 0; i < m_actions.size(); ++i) {
        if (i % 2 == 0) {
            auto* gap = new QWidget(bar);
            // The first pair stands 15 pixels from whatever is before it, the later pairs 10 from
            // each other.
            gap->setFixedWidth(i == 0 ? 15 : 10);
            bar->addWidget(gap);
        }
        bar->addAction(m_actions[i]);
    }
}

void PictureCommands::NextMarkedRow() {
    // Slots connected directly have finished when emit returns, so the helper sees the frames as
    // they left them. The same order holds in every command below.
    emit aboutToChangeFrames();
    m_markedRows.SelectNext();
}

void PictureCommands::PreviousMarkedRow() {
    emit aboutToChangeFrames();
    m_markedRows.SelectPrevious();
}

void PictureCommands::FitFrame() {
    emit aboutToChangeFrames();
    m_frameFit.FitSelected();
}

void PictureCommands::FitAllFrames() {
    emit aboutToChangeFrames();
    m_frameFit.FitAll();
}

void PictureCommands::TurnLeft() {
    emit aboutToChangeFrames();
    // The sign gives the direction: -1 is a quarter turn left, +1 a quarter turn right.
    m_pictureTurn.TurnSelected(-1);
}

void PictureCommands::TurnRight() {
    emit aboutToChangeFrames();
    m_pictureTurn.TurnSelected(+1);
}

}  // namespace ui
