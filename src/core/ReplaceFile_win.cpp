#include <windows.h>
// windows.h names its own ReplaceFile API a macro; ours keeps its name.
#undef ReplaceFile

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <string>

#include "ReplaceFile.h"
#include "SaveReasons.h"

namespace core {
namespace {

// Temporary files of a save are named so, beside the target: the prefix,
// six letters or digits and the suffix, as on POSIX; a name no user gives a
// file of their own. One left by a save that was cut off is removed by the next save
// into that folder.
const QString kTempPrefix = QStringLiteral(".vesika-kayit-");
const QString kTempSuffix = QStringLiteral(".tmp");
constexpr int kTempLetters = 6;
// A temporary file this old belongs to no save still running.
constexpr qint64 kStaleSeconds = 60;

// Reasons of our own where the system's error alone would mislead.
constexpr DWORD kReadOnlyTarget = 0x20000001;
constexpr DWORD kTargetInUse = 0x20000002;
constexpr DWORD kFolderUnderTheName = 0x20000003;
// ERROR_DISK_QUOTA_EXCEEDED, which mingw's headers lack.
constexpr DWORD kQuotaExceeded = 1295;

std::wstring Wide(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

QString SystemText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = n ? QString::fromWCharArray(text, static_cast<qsizetype>(n)).trimmed()
                        : QStringLiteral("Hata kodu %1").arg(error);
    if (text) ::LocalFree(text);
    return message;
}

SaveCause Cause(DWORD error) {
    switch (error) {
        case ERROR_WRITE_PROTECT:
            return SaveCause::ReadOnlyDisk;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case kQuotaExceeded:
            return SaveCause::DiskFull;
        case ERROR_ACCESS_DENIED:
        case ERROR_NETWORK_ACCESS_DENIED:
            return SaveCause::NoPermission;
        case kReadOnlyTarget:
            return SaveCause::ReadOnlyFile;
        case kTargetInUse:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return SaveCause::InUse;
        case kFolderUnderTheName:
            return SaveCause::FolderUnderTheName;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW:
            return SaveCause::NameTooLong;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_DIRECTORY:
            return SaveCause::FolderGone;
        case ERROR_FILE_TOO_LARGE:
            return SaveCause::FileTooLarge;
        case ERROR_INVALID_NAME:
            return SaveCause::NameNotAllowed;
        case ERROR_NOT_READY:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_CRC:
            return SaveCause::DiskUnreachable;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return SaveCause::NotSupported;
        default:
            return SaveCause::Other;
    }
}

// Whether another program holds the file open without letting it be
// replaced, as picture viewers do.
bool HeldOpenByOthers(const std::wstring& target) {
    HANDLE probe = ::CreateFileW(target.c_str(), DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(probe);
    return false;
}

bool OurTempName(const QString& name) {
    if (name.size() != kTempPrefix.size() + kTempLetters + kTempSuffix.size() ||
        !name.startsWith(kTempPrefix) || !name.endsWith(kTempSuffix))
        return false;
    for (int i = 0; i < kTempLetters; ++i) {
        const char16_t c = name[kTempPrefix.size() + i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

// What our save writes into its temporary file: nothing yet, or a JPEG.
bool OurTempContent(const std::wstring& path) {
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    unsigned char start[2] = {};
    DWORD n = 0;
    const bool read = ::ReadFile(handle, start, sizeof start, &n, nullptr);
    ::CloseHandle(handle);
    return read && (n == 0 || (n == 2 && start[0] == 0xFF && start[1] == 0xD8));
}

qint64 SecondsSince(const FILETIME& time) {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<qint64>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return (ticks(now) - ticks(time)) / 10000000;  // 100 ns ticks
}

QString RandomLetters() {
    static const char kAlphabet[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString letters;
    for (int i = 0; i < kTempLetters; ++i)
        letters += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(62)]);
    return letters;
}

// A new file beside the target, created exclusively; its handle, or
// INVALID_HANDLE_VALUE with the error in *error.
HANDLE CreateTemp(const QString& folder, QString* tempPath, DWORD* error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *tempPath = QDir(folder).filePath(kTempPrefix + RandomLetters() + kTempSuffix);
        HANDLE handle = ::CreateFileW(Wide(*tempPath).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return handle;
        *error = ::GetLastError();
        if (*error != ERROR_FILE_EXISTS && *error != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

// 0, or the error of the write that failed.
DWORD WriteAll(HANDLE handle, const char* data, qsizetype size) {
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(qMin<qsizetype>(size, 1 << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, data, chunk, &written, nullptr)) return ::GetLastError();
        data += written;
        size -= written;
    }
    return 0;
}

// Written to a temporary file beside the target, flushed to the disk and
// moved over it, so a failed write never leaves a truncated file nor destroys
// the previous good one, and no temporary file stays behind. Returns 0 or
// the error of the step that failed. A link under the target's name is
// replaced itself, never followed.
DWORD WriteReplacing(const QString& fileName, const QByteArray& bytes) {
    const QFileInfo info(QDir::current().absoluteFilePath(fileName));
    const std::wstring target = Wide(info.absoluteFilePath());
    // Without the long-path prefix Windows stops at MAX_PATH; say so before
    // anything is written rather than after.
    if (target.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kFolderUnderTheName;
        // Someone made it read-only to keep it as it is.
        if (attributes & FILE_ATTRIBUTE_READONLY) return kReadOnlyTarget;
    }
    const QString folder = info.absolutePath();

    QString tempPath;
    DWORD error = 0;
    HANDLE handle = CreateTemp(folder, &tempPath, &error);
    if (handle == INVALID_HANDLE_VALUE) return error;
    const std::wstring temp = Wide(tempPath);
    error = WriteAll(handle, bytes.constData(), bytes.size());
    if (!error && !::FlushFileBuffers(handle)) error = ::GetLastError();
    if (!::CloseHandle(handle) && !error) error = ::GetLastError();
    // The new file is an ordinary one like any other the user has.
    if (!error) ::SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!error && !::MoveFileExW(temp.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = ::GetLastError();
        if ((error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) &&
            HeldOpenByOthers(target))
            error = kTargetInUse;
    }
    if (error) ::DeleteFileW(temp.c_str());
    return error;
}

}  // namespace

// Windows never writes in place: the new file is moved over the name, so the
// file's other names and the photos keep their content.
QString ReplaceFile(const QString& fileName, const QByteArray& bytes,
                    const QHash<QString, QString>&) {
    const DWORD error = WriteReplacing(fileName, bytes);
    if (!error) return {};
    const SaveCause cause = Cause(error);
    return SaveReason(cause, cause == SaveCause::Other ? SystemText(error) : QString());
}

QString CurrentFolder() {
    // Windows keeps the current folder from being removed, so it is always
    // there to ask for.
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    std::wstring folder(size, L'\0');
    const DWORD n = ::GetCurrentDirectoryW(size, folder.data());
    if (n == 0 || n >= size) return {};
    folder.resize(n);
    return QDir::fromNativeSeparators(QString::fromStdWString(folder));
}

// Temporary files an earlier save left behind when it was cut off (power
// loss, a killed program). One still open by a save running now cannot be
// deleted and stays.
void RemoveStaleTemporaries(const QString& folder) {
    const QString base = folder.isEmpty() ? QDir::currentPath() : folder;
    const QString pattern = QDir(base).filePath(kTempPrefix + "*" + kTempSuffix);
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(Wide(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const QString name = QString::fromWCharArray(found.cFileName);
        const std::wstring path = Wide(QDir(base).filePath(name));
        if (OurTempName(name) && SecondsSince(found.ftLastWriteTime) > kStaleSeconds &&
            OurTempContent(path))
            ::DeleteFileW(path.c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

}  // namespace core
