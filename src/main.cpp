#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

#include "Dialogs.h"
#include "MainForm.h"
#include "OpenCvFaceLibrary.h"

int main(int argc, char** argv) {
    Q_INIT_RESOURCE(resources);
    QApplication app(argc, argv);
    QApplication::setApplicationName("vesika");
    QApplication::setWindowIcon(QIcon(":/icons/vesika.svg"));
    // Every text the user sees is Turkish, the toolkit's own dialogs included.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QTranslator qtTexts;
    // Qt's own folder, or beside the program where the Windows installer puts them.
    if (qtTexts.load(QLocale(), "qtbase", "_",
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        qtTexts.load(QLocale(), "qtbase", "_",
                     QApplication::applicationDirPath() + "/translations"))
        QApplication::installTranslator(&qtTexts);

    facelib::OpenCvFaceLibrary library;
    ui::QtDialogs dialogs;
    ui::TMainForm window(library, dialogs);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.frameGeometry().center() +
                    window.pos());
    window.show();
    return app.exec();
}
