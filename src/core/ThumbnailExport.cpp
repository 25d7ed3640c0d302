#include "ThumbnailExport.h"

#include <QSaveFile>

#include "Geometry.h"
#include "JpegEncoder.h"

namespace core {
namespace {

// Written through a temporary file renamed over the target, so a failed write
// never leaves a truncated file nor destroys the previous good one.
QString WriteWhole(const QString& fileName, const QByteArray& bytes) {
    if (bytes.isEmpty()) return QStringLiteral("JPEG kodlanamadı");
    QSaveFile file(fileName);
    // Unbuffered, so a short write shows in write()'s result: a buffered one
    // fails only in commit's flush, which some Qt versions then ignore.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) return file.errorString();
    return {};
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
        const QString failure = WriteWhole(fileName, jpeg);
        if (!failure.isEmpty()) {
            window.ShowMessage(QStringLiteral("Hata"),
                               fileName + QStringLiteral(" dosyası kaydedilemedi: ") + failure);
            return false;
        }
        window.AppendLog(fileName + QStringLiteral(" Kaydedildi..."));
    }
    return true;
}

}  // namespace core
