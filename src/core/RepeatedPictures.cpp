#include "RepeatedPictures.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "DiskNames.h"
#include "FileIdentity.h"
#include "Geometry.h"

namespace core {
namespace {

// The ways one file is known: its identity on the disk and its path with links
// and ".." resolved. Either one shared means the same file. A path that is
// another's under LooseKey is put to its disk, where a FUSE driver numbers a
// file anew for each spelling of its folder or name.
class KnownFiles {
public:
    bool Contains(const QString& path) const {
        const QString id = FileIdentity(path);
        if (!id.isEmpty() && m_ids.contains(id)) return true;
        const QString spelled = Spelled(path);
        if (m_paths.contains(spelled)) return true;
        for (const QString& known : m_loose.value(LooseKey(spelled)))
            if (SameFileSpelledTwoWays(known, spelled)) return true;
        return false;
    }
    void Insert(const QString& path) {
        const QString id = FileIdentity(path);
        if (!id.isEmpty()) m_ids.insert(id);
        const QString spelled = Spelled(path);
        m_paths.insert(spelled);
        m_loose[LooseKey(spelled)] << spelled;
    }

private:
    static QString Spelled(const QString& path) {
        const QFileInfo info(path);
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    }
    QSet<QString> m_ids;
    QSet<QString> m_paths;
    QHash<QString, QStringList> m_loose;
};

}  // namespace

QStringList WithoutPicturesInList(const QStringList& paths, const PictureList& pictures,
                                  WindowPort& window) {
    KnownFiles inList;
    for (const TFaceRecord& record : pictures.FaceRecords()) inList.Insert(record.SourcePath);
    KnownFiles chosen;
    QStringList kept;
    for (const QString& path : paths) {
        const QString name = FileNameOfPath(path);
        if (inList.Contains(path)) {
            window.AppendLog(name + QStringLiteral(" atlandı: bu dosya zaten listede."));
            continue;
        }
        if (chosen.Contains(path)) {
            window.AppendLog(name + QStringLiteral(" atlandı: bu dosya bu seçimde iki kez var."));
            continue;
        }
        chosen.Insert(path);
        kept << path;
    }
    return kept;
}

}  // namespace core
