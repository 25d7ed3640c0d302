#include "ThumbnailExport.h"

#include <QDir>
#include <QHash>
#include <algorithm>

#include "FileIdentity.h"
#include "Geometry.h"
#include "JpegEncoder.h"
#include "OwnThumbnails.h"
#include "ReplaceFile.h"
#include "SaveClashes.h"

namespace core {
namespace {

// More clashes than this are listed in the log only, so the box fits the screen.
constexpr int kClashesInTheBox = 10;

// The file's full path, also when the current folder has been removed.
QString FullPath(const QString& folder, const QString& fileName) {
    // In the system's own form: backslashes on Windows.
    return QDir::toNativeSeparators(folder.isEmpty() ? fileName : QDir(folder).filePath(fileName));
}

void ReportClashes(WindowPort& window, const QStringList& clashes) {
    const QString heading = QStringLiteral("Küçük resimler kaydedilmedi; hiçbir dosya yazılmadı:");
    const QString advice = QStringLiteral(
        "Sınıfları ayrı ayrı kaydedin (Temizle, sonra yalnızca bir klasörün resimlerini açıp "
        "kaydedin) ya da dosya adlarını değiştirip resimleri yeniden açın.");
    window.AppendLog(heading);
    for (const QString& clash : clashes) window.AppendLog(clash);
    QStringList box = clashes.mid(0, kClashesInTheBox);
    if (clashes.size() > kClashesInTheBox)
        box << QStringLiteral("… ve %1 tane daha (hepsi günlükte).")
                   .arg(clashes.size() - kClashesInTheBox);
    window.ShowMessage(QStringLiteral("Hata"), heading + QLatin1Char('\n') +
                                                   box.join(QLatin1Char('\n')) +
                                                   QStringLiteral("\n\n") + advice);
}

}  // namespace

bool SaveThumbnails(PictureList& pictures) {
    WindowPort& window = pictures.Window();
    const auto& records = pictures.FaceRecords();
    const int rows = std::min(window.RowCount(), static_cast<int>(records.size()));
    const QString folder = CurrentFolder();

    // Every row's file is worked out before the first is written, so a clash
    // never leaves one pupil's thumbnail under another's name.
    QStringList sources;
    for (int i = 0; i < rows; ++i) sources << records[i].SourcePath;
    const QStringList clashes = FindSaveClashes(sources, folder);
    if (!clashes.isEmpty()) {
        ReportClashes(window, clashes);
        return false;
    }

    // The list's photos as the disk knows them, so that no write in place
    // lands in one under a name the checks above could not see.
    QHash<QString, QString> photos;
    for (const TFaceRecord& record : records) {
        const QString id = FileIdentity(record.SourcePath);
        if (!id.isEmpty()) photos.insert(id, record.SourcePath);
    }

    RemoveStaleTemporaries(folder);
    for (int i = 0; i < rows; ++i) {
        const QString fileName = ThumbnailName(records[i].SourcePath);
        const QByteArray jpeg =
            records[i].Thumbnail ? EncodeJpeg(*records[i].Thumbnail) : QByteArray();
        const QString failure = jpeg.isEmpty() ? QStringLiteral("JPEG kodlanamadı")
                                               : ReplaceFile(fileName, jpeg, photos);
        if (!failure.isEmpty()) {
            const QString what = FullPath(folder, fileName) +
                                 QStringLiteral(" dosyası kaydedilemedi: ") + failure +
                                 QLatin1Char('.');
            const QString left = QStringLiteral("Kaydedilen küçük resim: %1, kaydedilmeyen: %2.")
                                     .arg(i)
                                     .arg(rows - i);
            window.AppendLog(what);
            window.AppendLog(left);
            window.ShowMessage(QStringLiteral("Hata"), what + QLatin1Char('\n') + left);
            return false;
        }
        window.AppendLog(fileName + QStringLiteral(" Kaydedildi..."));
    }
    return true;
}

}  // namespace core
