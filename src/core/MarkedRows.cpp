/*
 * Moves the face-list selection among the rows whose frame leaves its picture, wrapping at either
 * end. Both directions share one search, which starts from the row the window has selected; the
 * row it finds is selected there and the view refreshed from it.
 */
#include "MarkedRows.h"

#include "Geometry.h"

namespace core {

MarkedRows::MarkedRows(PictureList& pictures) : m_pictures(pictures) {}

bool MarkedRows::IsMarked(const TFaceRecord& record) {
    return record.Thumbnail && record.ScaledBitmap &&
           FrameLeavesPicture(record.FacePosition, record.ScaledBitmap->size());
}

int MarkedRows::Next() const {
    return Find(+1);
}

int MarkedRows::Previous() const {
    return Find(-1);
}

int MarkedRows::Find(int step) const {
    const auto& records = m_pictures.FaceRecords();
    const int count = static_cast<int>(records.size());
    if (count == 0) return -1;
    int selected = m_pictures.Window().SelectedRow();
    // With nothing selected, "next" starts at the top and "previous" at the foot.
    if (selected < 0 || selected >= count) selected = step > 0 ? count - 1 : 0;
    for (int k = 1; k <= count; ++k) {
        // With 5 rows, row 1 selected and step -1, k = 2 gives (-1 % 5 + 5) % 5 = 4. At k = count
        // the search is back at its start, so a lone marked row finds itself.
        const int row = ((selected + step * k) % count + count) % count;
        if (IsMarked(records[row])) return row;
    }
    return -1;
}

void MarkedRows::SelectNext() {
    Select(Next());
}

void MarkedRows::SelectPrevious() {
    Select(Previous());
}

void MarkedRows::Select(int row) {
    WindowPort& window = m_pictures.Window();
    if (row < 0) {
        window.AppendLog(QStringLiteral("Çerçevesi resmin dışına taşan resim yok."));
        return;
    }
    window.SelectRow(row);
    // Must follow SelectRow, as it reads the selected row back from the window.
    m_pictures.RefreshSelection();
}

}  // namespace core
