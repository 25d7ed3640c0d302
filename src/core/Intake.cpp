#include "Intake.h"

#include <functional>
#include <memory>
#include <new>
#include <optional>

#include "Geometry.h"
#include "MarkedRows.h"
#include "PictureSteps.h"
#include "TurnedSearch.h"

namespace core {
namespace {

const QString kErrorCaption = QStringLiteral("Hata");
const QString kLoadFailed = QStringLiteral("Dosya Yüklenirken Hata Oluştu");
const QString kOutOfMemory = QStringLiteral(
    "Bellek yetmedi; bu dosya ve sonrakiler alınamadı. Alınmış resimler duruyor, "
    "kaydedilebilir.");
const QString kOutOfMemoryLog = QStringLiteral(": Bellek yetmedi; toplu alım bu dosyada durdu.");

// Drops entry n again, with its row when one was added. The selection moves
// to the last row left only when it was on this one or the intake follows
// the newest row; a row the user chose elsewhere stays as it is.
void RemoveFailed(PictureList& pictures, int n, bool rowAdded) {
    WindowPort& window = pictures.Window();
    auto& records = pictures.FaceRecords();
    const bool reselect = !window.UserHoldsSelection() || window.SelectedRow() == n;
    pictures.Release(records[n]);
    if (rowAdded) window.DeleteRow(n);
    records.resize(n);
    if (!reselect) return;
    window.SelectRow(n - 1);
    pictures.RefreshSelection();
}

enum class Outcome { TakenIn, TakenInTurned, NoFace, NotLoaded, OutOfMemory };

// The picture row n keeps, compressed (its pixels are let go once another row
// is worked on): ready when a worker made it, else made here from the row's
// pixels. A status other than kOk when it could not be made.
facelib::Status KeepPicture(PictureList& pictures, int n, const ViewPicture& ready) {
    ViewPicture picture = ready;
    if (picture.isNull()) {
        QImage bitmap;
        if (const facelib::Status kept = pictures.Library().SaveImageToBitmap(
                pictures.FaceRecords()[n].ScaledImage, &bitmap);
            kept != facelib::kOk)
            return kept;
        picture = ViewPicture(bitmap);
    }
    if (picture.isNull()) return facelib::kOutOfMemory;
    pictures.FaceRecords()[n].ScaledBitmap = std::move(picture);
    return facelib::kOk;
}

// The row as the turn commands leave it: the turned picture (the search has
// put it in place of the one searched first), the turns for a later turn
// command, a log line. ready, when not null, is that picture as a worker kept it.
facelib::Status TakeTurned(PictureList& pictures, int n, int turns, const ViewPicture& ready) {
    if (const facelib::Status kept = KeepPicture(pictures, n, ready); kept != facelib::kOk)
        return kept;
    TFaceRecord& record = pictures.FaceRecords()[n];
    record.QuarterTurns = turns;
    const QString how = turns == 1   ? QStringLiteral("90° sağa")
                        : turns == 2 ? QStringLiteral("180°")
                                     : QStringLiteral("90° sola");
    pictures.Window().AppendLog(FileNameOfPath(record.SourcePath) +
                                QStringLiteral(": Yüz ancak resim %1 döndürülünce bulundu; resim "
                                               "döndürülmüş olarak alındı.")
                                    .arg(how));
    return facelib::kOk;
}

// Where a picture's scaled copy and face come from: the file, read and
// searched right here, or what a worker prepared.
using ScaleStep = std::function<facelib::Status(facelib::ImageHandle* scaled)>;
// The search may replace the scaled picture with the file turned, saying how.
using DetectStep = std::function<facelib::Status(facelib::ImageHandle* scaled,
                                                 facelib::TFacePosition* face, int* quarterTurns)>;

// prepared, when given, is what a worker made of the file: what it holds is
// taken as it is rather than made again here.
Outcome TakeInOrThrow(PictureList& pictures, const QString& path, int batchSize,
                      const ScaleStep& scale, const DetectStep& detect,
                      const PreparedPicture* prepared, bool* added) {
    WindowPort& window = pictures.Window();
    auto& records = pictures.FaceRecords();
    const QString name = FileNameOfPath(path);
    const int n = static_cast<int>(records.size());
    records.emplace_back();

    // The box names the file: in a batch of forty the user must know which one.
    // Memory that ran out stops the batch: every later file would fail too.
    auto refuse = [&](facelib::Status status, bool rowAdded = false) {
        const bool memory = status == facelib::kOutOfMemory;
        if (memory) window.AppendLog(name + kOutOfMemoryLog);
        window.ShowMessage(kErrorCaption,
                           (memory ? kOutOfMemory : kLoadFailed) + QLatin1Char('\n') + name);
        RemoveFailed(pictures, n, rowAdded);
        return memory ? Outcome::OutOfMemory : Outcome::NotLoaded;
    };
    // A picture whose data breaks off is found only when it is decoded for the
    // resize; it is a file that did not load, so it is never logged as scanned.
    if (const facelib::Status scaled = scale(&records[n].ScaledImage); scaled != facelib::kOk)
        return refuse(scaled);
    window.AppendLog(QStringLiteral("Taranıyor ") + name);

    // Once the user holds a row, the picture and frame on screen are theirs.
    auto following = [&] { return !window.UserHoldsSelection(); };
    if (following()) window.HideFrame();
    if (const facelib::Status kept =
            KeepPicture(pictures, n, prepared ? prepared->kept : ViewPicture());
        kept != facelib::kOk)
        return refuse(kept);
    records[n].SourcePath = path;

    window.AddRow(name);
    *added = true;
    if (following()) {
        window.SelectRow(n);
        pictures.RefreshSelection();
    }
    window.ProcessPendingEvents();

    int turns = 0;
    const facelib::Status detected =
        detect(&records[n].ScaledImage, &records[n].FacePosition, &turns);
    if (detected == facelib::kOutOfMemory) return refuse(detected, true);
    if (detected != facelib::kOk) {
        if (batchSize > 1)
            window.AppendLog(name + QStringLiteral(": Yüz Bulunamadı."));
        else
            window.ShowMessage(kErrorCaption, QStringLiteral("Yüz Bulunamadı."));
        RemoveFailed(pictures, n, true);
        return Outcome::NoFace;
    }

    if (turns != 0) {
        if (const facelib::Status kept =
                TakeTurned(pictures, n, turns, prepared ? prepared->keptTurned : ViewPicture());
            kept != facelib::kOk)
            return refuse(kept, true);
    }

    // The user may have chosen this very row while it was searched.
    const bool shown = following() || window.SelectedRow() == n;
    if (shown) pictures.RefreshSelection();
    window.ProcessPendingEvents();
    if (prepared && prepared->thumbnail)
        pictures.TakeThumbnail(n, *prepared->thumbnail);
    else if (!pictures.MakeThumbnail(n, FrameOfFace(records[n].FacePosition)))
        return refuse(facelib::kOutOfMemory, true);
    // What was decoded to be shown is not kept with the row.
    records[n].ScaledBitmap->DropDecoded();

    window.SetFaceCommandsEnabled(true);
    window.RepaintFaceList();
    window.AppendLog(QStringLiteral("Dosya: ") + name + QStringLiteral(" Tarandı"));
    if (shown) window.ShowFrame();
    return turns != 0 ? Outcome::TakenInTurned : Outcome::TakenIn;
}

// Memory that runs out anywhere in a file's intake, in the face library or in
// our own lists and pictures, ends the batch as the library's status does.
Outcome TakeIn(PictureList& pictures, const QString& path, int batchSize, const ScaleStep& scale,
               const DetectStep& detect, const PreparedPicture* prepared = nullptr) {
    const size_t before = pictures.FaceRecords().size();
    bool rowAdded = false;
    try {
        return TakeInOrThrow(pictures, path, batchSize, scale, detect, prepared, &rowAdded);
    } catch (const std::bad_alloc&) {
        const QString name = FileNameOfPath(path);
        pictures.Window().AppendLog(name + kOutOfMemoryLog);
        pictures.Window().ShowMessage(kErrorCaption, kOutOfMemory + QLatin1Char('\n') + name);
        if (pictures.FaceRecords().size() > before)
            RemoveFailed(pictures, static_cast<int>(before), rowAdded);
        return Outcome::OutOfMemory;
    }
}

Outcome TakeInFresh(PictureList& pictures, const QString& path, int batchSize) {
    facelib::FaceLibrary& library = pictures.Library();
    WindowPort& window = pictures.Window();
    return TakeIn(
        pictures, path, batchSize,
        [&](facelib::ImageHandle* scaled) {
            return LoadScaled(library, path, window.PictureViewSize(), scaled);
        },
        [&](facelib::ImageHandle* scaled, facelib::TFacePosition* face, int* turns) {
            return TurnedSearch(library, pictures.DetectionThreshold())
                .Find(path, window.PictureViewSize(), scaled, face, turns);
        });
}

Outcome TakeInPrepared(PictureList& pictures, const QString& path, int batchSize,
                       const PreparedPicture& prepared) {
    // Prepared for a view the window no longer has, or not at all: taken in afresh.
    if (prepared.unprepared || prepared.view != pictures.Window().PictureViewSize() ||
        prepared.threshold != pictures.DetectionThreshold())
        return TakeInFresh(pictures, path, batchSize);
    return TakeIn(
        pictures, path, batchSize,
        [&](facelib::ImageHandle* scaled) {
            if (prepared.scaleError) std::rethrow_exception(prepared.scaleError);
            if (prepared.scaled != facelib::kOk) return prepared.scaled;
            return pictures.Library().LoadImageFromBitmap(scaled, prepared.picture);
        },
        [&](facelib::ImageHandle* scaled, facelib::TFacePosition* face, int* turns) {
            if (prepared.detectError) std::rethrow_exception(prepared.detectError);
            if (prepared.turns != 0) {
                facelib::FaceLibrary& library = pictures.Library();
                facelib::ImageHandle turned = 0;
                const facelib::Status status =
                    library.LoadImageFromBitmap(&turned, prepared.turnedPicture);
                if (status != facelib::kOk) return status;
                library.FreeImage(*scaled);
                *scaled = turned;
                *turns = prepared.turns;
            }
            *face = prepared.face;
            return prepared.detected;
        },
        &prepared);
}

// The batch's rows, from entry first on, whose frame reaches past their picture.
int MarkedSince(PictureList& pictures, int first) {
    const auto& records = pictures.FaceRecords();
    int marked = 0;
    for (int i = first; i < static_cast<int>(records.size()); ++i)
        if (MarkedRows::IsMarked(records[i])) ++marked;
    return marked;
}

}  // namespace

bool AddPicture(PictureList& pictures, const QString& path, int batchSize) {
    return TakeInFresh(pictures, path, batchSize) != Outcome::OutOfMemory;
}

bool AddPicture(PictureList& pictures, const QString& path, int batchSize,
                const PreparedPicture& prepared) {
    return TakeInPrepared(pictures, path, batchSize, prepared) != Outcome::OutOfMemory;
}

void EnrollPictures(PictureList& pictures, const QStringList& paths, IntakePipeline* pipeline,
                    BatchSummary* summary) {
    WindowPort& window = pictures.Window();
    const int batchSize = static_cast<int>(paths.size());
    const int first = static_cast<int>(pictures.FaceRecords().size());
    BatchSummary unused;
    BatchSummary& outcomes = summary ? *summary : unused;
    // A batch started from within another one's events goes without workers:
    // they belong to the outer one.
    const bool ahead = pipeline && pipeline->Workers() > 0 && !pipeline->Running();
    // Whatever ends the batch, nothing is left prepared for it, and then the
    // memory kept to be used again from photo to photo is given back.
    const std::unique_ptr<facelib::FaceLibrary, void (*)(facelib::FaceLibrary*)> release(
        &pictures.Library(), [](facelib::FaceLibrary* library) { library->ReleaseHeld(); });
    const std::unique_ptr<IntakePipeline, void (*)(IntakePipeline*)> stop(
        ahead ? pipeline : nullptr, [](IntakePipeline* p) { p->Stop(); });
    if (ahead) pipeline->Start(paths, window.PictureViewSize(), pictures.DetectionThreshold());
    int i = 0;
    for (; i < batchSize && !window.BatchStopRequested(); ++i) {
        window.SetWindowEnabled(false);
        window.ShowBatchProgress(i, batchSize);
        Outcome outcome;
        if (ahead) {
            std::optional<PreparedPicture> prepared = pipeline->NextUnless(
                [&] {
                    window.ProcessPendingEvents();
                    pipeline->SetView(window.PictureViewSize());
                },
                [&] { return window.BatchStopRequested(); });
            if (!prepared) {
                window.SetWindowEnabled(true);
                break;
            }
            outcome = TakeInPrepared(pictures, paths[i], batchSize, *prepared);
        } else {
            outcome = TakeInFresh(pictures, paths[i], batchSize);
        }
        const QString name = FileNameOfPath(paths[i]);
        switch (outcome) {
            case Outcome::TakenInTurned:
                outcomes.Turned(name);
                [[fallthrough]];
            case Outcome::TakenIn:
                outcomes.TakenIn();
                break;
            case Outcome::NoFace:
                outcomes.NoFace(name);
                break;
            case Outcome::NotLoaded:
                outcomes.NotLoaded(name);
                break;
            case Outcome::OutOfMemory:
                outcomes.RanOutOfMemory(name, batchSize - i - 1);
                break;
        }
        window.ProcessPendingEvents();
        window.SetWindowEnabled(true);
        if (outcome == Outcome::OutOfMemory) {
            outcomes.FramesLeaving(MarkedSince(pictures, first));
            return window.ShowBatchProgress(0, 0);
        }
    }
    if (i < batchSize) outcomes.Stopped(batchSize - i);
    outcomes.FramesLeaving(MarkedSince(pictures, first));
    window.ShowBatchProgress(0, 0);
}

}  // namespace core
