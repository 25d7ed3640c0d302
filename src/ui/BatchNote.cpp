/*
 * A pale yellow note with selectable, wrapping text and a close button, built hidden and filled
 * anew by each ShowText. Closing only hides it, so Text still returns the last summary.
 */
#include "BatchNote.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "KeyHint.h"

namespace ui {

BatchNote::BatchNote(QWidget* parent)
    : QFrame(parent), m_text(new QLabel(this)), m_close(new QToolButton(this)) {
    setObjectName("BatchNote");
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(255, 248, 200));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    m_text->setObjectName("BatchNoteText");
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_close->setObjectName("BatchNoteClose");
    m_close->setText(QStringLiteral("&Kapat"));
    // Setting the text "&Kapat" has just given the button its mnemonic as shortcut; read any
    // earlier, the tooltip would get an empty one.
    m_close->setToolTip(KeyHint::Of(QStringLiteral("Özeti kapat; aynı bilgi günlükte de yazılı"),
                                    m_close->shortcut()));
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 4, 4);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_close, 0, Qt::AlignTop);
    // An explicit hide keeps the note from appearing along with its parent.
    hide();
}

void BatchNote::ShowText(const QString& text) {
    m_text->setText(text);
    show();
    raise();
}

QString BatchNote::Text() const {
    return m_text->text();
}

}  // namespace ui
