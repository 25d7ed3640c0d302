/*
 * Finds, before a save, the thumbnails that would land in one file or on top of a listed source.
 * Target names are first grouped by LooseKey, and SameFileInFolder then decides only within a
 * group, so names that can be one file must share a loose key. The same two steps match targets
 * against the sources lying in the folder. Each clash carries the first row of its file, which
 * sets the order of the lines returned.
 */
#include "SaveClashes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <utility>
#include <vector>

#include "DiskNames.h"
#include "OwnThumbnails.h"

namespace core {
namespace {

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// "a", "a ve b", "a, b ve c".
QString Listed(const QStringList& items) {
    // value(0) gives an empty string for an empty list, where indexing would be out of range.
    if (items.size() < 2) return items.value(0);
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" ve ") +
           items.last();
}

}  // namespace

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
            // The hash keeps an index into loose, not a pointer, because push_back may move the
            // groups. Keys K, L, K give the groups {0, 2} and {1}.
            looseGroup.insert(key, static_cast<int>(loose.size()));
            loose.push_back({row});
        } else {
            loose[*found].push_back(row);
        }
    }
    std::vector<std::vector<int>> files;
    for (const std::vector<int>& group : loose) {
        // Entries before this index come from other loose groups and need no comparison. It is an
        // index because push_back can invalidate iterators.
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
        // SameFolder is asked once for each distinct parent, however many sources share it.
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
            // A shared loose key only makes a source a candidate.
            if (!SameFileInFolder(folder, targetName, QFileInfo(sources[row]).fileName())) continue;
            clashes.emplace_back(file.front(),
                                 Listed(names) + QStringLiteral(" küçük resmi, listedeki ") +
                                     Native(sources[row]) +
                                     QStringLiteral(" resminin üzerine yazılacaktı."));
            // One line per target is enough, even when the same source is listed twice.
            break;
        }
    }
    // Splitting a loose group can put files out of row order: groups {0, 2} and {1} may give files
    // starting at 0, 2, 1. Being stable, the sort keeps a file's shared-name line before its
    // overwrite line.
    std::stable_sort(clashes.begin(), clashes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList lines;
    for (const auto& clash : clashes) lines << clash.second;
    return lines;
}

}  // namespace core
