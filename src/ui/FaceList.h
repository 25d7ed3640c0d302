#pragma once

#include <QElapsedTimer>
#include <QListWidget>

#include "PictureList.h"

namespace ui {

// lbFaceList: one fixed-height row per picture showing its thumbnail. The
// rows' texts (file names) are drawn nowhere; they are the rows' tooltips and
// serve the keyboard search.
class FaceList : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kSearchPauseMs = 500;

    explicit FaceList(QWidget* parent = nullptr);

    void SetRowHeight(int height);
    int RowHeight() const { return m_rowHeight; }
    // Row i shows entry i of these pictures.
    void ShowRowsOf(const core::PictureList& pictures);
    const QImage* Thumbnail(int row) const;
    // Whether row i's frame reaches past its picture, so its thumbnail has a
    // white band.
    bool FrameLeavesPicture(int row) const;
    // Changes made by the program, never counted as the user's selection.
    void SelectFromProgram(int row);
    void RemoveRowFromProgram(int row);
    void ClearFromProgram();
    // Thumbnails or marks changed: the rows are drawn again, here and in any
    // other view of them.
    void RepaintRows();

signals:
    // The user changed the selected row, with the mouse or the keyboard.
    void userSelected(int row);
    void rowsRepainted();

protected:
    void keyboardSearch(const QString& text) override;

private:
    const core::TFaceRecord* Record(int row) const;

    const core::PictureList* m_pictures = nullptr;
    int m_rowHeight = 144;
    bool m_programSelecting = false;
    QString m_prefix;
    QElapsedTimer m_sinceLastKey;
};

}  // namespace ui
