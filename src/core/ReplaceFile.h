#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// What saving needs from the operating system, one file per system.
namespace core {

// Replaces the file's content with bytes in one step: a failed save leaves
// neither a truncated file nor a lost previous one. Where the file must be
// written in place, it is refused if it has other names or is one of photos
// (their paths by FileIdentity). Returns an empty string, or why it failed,
// in Turkish.
QString ReplaceFile(const QString& fileName, const QByteArray& bytes,
                    const QHash<QString, QString>& photos = {});

// The current folder, also when it has been removed meanwhile; empty if
// unknown.
QString CurrentFolder();

// Removes the temporary files that saves cut off (power loss, a killed
// program) left in folder: only files of our own temporary name and content,
// old enough that no running save can own them. Called once per save.
void RemoveStaleTemporaries(const QString& folder);

}  // namespace core
