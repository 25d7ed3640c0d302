#include <gtest/gtest.h>

#include <QGuiApplication>

// Image plugins and fonts need a GUI application; the offscreen platform
// keeps it headless.
int main(int argc, char** argv) {
#ifndef _WIN32  // the Windows build carries only the windows platform plugin
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
