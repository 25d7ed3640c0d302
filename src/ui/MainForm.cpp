#include "MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSessionManager>
#include <QToolBar>

#include "About.h"
#include "BatchNote.h"
#include "BatchRun.h"
#include "CropFrame.h"
#include "Dialogs.h"
#include "FaceList.h"
#include "FileCommands.h"
#include "FrameAdjustment.h"
#include "Intake.h"
#include "ListCommands.h"
#include "OwnThumbnails.h"
#include "PictureCommands.h"
#include "PictureView.h"
#include "RepeatedPictures.h"
#include "SaveCommand.h"
#include "UnsavedChanges.h"

namespace ui {
namespace {

constexpr int kToolPanelHeight = 33;
constexpr int kFaceListPanelWidth = 146;
constexpr int kFaceListWidth = 153;
constexpr int kPictureViewHeight = 476;
constexpr int kLogHeight = 99;
constexpr int kProgressWidth = 220;
// Names a batch's note lists of each kind; the log line has them all.
constexpr int kNoteNames = 10;
// Client area at start: a 705-pixel picture view beside the face list panel.
constexpr QSize kInitialClientSize(707 + kFaceListPanelWidth, kToolPanelHeight + 598);

QFrame* RaisedPanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    return panel;
}

QString HelpPage() {
    const QString dir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {dir + "/yardim.html", dir + "/../share/vesika/yardim.html"};
    for (const QString& path : candidates)
        if (QFileInfo::exists(path)) return QFileInfo(path).canonicalFilePath();
    return candidates.first();
}

}  // namespace

