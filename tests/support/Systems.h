#pragma once

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Skips the running test, its reason in one line, where what it checks does
// not exist. The body must still compile on both systems; code that cannot
// goes under #ifdef _WIN32 as usual.
#ifdef _WIN32
#define SKIP_ON_WINDOWS(why) GTEST_SKIP() << why
#define SKIP_OFF_WINDOWS(why) static_cast<void>(0)
#else
#define SKIP_ON_WINDOWS(why) static_cast<void>(0)
#define SKIP_OFF_WINDOWS(why) GTEST_SKIP() << why
#endif

namespace fixtures {

// One of our programs built beside this test program ("vesika-probe" gives
// vesika-probe.exe on Windows).
QString ProgramBeside(const QString& name);

// This test program run again for the tests the filter names, with the given
// variables added to its environment: for what must be set before the
// application starts (QT_SCALE_FACTOR, say). Under Wine the child shares
// the display.
struct SuiteRun {
    int exitCode = -1;  // -1 when it did not start or end within the deadline
    QString output;     // stdout and stderr together
    bool Passed() const { return exitCode == 0 && !output.contains("[  FAILED  ]"); }
};
SuiteRun RunThisSuite(const QString& gtestFilter, const QProcessEnvironment& extra,
                      int deadlineMs = 120000);

#ifndef _WIN32
// From here on the process may map at most room bytes beyond what it maps
// now (its soft address-space limit); for children of death tests.
void LimitAddressSpace(unsigned long long room);
// The soft limit back at the hard one.
void LiftAddressSpaceLimit();
#endif

}  // namespace fixtures
