#include <QApplication>
#include <QScreen>

#include "Dialogs.h"
#include "MainForm.h"
#include "OpenCvFaceLibrary.h"

int main(int argc, char** argv) {
    Q_INIT_RESOURCE(resources);
    QApplication app(argc, argv);
    QApplication::setApplicationName("vesika");
    QApplication::setWindowIcon(QIcon(":/icons/vesika.svg"));

    facelib::OpenCvFaceLibrary library;
    ui::QtDialogs dialogs;
    ui::TMainForm window(library, dialogs);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.frameGeometry().center() + window.pos());
    window.show();
    return app.exec();
}
