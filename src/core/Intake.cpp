#include "Intake.h"

#include "Geometry.h"

namespace core {
namespace {

const QString kErrorCaption = QStringLiteral("Hata");
const QString kLoadFailed = QStringLiteral("Dosya Yüklenirken Hata Oluştu");
const QString kOutOfMemory = QStringLiteral(
    "Bellek yetmedi; bu dosya ve sonrakiler alınamadı. Alınmış resimler duruyor, "
    "kaydedilebilir.");

// Drops entry n again, with its row when one was added, and shows what
// remains selected.
void RemoveFailed(PictureList& pictures, int n, bool rowAdded) {
    WindowPort& window = pictures.Window();
    auto& records = pictures.FaceRecords();
    pictures.Release(records[n]);
    if (rowAdded) window.DeleteRow(n);
    records.resize(n);
    window.SelectRow(n - 1);
    pictures.RefreshSelection();
}

}  // namespace

bool AddPicture(PictureList& pictures, const QString& path, int batchSize) {
    facelib::FaceLibrary& library = pictures.Library();
    WindowPort& window = pictures.Window();
    auto& records = pictures.FaceRecords();
    const QString name = FileNameOfPath(path);
    const int n = static_cast<int>(records.size());
    records.emplace_back();

    // The box names the file: in a batch of forty the user must know which one.
    // Memory that ran out stops the batch: every later file would fail too.
    auto refuse = [&](facelib::Status status, bool rowAdded = false) {
        const bool memory = status == facelib::kOutOfMemory;
        window.ShowMessage(kErrorCaption,
                           (memory ? kOutOfMemory : kLoadFailed) + QLatin1Char('\n') + name);
        RemoveFailed(pictures, n, rowAdded);
        return !memory;
    };
    facelib::ImageHandle loaded = 0;
    const facelib::Status status = library.LoadImageFromFile(&loaded, path);
    if (status != facelib::kOk) return refuse(status);

    int width = 0, height = 0;
    library.GetImageWidth(loaded, &width);
    library.GetImageHeight(loaded, &height);
    const double ratio = FitRatio(width, height, window.PictureViewSize());
    library.CreateEmptyImage(&records[n].ScaledImage);
    const facelib::Status scaled = library.ResizeImage(loaded, ratio, records[n].ScaledImage);
    library.FreeImage(loaded);
    // A picture whose data breaks off is found only when it is decoded for the
    // resize; it is a file that did not load, so it is never logged as scanned.
    if (scaled != facelib::kOk) return refuse(scaled);
    window.AppendLog(QStringLiteral("Taranıyor ") + name);

    window.HideFrame();
    QImage bitmap;
    library.SaveImageToBitmap(records[n].ScaledImage, &bitmap);
    records[n].ScaledBitmap = std::move(bitmap);
    records[n].SourcePath = path;

    window.AddRow(name);
    window.SelectRow(n);
    pictures.RefreshSelection();
    window.ProcessPendingEvents();

    library.SetFaceDetectionParameters(false, true, 384);
    library.SetFaceDetectionThreshold(pictures.DetectionThreshold());
    const facelib::Status detected =
        library.DetectFace(records[n].ScaledImage, &records[n].FacePosition);
    if (detected == facelib::kOutOfMemory) return refuse(detected, true);
    if (detected != facelib::kOk) {
        if (batchSize > 1)
            window.AppendLog(name + QStringLiteral(": Yüz Bulunamadı."));
        else
            window.ShowMessage(kErrorCaption, QStringLiteral("Yüz Bulunamadı."));
        RemoveFailed(pictures, n, true);
        return true;
    }

    pictures.RefreshSelection();
    window.ProcessPendingEvents();
    pictures.MakeThumbnail(n, FrameOfFace(records[n].FacePosition));

    window.SetFaceCommandsEnabled(true);
    window.RepaintFaceList();
    window.AppendLog(QStringLiteral("Dosya: ") + name + QStringLiteral(" Tarandı"));
    window.ShowFrame();
    return true;
}

void EnrollPictures(PictureList& pictures, const QStringList& paths) {
    WindowPort& window = pictures.Window();
    const int batchSize = static_cast<int>(paths.size());
    for (int i = 0; i < batchSize; ++i) {
        window.SetWindowEnabled(false);
        window.ShowBatchProgress(i, batchSize);
        const bool goOn = AddPicture(pictures, paths[i], batchSize);
        window.ProcessPendingEvents();
        window.SetWindowEnabled(true);
        if (!goOn) break;
    }
    window.ShowBatchProgress(0, 0);
}

}  // namespace core
