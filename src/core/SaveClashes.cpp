#include "SaveClashes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <utility>
#include <vector>

#include "FileIdentity.h"
#include "OwnThumbnails.h"

namespace core {
namespace {

// Looser than any file system's own comparison: names that differ here are
// never one file, so only names equal here are put to the folder. Covers
// letter case (Turkish dotted and dotless i alike), composed and decomposed
// letters, and the trailing dots and spaces Windows and FAT drop.
QString LooseKey(const QString& name) {
    QString key = name.normalized(QString::NormalizationForm_D).toCaseFolded();
    key.remove(QChar(0x0307));  // the dot of İ, apart once decomposed
    for (QChar& c : key)
        if (c == QChar(0x0131)) c = QLatin1Char('i');
    while (key.endsWith(QLatin1Char('.')) || key.endsWith(QLatin1Char(' '))) key.chop(1);
    return key;
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// "a", "a ve b", "a, b ve c".
QString Listed(const QStringList& items) {
    if (items.size() < 2) return items.value(0);
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" ve ") +
           items.last();
}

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

// Whether two folder paths name one folder.
bool SameFolder(const QString& first, const QString& second) {
    const QFileInfo a(first), b(second);
    if (a.absoluteFilePath() == b.absoluteFilePath()) return true;
    const QString canonical = a.canonicalFilePath();
    if (!canonical.isEmpty() && canonical == b.canonicalFilePath()) return true;
    const QString id = FileIdentity(first);
    return !id.isEmpty() && id == FileIdentity(second);
}

}  // namespace

bool SameFileInFolder(const QString& folder, const QString& first, const QString& second) {
    if (first == second) return true;
    const QDir dir(folder);
    // A probe under the first name, looked up by the second: the folder's
    // file system compares the two names exactly as it compares these, the
    // prefix being the same. Inode numbers alone would not do: FUSE drivers
    // of FAT and exFAT give one file another number for each spelling.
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

QStringList FindSaveClashes(const QStringList& sources, const QString& folder) {
    const QDir dir(folder);
    QStringList targets;
    for (const QString& source : sources) targets << ThumbnailName(source);

    // Rows by the file they land in, each group in row order.
    QHash<QString, int> looseGroup;
    std::vector<std::vector<int>> loose;
    for (int row = 0; row < targets.size(); ++row) {
        const QString key = LooseKey(targets[row]);
        auto found = looseGroup.constFind(key);
        if (found == looseGroup.constEnd()) {
            looseGroup.insert(key, static_cast<int>(loose.size()));
            loose.push_back({row});
        } else {
            loose[*found].push_back(row);
        }
    }
    std::vector<std::vector<int>> files;
    for (const std::vector<int>& group : loose) {
        const size_t first = files.size();
        for (int row : group) {
            auto same = std::find_if(files.begin() + first, files.end(), [&](const auto& file) {
                return SameFileInFolder(folder, targets[file.front()], targets[row]);
            });
            if (same == files.end())
                files.push_back({row});
            else
                same->push_back(row);
        }
    }

    // The sources in the folder itself, by their loose names: only those can
    // be under a target's name.
    const QString here = folder.isEmpty() ? QDir::currentPath() : folder;
    QHash<QString, bool> inFolder;
    QHash<QString, QList<int>> sourcesHere;
    for (int row = 0; row < sources.size(); ++row) {
        const QFileInfo source(sources[row]);
        const QString parent = source.absolutePath();
        auto known = inFolder.constFind(parent);
        if (known == inFolder.constEnd()) known = inFolder.insert(parent, SameFolder(parent, here));
        if (*known) sourcesHere[LooseKey(source.fileName())] << row;
    }

    std::vector<std::pair<int, QString>> clashes;
    for (const std::vector<int>& file : files) {
        const QString targetName = targets[file.front()];
        const QString target = dir.filePath(targetName);
        QStringList names;
        for (int row : file) names << Native(sources[row]);
        if (file.size() > 1)
            clashes.emplace_back(
                file.front(),
                Listed(names) + QStringLiteral(" aynı dosyaya kaydedilecekti: ") + Native(target));
        for (int row : sourcesHere.value(LooseKey(targetName))) {
            if (!SameFileInFolder(folder, targetName, QFileInfo(sources[row]).fileName())) continue;
            clashes.emplace_back(file.front(),
                                 Listed(names) + QStringLiteral(" küçük resmi, listedeki ") +
                                     Native(sources[row]) +
                                     QStringLiteral(" resminin üzerine yazılacaktı."));
            break;
        }
    }
    std::stable_sort(clashes.begin(), clashes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList lines;
    for (const auto& clash : clashes) lines << clash.second;
    return lines;
}

}  // namespace core
