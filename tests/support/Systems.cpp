/*
 * Finds and runs programs beside the test executable, and moves this process's soft address-space
 * limit. A child run inherits the system environment, with the caller's variables laid over it.
 */
#include "Systems.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

namespace fixtures {

QString ProgramBeside(const QString& name) {
#ifdef _WIN32
    return QCoreApplication::applicationDirPath() + "/" + name + ".exe";
#else
    return QCoreApplication::applicationDirPath() + "/" + name;
#endif
}

SuiteRun RunThisSuite(const QString& gtestFilter, const QProcessEnvironment& extra,
                      int deadlineMs) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + gtestFilter});
    SuiteRun run;
    // Also false when the child never started. Either way exitCode keeps its -1, as it does after
    // a crash; output written before the kill is still collected.
    if (!child.waitForFinished(deadlineMs)) {
        child.kill();
        child.waitForFinished();
    } else if (child.exitStatus() == QProcess::NormalExit) {
        run.exitCode = child.exitCode();
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    return run;
}

#ifndef _WIN32
void LimitAddressSpace(unsigned long long room) {
    QFile statm("/proc/self/statm");
    statm.open(QIODevice::ReadOnly);
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // The first statm field counts mapped pages: 1000 pages of 4096 bytes with a room of 1048576
    // give a limit of 5144576 bytes.
    limit.rlim_cur =
        statm.readAll().split(' ').value(0).toULongLong() * sysconf(_SC_PAGESIZE) + room;
    setrlimit(RLIMIT_AS, &limit);
}

void LiftAddressSpaceLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_AS, &limit);
}
#endif

}  // namespace fixtures
