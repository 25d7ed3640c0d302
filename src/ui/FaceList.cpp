#include "FaceList.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

namespace ui {
namespace {

// Draws a row's thumbnail at (16, 8) and, on the focused row, the focus
// rectangle; no background, highlight or text.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    explicit ThumbnailDelegate(FaceList* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        DrawThumbnail(*painter, option.rect, index.row());
        if (option.state & QStyle::State_HasFocus) DrawFocus(*painter, option);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(m_list->viewport()->width(), m_list->RowHeight());
    }

private:
    void DrawThumbnail(QPainter& painter, const QRect& row, int index) const {
        if (const QImage* thumbnail = m_list->Thumbnail(index))
            painter.drawImage(row.topLeft() + QPoint(16, 8), *thumbnail);
    }
    void DrawFocus(QPainter& painter, const QStyleOptionViewItem& option) const {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(QPalette::Base);
        m_list->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, m_list);
    }

    FaceList* m_list;
};

}  // namespace

FaceList::FaceList(QWidget* parent) : QListWidget(parent) {
    setObjectName("lbFaceList");
    setItemDelegate(new ThumbnailDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_programSelecting && row >= 0) emit userSelected(row);
    });
}

void FaceList::SetRowHeight(int height) {
    m_rowHeight = height;
    doItemsLayout();
}

void FaceList::SetThumbnailSource(std::function<const QImage*(int)> source) {
    m_thumbnails = std::move(source);
}

const QImage* FaceList::Thumbnail(int row) const {
    return m_thumbnails ? m_thumbnails(row) : nullptr;
}

void FaceList::SelectFromProgram(int row) {
    m_programSelecting = true;
    setCurrentRow(row);
    if (row < 0) clearSelection();
    m_programSelecting = false;
}

void FaceList::RemoveRowFromProgram(int row) {
    m_programSelecting = true;
    delete takeItem(row);
    m_programSelecting = false;
}

void FaceList::ClearFromProgram() {
    m_programSelecting = true;
    clear();
    m_programSelecting = false;
}

void FaceList::keyboardSearch(const QString& text) {
    if (text.isEmpty()) return;
    if (!m_sinceLastKey.isValid() || m_sinceLastKey.elapsed() >= kSearchPauseMs) m_prefix.clear();
    m_sinceLastKey.start();
    m_prefix += text;
    for (int row = 0; row < count(); ++row) {
        if (item(row)->text().startsWith(m_prefix, Qt::CaseInsensitive)) {
            if (row == currentRow())
                emit userSelected(row);
            else
                setCurrentRow(row);  // raises userSelected like a click
            return;
        }
    }
}

}  // namespace ui
