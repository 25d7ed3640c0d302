#pragma once

#include <QString>

// Whether two spellings name one file or folder, asked of the disk that holds
// them: a probe file made under one spelling and looked up under the other.
// Paths and inode numbers alone do not tell: FUSE drivers of FAT and exFAT
// give each spelling of a name its own inode number, and a resolved path
// keeps the spelling it was given.
namespace core {

// Looser than any file system's own comparison: names that differ here are
// never one file, so only names equal here need to be put to the disk.
QString LooseKey(const QString& name);

// Whether two names in folder name one file there.
bool SameFileInFolder(const QString& folder, const QString& first, const QString& second);

// Whether two folder paths name one folder: one path, one resolved path, one
// identity, or, for paths equal under LooseKey, one folder as its disk tells.
bool SameFolder(const QString& first, const QString& second);

// Whether two paths of existing files, already known to differ by identity
// and resolved path, are one file spelled two ways.
bool SameFileSpelledTwoWays(const QString& first, const QString& second);

}  // namespace core
