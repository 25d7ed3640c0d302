#include "ThumbnailDelegate.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "FaceList.h"
#include "Geometry.h"

namespace ui {

ThumbnailDelegate::ThumbnailDelegate(FaceList* list) : QStyledItemDelegate(list), m_list(list) {}

void ThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QRect thumbnail(option.rect.topLeft() + kThumbnailAt,
                          QSize(core::kThumbnailWidth, core::kThumbnailHeight));
    if (const QImage* image = m_list->Thumbnail(index.row()))
        painter->drawImage(thumbnail.topLeft(), *image);
    if (m_list->FrameLeavesPicture(index.row())) DrawOutsideSign(*painter, thumbnail);
    if (option.state & QStyle::State_Selected) DrawSelectionMark(*painter, thumbnail, option);
    if (option.state & QStyle::State_HasFocus) DrawFocus(*painter, option);
}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(m_list->viewport()->width(), m_list->RowHeight());
}

bool ThumbnailDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Rows show no text: among 400 faces the name is found by pointing.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view,
                       option.rect);
    return true;
}

// A band in the highlight colour of an active window around the thumbnail,
// inside the row, so the row keeps its size and the mark shows whether or
// not the list has the focus.
void ThumbnailDelegate::DrawSelectionMark(QPainter& painter, const QRect& thumbnail,
                                          const QStyleOptionViewItem& option) {
    const QRect outer = thumbnail.adjusted(-kMarkWidth, -kMarkWidth, kMarkWidth, kMarkWidth);
    painter.save();
    painter.setClipRegion(QRegion(outer) - QRegion(thumbnail));
    painter.fillRect(outer, option.palette.color(QPalette::Active, QPalette::Highlight));
    painter.restore();
}

// A triangle in the thumbnail's top-right corner.
void ThumbnailDelegate::DrawOutsideSign(QPainter& painter, const QRect& thumbnail) {
    const QPoint corner = thumbnail.topRight() + QPoint(1, 0);
    const QPoint triangle[] = {corner - QPoint(kSignSize, 0), corner,
                               corner + QPoint(0, kSignSize)};
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kSignColour));
    painter.drawPolygon(triangle, 3);
    painter.restore();
}

// A dotted rectangle around the whole row, drawn whenever the list has the
// keyboard focus: styles draw theirs only after Tab.
void ThumbnailDelegate::DrawFocus(QPainter& painter, const QStyleOptionViewItem& option) const {
    QPen pen(option.palette.color(QPalette::Text), 1);
    pen.setCosmetic(true);
    pen.setDashPattern({1, 1});
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

}  // namespace ui
