/*
 * Takes the selected picture out of the records and the window's table together, so that one index
 * keeps naming the same picture in both.
 */
#include "RowRemoval.h"

#include <QDir>
#include <QFileInfo>

namespace core {

RowRemoval::RowRemoval(PictureList& pictures) : m_pictures(pictures) {}

bool RowRemoval::RemoveSelected() {
    WindowPort& window = m_pictures.Window();
    auto& records = m_pictures.FaceRecords();
    const int row = window.SelectedRow();
    if (row < 0 || row >= static_cast<int>(records.size()) || row >= window.RowCount())
        return false;
    // Copied before the record is released and erased, as the log line still needs it.
    const QString name = QFileInfo(records[row].SourcePath).fileName();
    m_pictures.Release(records[row]);
    records.erase(records.begin() + row);
    window.DeleteRow(row);
    window.AppendLog(
        QStringLiteral("%1 listeden çıkarıldı; diskteki dosyasına dokunulmadı.").arg(name));
    const int left = window.RowCount();
    if (left == 0) window.SetFaceCommandsEnabled(false);
    // With rows 0 to 3, removing 1 selects 1 again, removing 3 selects 2.
    window.SelectRow(left == 0 ? -1 : std::min(row, left - 1));
    m_pictures.RefreshSelection();
    return true;
}

}  // namespace core
