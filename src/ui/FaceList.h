#pragma once

#include <QElapsedTimer>
#include <QListWidget>
#include <functional>

class QImage;

namespace ui {

// lbFaceList: one fixed-height row per picture showing only its thumbnail.
// The rows' texts (file names) stay invisible and serve the keyboard search.
class FaceList : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kSearchPauseMs = 500;

    explicit FaceList(QWidget* parent = nullptr);

    void SetRowHeight(int height);
    int RowHeight() const { return m_rowHeight; }
    // Where row i's thumbnail comes from.
    void SetThumbnailSource(std::function<const QImage*(int)> source);
    const QImage* Thumbnail(int row) const;
    // Changes made by the program, never counted as the user's selection.
    void SelectFromProgram(int row);
    void RemoveRowFromProgram(int row);
    void ClearFromProgram();

signals:
    // The user changed the selected row, with the mouse or the keyboard.
    void userSelected(int row);

protected:
    void keyboardSearch(const QString& text) override;

private:
    std::function<const QImage*(int)> m_thumbnails;
    int m_rowHeight = 144;
    bool m_programSelecting = false;
    QString m_prefix;
    QElapsedTimer m_sinceLastKey;
};

}  // namespace ui
