#pragma once

#include <QStyledItemDelegate>

namespace ui {

class FaceList;

// Draws one face-list row: the thumbnail at (16, 8), a wide mark around it
// on the selected row, a corner sign when the frame reaches past the picture
// (the thumbnail then has a white band), and the dotted focus rectangle. The
// row's file name shows only as its tooltip.
class ThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr QPoint kThumbnailAt{16, 8};
    static constexpr int kMarkWidth = 3;
    static constexpr int kSignSize = 16;
    static constexpr QRgb kSignColour = qRgb(255, 120, 0);

    explicit ThumbnailDelegate(FaceList* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Shared with the class overview, so the two mark a row alike.
    static void DrawSelectionMark(QPainter& painter, const QRect& thumbnail,
                                  const QStyleOptionViewItem& option);
    static void DrawOutsideSign(QPainter& painter, const QRect& thumbnail);

private:
    void DrawFocus(QPainter& painter, const QStyleOptionViewItem& option) const;

    FaceList* m_list;
};

}  // namespace ui
