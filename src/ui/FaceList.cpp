#include "FaceList.h"

#include <QPainter>
#include <QStyle>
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
    // A dotted rectangle around the whole row, drawn whenever the list has
    // the keyboard focus: styles draw theirs only after Tab, and the user
    // must see whose photo is being cut after a click or an arrow key too.
    void DrawFocus(QPainter& painter, const QStyleOptionViewItem& option) const {
        QPen pen(option.palette.color(QPalette::Text), 1);
        pen.setCosmetic(true);
        pen.setDashPattern({1, 1});
        painter.save();
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter.restore();
    }

    FaceList* m_list;
};

// Case folding as a Turkish reader expects it: I and ı are one letter, İ and
// i another.
QString TurkishFold(const QString& text) {
    QString folded = text;
    folded.replace(QChar(u'I'), QChar(u'ı')).replace(QChar(u'İ'), QChar(u'i'));
    return folded.toLower();
}

QString PlainFold(const QString& text) {
    return text.toLower();
}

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
    // Turkish folding first; names typed in English letters (IMG_0001.JPG)
    // are still found by the ordinary folding.
    for (auto fold : {TurkishFold, PlainFold}) {
        const QString prefix = fold(m_prefix);
        for (int row = 0; row < count(); ++row) {
            if (!fold(item(row)->text()).startsWith(prefix)) continue;
            if (row == currentRow())
                emit userSelected(row);
            else
                setCurrentRow(row);  // raises userSelected like a click
            return;
        }
    }
}

}  // namespace ui
