#include "Dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <memory>

#include "Desktop.h"
#include "FileColumnWidths.h"
#include "StartFolder.h"
#include "TurkishFileColumns.h"

namespace ui {

QStringList PictureFilePatterns() {
    // Phones write IMG_0001.JPG; the filter must not depend on letter case.
    if (FileDialogIgnoresCase()) return {"*.jpg", "*.jpeg", "*.bmp"};
    return {"*.[jJ][pP][gG]", "*.[jJ][pP][eE][gG]", "*.[bB][mM][pP]"};
}

QFont ProgramFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    return font;
}

QFileDialog* MakePictureDialog(QWidget* parent, const QString& preselected) {
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName("OpenDialogMulti");
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(
        QStringLiteral("Resim Dosyaları (%1)").arg(PictureFilePatterns().join(' ')));
    dialog->setSizeGripEnabled(true);
    dialog->setProxyModel(new TurkishFileColumns(dialog));
    new FileColumnWidths(dialog);
    // Later dialogs open where the pictures last chosen are.
    if (preselected.isEmpty())
        dialog->setDirectory(StartFolder::Choose(StartFolder::OfThisRun()));
    else {
        // Windows's own dialog takes the folder from here, not from the file.
        dialog->setDirectory(QFileInfo(preselected).absolutePath());
        dialog->selectFile(preselected);
    }
    return dialog;
}

QStringList QtDialogs::ChoosePictures(QWidget* parent, const QString& preselected) {
    std::unique_ptr<QFileDialog> dialog(MakePictureDialog(parent, preselected));
    if (dialog->exec() != QDialog::Accepted) return {};
    return dialog->selectedFiles();
}

void QtDialogs::Message(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

namespace {

// "Onay" with Evet and Hayır; Esc and closing the box say Hayır.
bool AskOnay(const QString& question, bool yesByDefault) {
    // No parent, so the box is centred on the screen.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Onay"), question);
    QPushButton* yes = box.addButton(QStringLiteral("&Evet"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&Hayır"), QMessageBox::NoRole);
    box.setDefaultButton(yesByDefault ? yes : no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

}  // namespace

bool QtDialogs::ConfirmExit(QWidget*) {
    return AskOnay(QStringLiteral("Programdan Çıkmak İstediğinizden Emin misiniz?"), true);
}

bool QtDialogs::ConfirmClear(QWidget*) {
    // Enter must not throw away a class's adjusted frames.
    return AskOnay(
        QStringLiteral("Kaydedilmemiş küçük resimler var. Liste yine de temizlensin mi?"), false);
}

void QtDialogs::OpenUrl(const QUrl& url, std::function<void()> failed) {
    OpenInBrowser(url, std::move(failed));
}

void OpenInBrowser(const QUrl& url, std::function<void()> failed) {
    if (const std::optional<bool> opened = OpenWithShell(url)) {
        if (!*opened) failed();
        return;
    }
    // QDesktopServices reports success as soon as xdg-open has started, also
    // when it then finds no browser; only its exit status tells, and that can
    // take seconds, so it is watched while the window goes on.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(url)) failed();
        return;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    // A browser that xdg-open runs itself may write for hours: nothing is kept.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) failed();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         failed();
                         process->deleteLater();
                     });
    process->start(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString()});
}

}  // namespace ui
