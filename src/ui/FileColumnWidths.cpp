#include "FileColumnWidths.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QTreeView>

namespace ui {
namespace {

// Room for the sort arrow and the cell's margins beside the text.
constexpr int kPadding = 28;

}  // namespace

FileColumnWidths::FileColumnWidths(QFileDialog* dialog) : QObject(dialog), m_dialog(dialog) {
    dialog->installEventFilter(this);
}

bool FileColumnWidths::eventFilter(QObject* watched, QEvent* event) {
    // Qt makes the dialog's widgets and restores their last state only as it
    // is first shown.
    if (watched == m_dialog && event->type() == QEvent::Show && !m_done) {
        m_done = true;
        Widen();
    }
    return QObject::eventFilter(watched, event);
}

void FileColumnWidths::Widen() {
    QSize size(kDialogWidth, kDialogHeight);
    if (const QScreen* screen = m_dialog->screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    m_dialog->resize(m_dialog->size().expandedTo(size));

    auto* tree = m_dialog->findChild<QTreeView*>("treeView");
    if (!tree) return;  // the system's own dialog, which sizes its columns itself
    const QLocale locale;
    const QDateTime late(QDate(2026, 12, 29), QTime(23, 59));
    const QString samples[] = {locale.formattedDataSize(999 * 1024 * 1024 + 900 * 1024),
                               QStringLiteral("JPEG görüntüsü"),
                               locale.toString(late, QLocale::ShortFormat)};
    const QFontMetrics metrics(tree->font());
    QHeaderView* header = tree->header();
    for (int column = 1; column <= 3; ++column) {
        const int wanted = metrics.horizontalAdvance(samples[column - 1]) + kPadding;
        if (header->sectionSize(column) < wanted) header->resizeSection(column, wanted);
    }
    // The names take the room left, so no column hides past the right edge.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}

}  // namespace ui
