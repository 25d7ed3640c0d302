/*
 * Paints a grid cell from two sources: the picture and its frame state come from the face list by
 * row number, the name from the model's display role. paint draws from the back forward, first the
 * thumbnail, then the signs over it, then the name below. CellSize, paint and DrawName share the
 * same margins, so a change to one must be carried into the others.
 */
#include "OverviewDelegate.h"

#include <QPainter>

#include "FaceList.h"
#include "Geometry.h"
#include "ThumbnailDelegate.h"

namespace ui {

OverviewDelegate::OverviewDelegate(const FaceList& list, QObject* parent)
    : QStyledItemDelegate(parent), m_list(list) {}

// The height adds 4 above the thumbnail, 32 for text, 4 more and 2, so 42 in all. The text starts
// 2 below the thumbnail, which leaves 4 free under it.
QSize OverviewDelegate::CellSize() {
    return {core::kThumbnailWidth + 2 * kMargin,
            core::kThumbnailHeight + kMargin / 2 + kTextHeight + kMargin / 2 + 2};
}

QSize OverviewDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return CellSize();
}

void OverviewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const QRect cell = option.rect;
    const QRect thumbnail(cell.left() + kMargin, cell.top() + kMargin / 2, core::kThumbnailWidth,
                          core::kThumbnailHeight);
    // A row without a thumbnail gets a plain block of the same size, so the signs and the name
    // keep their places.
    if (const QImage* image = m_list.Thumbnail(index.row()))
        painter->drawImage(thumbnail.topLeft(), *image);
    else
        painter->fillRect(thumbnail, option.palette.color(QPalette::Mid));
    if (m_list.FrameLeavesPicture(index.row()))
        ThumbnailDelegate::DrawOutsideSign(*painter, thumbnail);
    if (option.state & QStyle::State_Selected)
        ThumbnailDelegate::DrawSelectionMark(*painter, thumbnail, option);
    DrawName(*painter, cell, option, index.data(Qt::DisplayRole).toString());
}

void OverviewDelegate::DrawName(QPainter& painter, const QRect& cell,
                                const QStyleOptionViewItem& option, const QString& name) const {
    const QRect lines(cell.left() + 2, cell.top() + kMargin / 2 + core::kThumbnailHeight + 2,
                      cell.width() - 4, kTextHeight);
    const bool chosen = option.state & QStyle::State_Selected;
    painter.save();
    // The Active colour group is named outright, so a chosen cell looks the same when the window
    // loses focus.
    if (chosen)
        painter.fillRect(lines, option.palette.color(QPalette::Active, QPalette::Highlight));
    painter.setPen(option.palette.color(QPalette::Active,
                                        chosen ? QPalette::HighlightedText : QPalette::Text));
    painter.setFont(option.font);
    const QStringList text = TwoLines(option.fontMetrics, name, lines.width());
    const int lineHeight = kTextHeight / 2;
    for (int i = 0; i < text.size(); ++i)
        painter.drawText(
            QRect(lines.left(), lines.top() + i * lineHeight, lines.width(), lineHeight),
            Qt::AlignCenter, text[i]);
    painter.restore();
}

QStringList OverviewDelegate::TwoLines(const QFontMetrics& metrics, const QString& name,
                                       int width) {
    // The first name, the surname and the number at the end all show for
    // ordinary names.
    QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString first;
    while (!words.isEmpty()) {
        const QString longer =
            first.isEmpty() ? words.first() : first + QLatin1Char(' ') + words.first();
        // The first word is taken even when it is too wide, so the loop always moves on; the
        // eliding below then shortens it.
        if (!first.isEmpty() && metrics.horizontalAdvance(longer) > width) break;
        first = longer;
        words.removeFirst();
    }
    // An empty name still gives one empty line, so the list is never empty.
    QStringList lines{metrics.elidedText(first, Qt::ElideMiddle, width)};
    // What does not fit on the second loses its middle, keeping the number.
    if (!words.isEmpty())
        lines << metrics.elidedText(words.join(QLatin1Char(' ')), Qt::ElideMiddle, width);
    return lines;
}

}  // namespace ui
