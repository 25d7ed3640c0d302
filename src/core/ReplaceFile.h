#pragma once

#include <QByteArray>
#include <QString>

// What saving needs from the operating system, one file per system.
namespace core {

// Replaces the file's content with bytes in one step: a failed save leaves
// neither a truncated file nor a lost previous one. Returns an empty string,
// or why it failed, in Turkish.
QString ReplaceFile(const QString& fileName, const QByteArray& bytes);

// The current folder, also when it has been removed meanwhile; empty if
// unknown.
QString CurrentFolder();

// The form in which two names of one folder name the same file: Windows
// ignores letter case (upper-casing as it does, so "ı" and "I" meet too);
// POSIX does not.
QString SameFileKey(const QString& fileName);

}  // namespace core
