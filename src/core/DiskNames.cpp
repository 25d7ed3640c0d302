#include "DiskNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "FileIdentity.h"

namespace core {
namespace {

// A name no pupil's photo has: a probe made under it and removed at once.
QString ProbePrefix() {
    return QStringLiteral(".vesika-sinama-%1-")
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// Longer names than this may not fit with the probe's prefix.
constexpr int kLongestProbedName = 200;

// Whether the folder holds anything under this name, a dangling link too.
bool Named(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

enum class Probe { Found, NotFound, NotMade };

// A probe made in one folder and looked up in the other.
Probe FoundThrough(const QString& madeIn, const QString& askedIn) {
    const QString name = ProbePrefix() + QStringLiteral("klasor");
    QFile probe(QDir(madeIn).filePath(name));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return Probe::NotMade;
    probe.close();
    const bool found = Named(QDir(askedIn).filePath(name));
    probe.remove();
    return found ? Probe::Found : Probe::NotFound;
}

}  // namespace

QString LooseKey(const QString& name) {
    // Letter case (Turkish dotted and dotless i alike), composed and
    // decomposed letters, and the trailing dots and spaces Windows and FAT drop.
    QString key = name.normalized(QString::NormalizationForm_D).toCaseFolded();
    key.remove(QChar(0x0307));  // the dot of İ, apart once decomposed
    for (QChar& c : key)
        if (c == QChar(0x0131)) c = QLatin1Char('i');
    while (key.endsWith(QLatin1Char('.')) || key.endsWith(QLatin1Char(' '))) key.chop(1);
    return key;
}

bool SameFileInFolder(const QString& folder, const QString& first, const QString& second) {
    if (first == second) return true;
    const QDir dir(folder);
    // A probe under the first name, looked up by the second: the folder's
    // file system compares the two names exactly as it compares these, the
    // prefix being the same.
    const QString prefix = ProbePrefix();
    QFile probe(dir.filePath(prefix + first));
    if (probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        probe.close();
        const bool same = Named(dir.filePath(prefix + second));
        probe.remove();
        return same;
    }
    // A folder that takes no new file: what is there already answers.
    const bool firstThere = Named(dir.filePath(first)), secondThere = Named(dir.filePath(second));
    if (firstThere && secondThere)
        return FileIdentity(dir.filePath(first)) == FileIdentity(dir.filePath(second));
    if (firstThere || secondThere) return false;
    // Neither name can be written there then, and each is refused with the
    // folder's own reason; only a name too long for the probe leaves the
    // question open, and then the two are taken as one.
    return first.size() > kLongestProbedName || second.size() > kLongestProbedName;
}

bool SameFolder(const QString& first, const QString& second) {
    const QFileInfo a(first), b(second);
    if (a.absoluteFilePath() == b.absoluteFilePath()) return true;
    const QString canonicalA = a.canonicalFilePath(), canonicalB = b.canonicalFilePath();
    if (!canonicalA.isEmpty() && canonicalA == canonicalB) return true;
    const QString id = FileIdentity(first);
    if (!id.isEmpty() && id == FileIdentity(second)) return true;
    if (canonicalA.isEmpty() || canonicalB.isEmpty() ||
        LooseKey(canonicalA) != LooseKey(canonicalB))
        return false;
    // Spelled two ways: the second is usually the folder saved into, which
    // takes files; a read-only one may still be asked through the first.
    Probe probe = FoundThrough(canonicalB, canonicalA);
    if (probe == Probe::NotMade) probe = FoundThrough(canonicalA, canonicalB);
    return probe == Probe::Found;
}

bool SameFileSpelledTwoWays(const QString& first, const QString& second) {
    const QFileInfo a(QFileInfo(first).canonicalFilePath()),
        b(QFileInfo(second).canonicalFilePath());
    if (a.filePath().isEmpty() || b.filePath().isEmpty() ||
        LooseKey(a.filePath()) != LooseKey(b.filePath()))
        return false;
    return SameFolder(a.path(), b.path()) && SameFileInFolder(a.path(), a.fileName(), b.fileName());
}

}  // namespace core
