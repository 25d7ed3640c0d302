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
    QStringList kept;
    for (const QString& path : paths) {
        const QFileInfo file(path);
        const QString name = file.fileName();
        const QString source = name.mid(kPrefix.size());
        if (name.startsWith(kPrefix) && !source.isEmpty() &&
            QFileInfo(file.dir().filePath(source)).isFile()) {
            window.AppendLog(name + QStringLiteral(" atlandı: ") + source +
                             QStringLiteral(" için kaydedilmiş küçük resim."));
            continue;
        }
        kept << path;
    }
    return kept;
}

}  // namespace core
