#pragma once

#include <QStyledItemDelegate>

namespace ui {

class FaceList;

// Draws one cell of the class overview: the thumbnail, the orange corner sign
// when its frame reaches past the picture, the mark of the chosen cell, and
// the pupil's file name under it, on two lines, shortened where it still does not fit.
class OverviewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kMargin = 8;
    static constexpr int kTextHeight = 32;  // two lines of the name

    OverviewDelegate(const FaceList& list, QObject* parent);

    // A name in at most two lines of width pixels: whole words on the first,
    // the rest on the second, the middle dropped only where that overflows.
    static QStringList TwoLines(const QFontMetrics& metrics, const QString& name, int width);

    // One cell: a thumbnail with its margins and two lines of text.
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
