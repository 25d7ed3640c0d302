#pragma once

#include <QMainWindow>
#include <memory>

#include "FaceLibrary.h"
#include "PictureList.h"
#include "WindowPort.h"

class QAction;
class QFrame;
class QPlainTextEdit;
class QProgressBar;
class QSessionManager;

namespace core {
class IntakePipeline;
class UnsavedChanges;
}  // namespace core

namespace ui {

class BatchNote;
class BatchRun;
class CropFrame;
class Dialogs;
class FileCommands;
class ListCommands;
class PictureCommands;
class SaveCommand;
class FaceList;
class PictureView;

// TMainForm: the program's window. It lays out the controls, wires the
// commands to the core and is the core's WindowPort.
class TMainForm : public QMainWindow, public core::WindowPort {
    Q_OBJECT
public:
    TMainForm(facelib::FaceLibrary& library, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TMainForm() override;

    core::PictureList& Pictures() { return *m_pictures; }
    PictureView* imgSource() const { return m_imgSource; }
    CropFrame* PaintBox1() const { return m_paintBox1; }
    FaceList* lbFaceList() const { return m_lbFaceList; }
    QPlainTextEdit* LogMemo() const { return m_logMemo; }
    QProgressBar* BatchProgress() const { return m_batchProgress; }
    BatchRun& Batch() const { return *m_batchRun; }
    BatchNote* Note() const { return m_batchNote; }
    QAction* Action(const QString& objectName) const;
    // Whether a logoff or shutdown may end the program, after asking the
    // close question; a "yes" also answers the close that follows.
    bool SessionMayEnd();

    // WindowPort
    QSize PictureViewSize() const override;
    void ShowPicture(const QImage& picture) override;
    void ClearPicture() override;
    QRect FrameBounds() const override;
    void SetFrameBounds(const QRect& bounds) override;
    void HideFrame() override;
    void ShowFrame() override;
    void AddRow(const QString& text) override;
    void SelectRow(int row) override;
    int SelectedRow() const override;
    void DeleteRow(int row) override;
    void DeleteAllRows() override;
    int RowCount() const override;
    void RepaintFaceList() override;
    void AppendLog(const QString& line) override;
    void ShowMessage(const QString& caption, const QString& text) override;
    void ProcessPendingEvents() override;
    void SetWindowEnabled(bool enabled) override;
    void ShowBatchProgress(int done, int total) override;
    void SetFaceCommandsEnabled(bool enabled) override;
    bool UserHoldsSelection() const override;
    bool BatchStopRequested() const override;

public slots:
    void EnrollPictures1Click();
    void KkResimleriKaydet1Click();
    void ClearDatabase1Click();
    void ToolButton9Click();
    void ToolButton11Click();
    void lbFaceListClick();
    void About1Click();
    void ToolButton13Click();
    void Exit1Click();
    // A logoff or shutdown: asks like any other close when it may.
    void CommitData(QSessionManager& manager);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BuildActions();
    void BuildMenu();
    void BuildToolBar(QWidget* panel);
    void BuildPanels();
    void LayOutPanels();
    void PlaceBatchProgress();
    // After a "yes" to the close question: whether the window may close now
    // (false while a batch runs; it closes at the batch's end).
    bool ConfirmedClose();

    facelib::FaceLibrary& m_library;
    Dialogs& m_dialogs;
    std::unique_ptr<core::PictureList> m_pictures;
    // Made at the first open command; its workers end with the window.
    std::unique_ptr<core::IntakePipeline> m_intakePipeline;
    std::unique_ptr<core::UnsavedChanges> m_unsaved;

    QFrame* m_panel1 = nullptr;
    QFrame* m_pnlSourceImage = nullptr;
    QFrame* m_pnlFaceList = nullptr;
    PictureView* m_imgSource = nullptr;
    CropFrame* m_paintBox1 = nullptr;
    QPlainTextEdit* m_logMemo = nullptr;
    FaceList* m_lbFaceList = nullptr;
    QProgressBar* m_batchProgress = nullptr;
    QList<QAction*> m_faceCommands;
    FileCommands* m_fileCommands = nullptr;
    // Turn, fit and go to the rows that need a look.
    PictureCommands* m_pictureCommands = nullptr;
    ListCommands* m_listCommands = nullptr;
    std::unique_ptr<SaveCommand> m_saveCommand;
    BatchRun* m_batchRun = nullptr;
    BatchNote* m_batchNote = nullptr;

    QString m_previousFirstFile;
    bool m_closeAfterBatch = false;
    bool m_closeConfirmed = false;
};

}  // namespace ui
