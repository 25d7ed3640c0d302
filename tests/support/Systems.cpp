#include "Systems.h"

#include <QCoreApplication>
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
    if (!child.waitForFinished(deadlineMs)) {
        child.kill();
        child.waitForFinished();
    } else if (child.exitStatus() == QProcess::NormalExit) {
        run.exitCode = child.exitCode();
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    return run;
}

}  // namespace fixtures
