#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
#ifndef _WIN32  // the Windows build carries only the windows platform plugin
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    Q_INIT_RESOURCE(resources);
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(":/icons/vesika.svg"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
