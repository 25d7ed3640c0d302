#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "SystemFiles.h"

namespace facelib {

RegularFile::~RegularFile() {
    if (m_handle != -1) ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

bool RegularFile::Open(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    // Wide-character names, so Turkish letters never pass through the ANSI
    // code page.
    HANDLE handle = ::CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // A disk file only: not a pipe, console or device named like a photo, and
    // not a folder (which CreateFileW refuses without backup semantics anyway).
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(handle);
        return false;
    }
    if (m_handle != -1) ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    m_size = (static_cast<qint64>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

qint64 RegularFile::Read(char* data, qint64 count) {
    qint64 done = 0;
    while (done < count) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<qint64>(count - done, 1 << 30));
        if (!::ReadFile(reinterpret_cast<HANDLE>(m_handle), data + done, want, &n, nullptr))
            return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

QString ProgramFolder() {
    // Grows the buffer until the whole name fits: the program may sit deep.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        name.resize(name.size() * 2);
    }
    return QFileInfo(QString::fromStdWString(name)).absolutePath();
}

}  // namespace facelib
