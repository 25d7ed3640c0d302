#pragma once

#include <QStyledItemDelegate>

namespace ui {

class FaceList;

// Draws one cell of the class overview: the thumbnail, the orange corner sign
// when its frame reaches past the picture, the mark of the chosen cell, and
// the pupil's file name under it, shortened to the cell's width.
class OverviewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kMargin = 8;
    static constexpr int kTextHeight = 16;

    OverviewDelegate(const FaceList& list, QObject* parent);

    // One cell: a thumbnail with its margins and a line of text.
    static QSize CellSize();

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void DrawName(QPainter& painter, const QRect& cell, const QStyleOptionViewItem& option,
                  const QString& name) const;

    const FaceList& m_list;
};

}  // namespace ui
