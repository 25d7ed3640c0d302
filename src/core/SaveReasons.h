#pragma once

#include <QString>

// Why a thumbnail could not be written, as the teacher reads it: the same
// words on every system, each system mapping its own error codes to these.
namespace core {

enum class SaveCause {
    ReadOnlyFile,
    ReadOnlyDisk,
    DiskFull,
    NoPermission,
    FolderUnderTheName,
    NameTooLong,
    FolderGone,
    FileTooLarge,
    InUse,
    NameNotAllowed,
    DiskUnreachable,
    NotSupported,
    OtherNamesShareIt,  // a file with more than one name (a hard link)
    PhotoOfTheList,     // detail: the photo's path
    Other,              // detail: the system's own words
};

// A Turkish sentence without a final full stop; detail as noted above.
QString SaveReason(SaveCause cause, const QString& detail = {});

}  // namespace core
