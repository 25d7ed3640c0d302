#pragma once

#include <QString>
#include <cstdint>

// What reading pictures and models needs from the operating system, one file
// per system.
namespace facelib {

// A regular file open for reading through the system's own calls: under Wine,
// reading a photo through the C runtime took up to twice as long as the
// system's reads beneath it. Other programs may go on reading, writing and
// renaming the file.
class RegularFile {
public:
    RegularFile() = default;
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Anything but a regular file (a folder, a FIFO, a device named like a
    // photo) is refused at once, without waiting for a writer.
    bool Open(const QString& path);
    // The size when it was opened.
    qint64 Size() const { return m_size; }
    // Reads the next count bytes into data; fewer only where the file ends,
    // -1 when reading fails.
    qint64 Read(char* data, qint64 count);

private:
    std::intptr_t m_handle = -1;  // a file descriptor, or a Windows file handle
    qint64 m_size = 0;
};

// The folder of the running program, without needing a QCoreApplication
// (tests, tools).
QString ProgramFolder();

}  // namespace facelib
