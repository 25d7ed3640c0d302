#include "ThumbnailExport.h"

#include <QDir>
#include <QHash>

#include "Geometry.h"
#include "JpegEncoder.h"
#include "OwnThumbnails.h"
#include "ReplaceFile.h"

namespace core {
namespace {

// The file's full path, also when the current folder has been removed.
QString FullPath(const QString& fileName) {
    const QString folder = CurrentFolder();
    // In the system's own form: backslashes on Windows.
    return QDir::toNativeSeparators(folder.isEmpty() ? fileName : QDir(folder).filePath(fileName));
}

}  // namespace

bool SaveThumbnails(PictureList& pictures) {
    WindowPort& window = pictures.Window();
    const auto& records = pictures.FaceRecords();
    const int rows = window.RowCount();
    // Which source each name written by this save came from: two pupils of
    // the same file name from two folders must not share one thumbnail.
    QHash<QString, QString> written;
    for (int i = 0; i < rows && i < static_cast<int>(records.size()); ++i) {
        const QString& source = records[i].SourcePath;
        const QString fileName = ThumbnailName(source);
        QString failure;
        const QString key = SameFileKey(fileName);
        if (written.contains(key)) {
            failure = QStringLiteral("aynı adla iki resim var: ") + written.value(key) +
                      QStringLiteral(" ve ") + source;
        } else {
            const QByteArray jpeg =
                records[i].Thumbnail ? EncodeJpeg(*records[i].Thumbnail) : QByteArray();
            failure =
                jpeg.isEmpty() ? QStringLiteral("JPEG kodlanamadı") : ReplaceFile(fileName, jpeg);
        }
        if (!failure.isEmpty()) {
            window.ShowMessage(QStringLiteral("Hata"),
                               FullPath(fileName) + QStringLiteral(" dosyası kaydedilemedi: ") +
                                   failure + QLatin1Char('.'));
            return false;
        }
        written.insert(key, source);
        window.AppendLog(fileName + QStringLiteral(" Kaydedildi..."));
    }
    return true;
}

}  // namespace core
