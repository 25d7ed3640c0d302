/*
 * Turns the cause of a failed save into the Turkish sentence the user reads. Causes with a wording
 * of their own return from inside the switch, while Other leaves it for the general sentence at
 * the end. Only PhotoOfTheList and Other make use of detail.
 */
#include "SaveReasons.h"

#include <QDir>

namespace core {

QString SaveReason(SaveCause cause, const QString& detail) {
    // There is no default label, so a compiler that checks enum switches can report a cause added
    // without a case. Such a cause would get the general sentence below.
    switch (cause) {
        case SaveCause::ReadOnlyFile:
            return QStringLiteral("Dosya yalnızca okunabilir, üzerine yazılamıyor");
        case SaveCause::ReadOnlyDisk:
            return QStringLiteral("Disk yalnızca okunabilir, üzerine yazılamıyor");
        case SaveCause::DiskFull:
            return QStringLiteral("Diskte yer kalmadı");
        case SaveCause::NoPermission:
            return QStringLiteral("Bu klasöre yazma izniniz yok");
        case SaveCause::FolderUnderTheName:
            return QStringLiteral("Bu adda bir klasör var");
        case SaveCause::NameTooLong:
            return QStringLiteral("Dosya adı çok uzun");
        case SaveCause::FolderGone:
            return QStringLiteral("Klasör artık yok");
        case SaveCause::FileTooLarge:
            return QStringLiteral("Dosya, izin verilen boyutu aşıyor");
        case SaveCause::InUse:
            return QStringLiteral(
                "Dosya başka bir programda açık; o programı kapatıp yeniden deneyin");
        case SaveCause::NameNotAllowed:
            return QStringLiteral("Bu disk bu dosya adını kabul etmiyor");
        case SaveCause::DiskUnreachable:
            return QStringLiteral("Diske ulaşılamıyor; disk çıkarılmış ya da bozuk olabilir");
        case SaveCause::NotSupported:
            return QStringLiteral("Disk bu işlemi desteklemiyor");
        case SaveCause::OtherNamesShareIt:
            // Writing into it would change the photo under its other names.
            return QStringLiteral(
                "Bu dosyanın başka adları da var (sabit bağlantı); o adlardaki resim bozulmasın "
                "diye üzerine yazılmadı");
        case SaveCause::PhotoOfTheList:
            // detail must hold the photo's path here, as an empty one would leave a gap in the
            // sentence. On Windows C:/a/b.jpg is shown with backslashes.
            return QStringLiteral("Bu dosya, listedeki %1 resminin kendisi; üzerine yazılmadı")
                .arg(QDir::toNativeSeparators(detail));
        case SaveCause::Other:
            break;
    }
    // Without a system message the whole bracketed part is dropped rather than shown empty.
    return detail.isEmpty()
               ? QStringLiteral("Beklenmeyen bir sistem hatası")
               : QStringLiteral("Beklenmeyen bir sistem hatası (sistemin iletisi: %1)").arg(detail);
}

}  // namespace core
