#include "ThumbnailExport.h"

#include <QDir>

#include "Geometry.h"
#include "JpegEncoder.h"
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
    for (int i = 0; i < rows && i < static_cast<int>(records.size()); ++i) {
        const QString fileName = QStringLiteral("(r)") + FileNameOfPath(records[i].SourcePath);
        const QByteArray jpeg =
            records[i].Thumbnail ? EncodeJpeg(*records[i].Thumbnail) : QByteArray();
        QString failure;
        if (jpeg.isEmpty())
            failure = QStringLiteral("JPEG kodlanamadı");
        else
            failure = ReplaceFile(fileName, jpeg);
        if (!failure.isEmpty()) {
            window.ShowMessage(QStringLiteral("Hata"),
                               FullPath(fileName) + QStringLiteral(" dosyası kaydedilemedi: ") +
                                   failure + QLatin1Char('.'));
            return false;
        }
        window.AppendLog(fileName + QStringLiteral(" Kaydedildi..."));
    }
    return true;
}

}  // namespace core
