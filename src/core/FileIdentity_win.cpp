#include <windows.h>

#include <QDir>
#include <string>

#include "FileIdentity.h"

namespace core {

QString FileIdentity(const QString& path) {
    // Opened for no access at all, so a file another program holds open
    // still answers; a folder needs the backup flag to be opened.
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    HANDLE handle =
        ::CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    if (!known) return {};
    return QStringLiteral("%1:%2:%3")
        .arg(info.dwVolumeSerialNumber)
        .arg(info.nFileIndexHigh)
        .arg(info.nFileIndexLow);
}

}  // namespace core
