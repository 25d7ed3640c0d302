#include "OwnThumbnails.h"

#include <QDir>
#include <QFileInfo>

#include "Geometry.h"

namespace core {
namespace {

const QString kPrefix = QStringLiteral("(r)");

}  // namespace

QString ThumbnailName(const QString& sourcePath) {
    return kPrefix + FileNameOfPath(sourcePath);
}

QStringList WithoutOwnThumbnails(const QStringList& paths, WindowPort& window) {
    QStringList kept, skipped;
    for (const QString& path : paths) {
        const QFileInfo file(path);
        const QString name = file.fileName();
        const QString source = name.mid(kPrefix.size());
        if (name.startsWith(kPrefix) && !source.isEmpty() &&
            QFileInfo(file.dir().filePath(source)).isFile()) {
            skipped << name;
            continue;
        }
        kept << path;
    }
    // One line for them all: a folder chosen whole after a save holds as many
    // as it has pictures.
    if (!skipped.isEmpty())
        window.AppendLog(
            QStringLiteral("%1 kaydedilmiş küçük resim atlandı: ").arg(skipped.size()) +
            skipped.join(QStringLiteral(", ")));
    return kept;
}

}  // namespace core
