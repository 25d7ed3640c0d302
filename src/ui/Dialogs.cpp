#include "Dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <memory>

#include "Desktop.h"

namespace ui {
namespace {

constexpr int kBrowserWaitMs = 2000;

}  // namespace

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
    if (!preselected.isEmpty()) dialog->selectFile(preselected);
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

bool QtDialogs::ConfirmExit(QWidget*) {
    // No parent, so the box is centred on the screen.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Onay"),
                    QStringLiteral("Programdan Çıkmak İstediğinizden Emin misiniz?"));
    QPushButton* yes = box.addButton(QStringLiteral("&Evet"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&Hayır"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

bool QtDialogs::OpenUrl(const QUrl& url) {
    if (const std::optional<bool> opened = OpenWithShell(url)) return *opened;
    // QDesktopServices reports success as soon as xdg-open has started, also
    // when it then finds no browser; only its exit status tells.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return QDesktopServices::openUrl(url);
    auto* process = new QProcess(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString()});
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    // Without a desktop, xdg-open runs the browser itself and returns only
    // when it closes: still running after a while means it started.
    if (!process->waitForFinished(kBrowserWaitMs)) return true;
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

}  // namespace ui
