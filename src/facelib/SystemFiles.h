#pragma once

#include <QFile>
#include <QString>

// What reading pictures and models needs from the operating system, one file
// per system.
namespace facelib {

// Opens a regular file for reading; anything else (a folder, a FIFO, a
// device named like a photo) is refused at once, without waiting for a writer.
bool OpenRegularFile(const QString& path, QFile* file);

// The folder of the running program, without needing a QCoreApplication
// (tests, tools).
QString ProgramFolder();

}  // namespace facelib
