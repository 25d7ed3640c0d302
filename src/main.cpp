#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <cstdio>
#include <cstring>

#include "Dialogs.h"
#include "MainForm.h"
#include "OpenCvFaceLibrary.h"

namespace {

// Whether a window can be shown at all. Without a desktop session Qt would
// only say it cannot connect and suggest reinstalling, so we say it plainly.
bool HasDisplay(int argc, char** argv) {
#if defined(Q_OS_LINUX)
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "-platform") || !std::strcmp(argv[i], "--platform")) return true;
    return false;
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    if (!HasDisplay(argc, argv)) {
        std::fputs(
            "vesika: ekran bulunamadı. Program bir masaüstü oturumunda çalışır "
            "(DISPLAY ya da WAYLAND_DISPLAY tanımlı değil).\n"
            "vesika: no display found. The program needs a desktop session "
            "(neither DISPLAY nor WAYLAND_DISPLAY is set).\n",
            stderr);
        return 1;
    }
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