TMainForm::TMainForm(facelib::FaceLibrary& library, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      m_library(library),
      m_dialogs(dialogs),
      m_pictures(std::make_unique<core::PictureList>(library, *this)),
      m_unsaved(std::make_unique<core::UnsavedChanges>(*m_pictures)) {
    setObjectName("MainForm");
    setFont(ProgramFont());
    setWindowTitle(QStringLiteral("E-OKUL için öğrenci fotoğrafı düzenleyicisi"));
    setWindowIcon(QApplication::windowIcon());
    BuildActions();
    BuildPanels();
    BuildMenu();
    resize(kInitialClientSize + QSize(0, menuBar()->sizeHint().height()));
    // Qt does not route the session's end through closeEvent.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TMainForm::CommitData);
    FormCreate();
}

TMainForm::~TMainForm() {
    m_pictures->Clear();
}

void TMainForm::FormCreate() {
    if (m_library.Initialize(QString()) == facelib::kOk)
        AppendLog(QStringLiteral("Yüz Tanıma Kütüphanesi Yüklendi"));
    else
        ShowMessage(QStringLiteral("Hata"), QStringLiteral("Yüz Tanıma Kütüphanesi Yüklenemedi"));
    m_lbFaceList->SetRowHeight(144);
    m_pictures->SetDetectionThreshold(5);
    m_pictures->Clear();
}

QAction* TMainForm::Action(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

void TMainForm::BuildActions() {
    m_fileCommands = new FileCommands(this);
    m_faceCommands << m_fileCommands->FaceCommands();
    // The commands that put a photo right act on rows, like the face commands.
    m_pictureCommands = new PictureCommands(*m_pictures, this);
    for (QAction* action : m_pictureCommands->Actions()) {
        action->setEnabled(false);
        m_faceCommands << action;
    }
}

void TMainForm::BuildMenu() {
    QMenuBar* mnuMainMenu = menuBar();
    mnuMainMenu->setObjectName("mnuMainMenu");
    QMenu* file = mnuMainMenu->addMenu(QStringLiteral("Dosya"));
    file->setObjectName("File1");
    m_fileCommands->AddToMenu(file);
    QMenu* picture = mnuMainMenu->addMenu(QStringLiteral("Resim"));
    picture->setObjectName("Picture1");
    m_pictureCommands->AddToMenu(picture);
    QMenu* list = mnuMainMenu->addMenu(QStringLiteral("Liste"));
    list->setObjectName("List1");
    m_listCommands->AddToMenu(list);
}

void TMainForm::BuildToolBar(QWidget* panel) {
    auto* bar = new QToolBar(panel);
    bar->setObjectName("ToolBar1");
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(false);
    bar->setFloatable(false);
    m_fileCommands->AddFirstButtons(bar);
    m_pictureCommands->AddToToolBar(bar);
    m_listCommands->AddToToolBar(bar);
    m_fileCommands->AddLastButtons(bar);
}

void TMainForm::BuildPanels() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    central->installEventFilter(this);

    m_panel1 = RaisedPanel(central, "Panel1");
    m_pnlFaceList = RaisedPanel(central, "pnlFaceList");
    m_pnlSourceImage = RaisedPanel(central, "pnlSourceImage");

    m_lbFaceList = new FaceList(m_pnlFaceList);
    m_lbFaceList->ShowRowsOf(*m_pictures);
    connect(m_lbFaceList, &FaceList::userSelected, this, &TMainForm::lbFaceListClick);
    m_listCommands = new ListCommands(*m_pictures, *m_lbFaceList, this);
    for (QAction* action : m_listCommands->Actions()) {
        action->setEnabled(false);
        m_faceCommands << action;
    }
    BuildToolBar(m_panel1);

    m_imgSource = new PictureView(m_pnlSourceImage);
    m_imgSource->setObjectName("imgSource");
    m_paintBox1 = new CropFrame(*m_pictures, *m_imgSource, m_pnlSourceImage);
    m_paintBox1->raise();
    connect(m_pictureCommands, &PictureCommands::aboutToChangeFrames, m_paintBox1,
            &CropFrame::EndDrag);
    connect(m_listCommands, &ListCommands::aboutToChangeFrames, m_paintBox1, &CropFrame::EndDrag);

    m_logMemo = new QPlainTextEdit(m_pnlSourceImage);
    m_logMemo->setObjectName("LogMemo");
    m_logMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_logMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Over the toolbar's empty right end, and a child of the window itself, so
    // it takes no room from the buttons and stays bright while the panels are
    // disabled for the batch.
    m_batchProgress = new QProgressBar(this);
    m_batchProgress->setObjectName("BatchProgress");
    m_batchProgress->setFormat(QStringLiteral("%v / %m"));
    m_batchProgress->setAlignment(Qt::AlignCenter);
    m_batchProgress->hide();

    // Live batches: a block of its own.
    m_batchRun = new BatchRun(*m_lbFaceList, *m_paintBox1, this);
    m_batchRun->LockWhileRunning({Action("EnrollPictures1"), Action("ToolButton2"),
                                  Action("KkResimleriKaydet1"), Action("ToolButton1"),
                                  Action("ClearDatabase1"), Action("ToolButton3"),
                                  m_listCommands->RemoveRowAction()});
    m_batchNote = new BatchNote(m_pnlSourceImage);
    m_saveCommand = std::make_unique<SaveCommand>(*m_pictures, *m_unsaved, *m_batchNote);
    m_listCommands->ShareKeysWithOverview(findChildren<QAction*>());
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize) LayOutPanels();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::LayOutPanels() {
    const QSize client = centralWidget()->size();
    const int below = client.height() - kToolPanelHeight;
    m_panel1->setGeometry(0, 0, client.width(), kToolPanelHeight);
    m_panel1->findChild<QToolBar*>("ToolBar1")
        ->setGeometry(1, 1, client.width() - 2, kToolPanelHeight - 4);

    const int listPanelX = client.width() - kFaceListPanelWidth;
    m_pnlFaceList->setGeometry(listPanelX, kToolPanelHeight, kFaceListPanelWidth, below);
    // Docked right and wider than its panel: the panel clips its left edge.
    m_lbFaceList->setGeometry(kFaceListPanelWidth - 1 - kFaceListWidth, 1, kFaceListWidth,
                              below - 2);

    m_pnlSourceImage->setGeometry(0, kToolPanelHeight, listPanelX, below);
    const int innerWidth = std::max(0, listPanelX - 2);
    const int innerHeight = std::max(0, below - 2);
    // Always 476 high: pictures are scaled to the view, so a shorter window
    // must not make them smaller. The log then lies over the view's foot.
    m_imgSource->setGeometry(1, 1, innerWidth, kPictureViewHeight);
    m_logMemo->setGeometry(1, 1 + innerHeight - kLogHeight, innerWidth, kLogHeight);
    // Over the log, which says the same at more length.
    m_batchNote->setGeometry(m_logMemo->geometry());
    PlaceBatchProgress();
}

void TMainForm::PlaceBatchProgress() {
    auto* bar = m_panel1->findChild<QToolBar*>("ToolBar1");
    const QWidget* lastButton = bar->widgetForAction(Action("ToolButton8"));
    const QRect panel(m_panel1->mapTo(this, QPoint(0, 0)), m_panel1->size());
    // "İptal" at the right end, the progress just before it.
    QWidget* stop = m_batchRun->StopButton();
    const int stopWidth = std::max(64, stop->sizeHint().width());
    const int stopLeft = panel.right() - 8 - stopWidth;
    stop->setGeometry(stopLeft, panel.top() + 4, stopWidth, panel.height() - 8);
    const int right = stopLeft - 6;
    const int left = std::max(right - kProgressWidth,
                              lastButton->mapTo(this, QPoint(lastButton->width() + 8, 0)).x());
    m_batchProgress->setGeometry(left, panel.top() + 6, std::max(0, right - left),
                                 panel.height() - 12);
    m_batchProgress->raise();
    stop->raise();
}

// --- commands ---

void TMainForm::EnrollPictures1Click() {
    // Made before the dialog, so the workers load their models while it shows.
    if (!m_intakePipeline)
        m_intakePipeline = std::make_unique<core::IntakePipeline>(
            m_library, core::IntakePipeline::DefaultWorkers());
    const QStringList chosen = m_dialogs.ChoosePictures(this, m_previousFirstFile);
    if (chosen.isEmpty()) return;
    m_previousFirstFile = chosen.first();
    // Export writes next to the pictures last chosen.
    QDir::setCurrent(QFileInfo(chosen.first()).absolutePath());
    const QStringList withoutOwn = core::WithoutOwnThumbnails(chosen, *this);
    const QStringList paths = core::WithoutPicturesInList(withoutOwn, *m_pictures, *this);
    core::BatchSummary summary;
    summary.Skipped(static_cast<int>(chosen.size() - withoutOwn.size()),
                    static_cast<int>(withoutOwn.size() - paths.size()));
    m_batchNote->hide();
    m_batchRun->Begin();
    core::EnrollPictures(*m_pictures, paths, m_intakePipeline.get(), &summary);
    m_batchRun->End();
    // A single file's fate is already plain to see.
    if (chosen.size() > 1) {
        AppendLog(summary.LogLine());
        m_batchNote->ShowText(summary.Note(kNoteNames));
    }
    if (m_closeAfterBatch) {
        m_closeConfirmed = true;
        close();
    }
}

void TMainForm::KkResimleriKaydet1Click() {
    m_saveCommand->Run();
}

void TMainForm::ClearDatabase1Click() {
    if (m_unsaved->Any() && !m_dialogs.ConfirmClear(this)) return;
    m_batchNote->hide();
    m_pictures->Clear();
    DeleteAllRows();
    SetFaceCommandsEnabled(false);
    m_pictures->RefreshSelection();
}

void TMainForm::ToolButton9Click() {
    m_batchRun->UserTookRow();
    core::ShrinkFrame(*m_pictures);
}

void TMainForm::ToolButton11Click() {
    m_batchRun->UserTookRow();
    core::GrowFrame(*m_pictures);
}

void TMainForm::lbFaceListClick() {
    // A row chosen with the keys while the mouse still holds the frame shows
    // that row; it must not be recut from the other picture's frame.
    m_paintBox1->EndDrag();
    m_pictures->RefreshSelection();
}

void TMainForm::About1Click() {
    auto* box = new TfAbout(this);
    box->exec();
}

void TMainForm::ToolButton13Click() {
    const QString page = HelpPage();
    m_dialogs.OpenUrl(QUrl::fromLocalFile(page), [self = QPointer<TMainForm>(this), page] {
        if (self)
            self->m_dialogs.Message(
                self, QStringLiteral("Hata"),
                QStringLiteral("Web tarayıcısı başlatılamadı.\nYardım sayfası: ") +
                    QDir::toNativeSeparators(page));
    });
}

void TMainForm::Exit1Click() {
    close();
}

bool TMainForm::event(QEvent* event) {
    // A box or dialog opened while the frame is held takes the button's
    // release; the drag must not outlive it into the batch or the next row.
    if (event->type() == QEvent::WindowBlocked) m_paintBox1->EndDrag();
    return QMainWindow::event(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (m_closeConfirmed) {
        event->accept();
        return;
    }
    event->ignore();
    // Already answered "yes" during this batch: it closes at its end.
    if (m_closeAfterBatch || !m_dialogs.ConfirmExit(this)) return;
    if (!ConfirmedClose()) return;
    event->accept();
}

bool TMainForm::ConfirmedClose() {
    // A batch being taken in stops after the file in hand; the window closes
    // when it has.
    if (m_batchRun->Running()) {
        m_closeAfterBatch = true;
        m_batchRun->RequestStop();
        return false;
    }
    m_closeConfirmed = true;
    return true;
}

void TMainForm::CommitData(QSessionManager& manager) {
    // No questions allowed: the session ends as on "yes", and the close that
    // follows must not ask either, or the logoff waits for it.
    if (!manager.allowsInteraction()) {
        ConfirmedClose();
        return;
    }
    if (!SessionMayEnd()) manager.cancel();
    manager.release();
}

bool TMainForm::SessionMayEnd() {
    if (m_closeConfirmed || m_closeAfterBatch) return true;
    if (!m_dialogs.ConfirmExit(this)) return false;
    ConfirmedClose();
    return true;
}

// --- WindowPort ---

QSize TMainForm::PictureViewSize() const {
    return m_imgSource->size();
}

void TMainForm::ShowPicture(const QImage& picture) {
    m_imgSource->SetPicture(picture);
}

void TMainForm::ClearPicture() {
    m_imgSource->ClearPicture();
}

QRect TMainForm::FrameBounds() const {
    return m_paintBox1->Bounds();
}

void TMainForm::SetFrameBounds(const QRect& bounds) {
    m_paintBox1->SetBounds(bounds);
}

void TMainForm::HideFrame() {
    m_paintBox1->hide();
}

void TMainForm::ShowFrame() {
    m_paintBox1->show();
}

void TMainForm::AddRow(const QString& text) {
    m_lbFaceList->addItem(text);
}

void TMainForm::SelectRow(int row) {
    m_lbFaceList->SelectFromProgram(row);
}

int TMainForm::SelectedRow() const {
    return m_lbFaceList->currentRow();
}

void TMainForm::DeleteRow(int row) {
    m_lbFaceList->RemoveRowFromProgram(row);
}

void TMainForm::DeleteAllRows() {
    m_lbFaceList->ClearFromProgram();
}

int TMainForm::RowCount() const {
    return m_lbFaceList->count();
}

void TMainForm::RepaintFaceList() {
    m_lbFaceList->RepaintRows();
}

void TMainForm::AppendLog(const QString& line) {
    m_logMemo->appendPlainText(line);
}

void TMainForm::ShowMessage(const QString& caption, const QString& text) {
    m_dialogs.Message(this, caption, text);
}

void TMainForm::ProcessPendingEvents() {
    QCoreApplication::processEvents();
}

void TMainForm::SetWindowEnabled(bool) {
    // The window stays live through a batch: the rows already in may be
    // looked at and adjusted. BatchRun locks only what would change the list.
}

void TMainForm::ShowBatchProgress(int done, int total) {
    if (total <= 0) {
        m_batchProgress->hide();
        return;
    }
    m_batchProgress->setRange(0, total);
    m_batchProgress->setValue(done);
    m_batchProgress->show();
}

void TMainForm::SetFaceCommandsEnabled(bool enabled) {
    for (QAction* action : m_faceCommands) m_batchRun->SetEnabled(action, enabled);
}

bool TMainForm::UserHoldsSelection() const {
    return m_batchRun->UserHolds();
}

bool TMainForm::BatchStopRequested() const {
    return m_batchRun->StopRequested();
}

}  // namespace ui
