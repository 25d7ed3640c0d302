#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "FakeDialogs.h"
#include "Fixtures.h"
#include "MainForm.h"
#include "ScriptedFaceLibrary.h"

// The real main window, shown offscreen, with a scripted face library and
// dialogs; the current folder is put back after each test.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_previousDir = QDir::currentPath();
        m_form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_form));
    }
    void TearDown() override { QDir::setCurrent(m_previousDir); }

    // A quadrant picture written as JPEG under the test's folder.
    QString Picture(const QString& relative, int width = 705, int height = 476) {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(
            fixtures::WriteFile(path, fixtures::MakeJpeg(fixtures::Quadrants(width, height))));
        return path;
    }
    void Trigger(const char* action) { m_form.Action(action)->trigger(); }

    QTemporaryDir m_dir;
    QString m_previousDir;
    ScriptedFaceLibrary m_library;
    FakeDialogs m_dialogs;
    ui::TMainForm m_form{m_library, m_dialogs};
};
