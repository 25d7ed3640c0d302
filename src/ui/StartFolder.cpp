/*
 * Gathers the run's folders from Qt and the environment, then picks one of them. Choose works from
 * the Places it is given and the file system, so it can be run on made-up places. Paths go through
 * Folder before they are compared, so a missing folder counts as empty and a link as its target.
 */
#include "StartFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ui {
namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseSensitive;
#endif

// The folder as the file system has it (links resolved), or empty when it is none.
QString Folder(const QString& path) {
    if (path.isEmpty()) return {};
    const QFileInfo info(path);
    return info.isDir() ? info.canonicalFilePath() : QString();
}

bool IsAtOrBelow(const QString& path, const QString& folder) {
    if (folder.isEmpty()) return false;
    if (path.compare(folder, kNameCase) == 0) return true;
    // The added slash keeps /opt/app2 from counting as below /opt/app; a root such as C:/ already
    // ends in one.
    const QString prefix = folder.endsWith('/') ? folder : folder + '/';
    return path.startsWith(prefix, kNameCase);
}

}  // namespace

StartFolder::Places StartFolder::OfThisRun() {
    Places places;
    places.current = QDir::currentPath();
    places.program = QCoreApplication::applicationDirPath();
    places.home = QDir::homePath();
    places.pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    places.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#ifdef Q_OS_WIN
    // Elsewhere system stays empty, and IsAtOrBelow then answers false for it.
    places.system = QDir::fromNativeSeparators(qEnvironmentVariable("SystemRoot"));
#endif
    return places;
}

QString StartFolder::Choose(const Places& places) {
    const QString current = Folder(places.current);
    const QString home = Folder(places.home);
    // Only the home folder itself is refused; a folder below it passes.
    const bool theUsersOwn = !current.isEmpty() && !QDir(current).isRoot() &&
                             current.compare(home, kNameCase) != 0 &&
                             !IsAtOrBelow(current, Folder(places.program)) &&
                             !IsAtOrBelow(current, Folder(places.system));
    if (theUsersOwn) return current;
    for (const QString& candidate : {places.pictures, places.documents, places.home})
        if (const QString folder = Folder(candidate); !folder.isEmpty()) return folder;
    // Still empty when the current folder is gone too.
    return current;
}

}  // namespace ui
