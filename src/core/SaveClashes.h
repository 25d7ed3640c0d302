#pragma once

#include <QString>
#include <QStringList>

#include "DiskNames.h"

namespace core {

// What would make saving these sources' thumbnails into folder put one
// pupil's thumbnail under another's name, found before anything is written:
// rows whose "(r)" files are one file on the folder's own file system, and a
// "(r)" file that is itself one of the sources. One Turkish line per clash,
// naming its sources; empty when every row has a file of its own.
QStringList FindSaveClashes(const QStringList& sources, const QString& folder);

}  // namespace core
