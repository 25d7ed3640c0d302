/*
 * Holds one text item per picture and looks thumbnails and marks up by row number in the
 * PictureList given to ShowRowsOf, so items and entries must keep the same order. A change of the
 * current row raises userSelected unless m_programSelecting is set; the FromProgram methods set it
 * around their change, while the keyboard search leaves it clear and so counts as the user.
 */
#include "FaceList.h"

#include "Geometry.h"
#include "MarkedRows.h"
#include "ThumbnailDelegate.h"

namespace ui {
namespace {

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
        // Row -1 means that no row is current any more, which is no choice to report.
        if (!m_programSelecting && row >= 0) emit userSelected(row);
    });
}

void FaceList::SetRowHeight(int height) {
    m_rowHeight = height;
    doItemsLayout();
}

void FaceList::ShowRowsOf(const core::PictureList& pictures) {
    m_pictures = &pictures;
}

const core::TFaceRecord* FaceList::Record(int row) const {
    if (!m_pictures || row < 0 || row >= static_cast<int>(m_pictures->FaceRecords().size()))
        return nullptr;
    return &m_pictures->FaceRecords()[row];
}

const QImage* FaceList::Thumbnail(int row) const {
    const core::TFaceRecord* record = Record(row);
    // Points into the record itself, so it must not be kept across a change of the list.
    return record && record->Thumbnail ? &*record->Thumbnail : nullptr;
}

bool FaceList::FrameLeavesPicture(int row) const {
    const core::TFaceRecord* record = Record(row);
    return record && core::MarkedRows::IsMarked(*record);
}

void FaceList::SelectFromProgram(int row) {
    m_programSelecting = true;
    setCurrentRow(row);
    if (row < 0) clearSelection();
    m_programSelecting = false;
}

void FaceList::RemoveRowFromProgram(int row) {
    m_programSelecting = true;
    // takeItem hands the item over, so it is deleted here. Taking the current row out makes
    // another one current, hence the flag.
    delete takeItem(row);
    m_programSelecting = false;
}

void FaceList::ClearFromProgram() {
    m_programSelecting = true;
    clear();
    m_programSelecting = false;
}

void FaceList::RepaintRows() {
    viewport()->update();
    emit rowsRepainted();
}

void FaceList::keyboardSearch(const QString& text) {
    if (text.isEmpty()) return;
    // Keys less than 500 ms apart build one prefix: I, then M, searches for "IM". After a longer
    // pause M starts afresh.
    if (!m_sinceLastKey.isValid() || m_sinceLastKey.elapsed() >= kSearchPauseMs) m_prefix.clear();
    m_sinceLastKey.start();
    m_prefix += text;
    // Turkish folding first; names typed in English letters (IMG_0001.JPG)
    // are still found by the ordinary folding.
    for (auto fold : {TurkishFold, PlainFold}) {
        const QString prefix = fold(m_prefix);
        for (int row = 0; row < count(); ++row) {
            if (!fold(item(row)->text()).startsWith(prefix)) continue;
            // setCurrentRow raises nothing for the row that is already current, so the signal is
            // sent by hand.
            if (row == currentRow())
                emit userSelected(row);
            else
                setCurrentRow(row);  // raises userSelected like a click
            return;
        }
    }
}

}  // namespace ui
