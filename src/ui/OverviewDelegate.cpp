#include "OverviewDelegate.h"

#include <QPainter>

#include "FaceList.h"
#include "Geometry.h"
#include "ThumbnailDelegate.h"

namespace ui {

OverviewDelegate::OverviewDelegate(const FaceList& list, QObject* parent)
    : QStyledItemDelegate(parent), m_list(list) {}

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
    const QRect line(cell.left() + 2, cell.top() + kMargin / 2 + core::kThumbnailHeight + 2,
                     cell.width() - 4, kTextHeight);
    const bool chosen = option.state & QStyle::State_Selected;
    painter.save();
    if (chosen) painter.fillRect(line, option.palette.color(QPalette::Active, QPalette::Highlight));
    painter.setPen(option.palette.color(QPalette::Active,
                                        chosen ? QPalette::HighlightedText : QPalette::Text));
    painter.setFont(option.font);
    // The middle goes, so the first name and the number at the end both show.
    painter.drawText(line, Qt::AlignCenter,
                     option.fontMetrics.elidedText(name, Qt::ElideMiddle, line.width()));
    painter.restore();
}

}  // namespace ui
