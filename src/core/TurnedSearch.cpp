#include "TurnedSearch.h"

#include <cmath>

#include "PictureSteps.h"
#include "PictureTurn.h"

namespace core {
namespace {

// A face with its eye line past 45 degrees is nearer on its side than
// upright. A turned picture takes the place of a tilted face found as it
// stands only where it finds the face this much nearer level, so a head
// tilted just past 45 keeps its photo as it is.
constexpr double kMostUprightRoll = 45;
constexpr double kNearerLevel = 20;

}  // namespace

TurnedSearch::TurnedSearch(facelib::FaceLibrary& library, int threshold)
    : m_library(library), m_threshold(threshold) {}

bool TurnedSearch::StandsUpright(const facelib::TFacePosition& face) {
    return !face.LongRange && std::abs(face.Angle) <= kMostUprightRoll;
}

bool TurnedSearch::LiesOnItsSide(const facelib::TFacePosition& face) {
    return std::abs(face.Angle) > kMostUprightRoll;
}

facelib::Status TurnedSearch::Find(const QString& path, QSize view, facelib::ImageHandle* scaled,
                                   facelib::TFacePosition* face, int* quarterTurns) {
    *quarterTurns = 0;
    const facelib::Status upright = FindFace(m_library, m_threshold, *scaled, face);
    if (upright == facelib::kOk && !face->LongRange && !LiesOnItsSide(*face)) return upright;
    if (upright != facelib::kOk && upright != facelib::kNoFace) return upright;

    facelib::TFacePosition turnedFace;
    int turns = 0;
    QSize searched;
    const facelib::Status status = SearchTurned(*scaled, &turnedFace, &turns, &searched);
    if (status == facelib::kOutOfMemory) return status;
    if (turns == 0) return upright;
    if (upright == facelib::kOk && !face->LongRange &&
        std::abs(turnedFace.Angle) + kNearerLevel > std::abs(face->Angle))
        return upright;

    // The file read again with the turns, as the turn commands read it, so
    // the row's picture and a later turn start from the same place.
    facelib::ImageHandle turned = 0;
    facelib::Status loaded = LoadScaled(m_library, path, view, &turned, nullptr, turns);
    facelib::TFacePosition found;
    facelib::Status again = facelib::kFailed;
    if (loaded == facelib::kOk) again = FindFace(m_library, m_threshold, turned, &found);
    if (again == facelib::kOutOfMemory) loaded = again;
    if (loaded != facelib::kOk) {
        if (turned != 0) m_library.FreeImage(turned);
        // A file changed or gone since: the picture as it was read stands.
        return loaded == facelib::kOutOfMemory ? loaded : upright;
    }
    if (again != facelib::kOk) {
        // Scaled a little differently, the face may fall under the threshold:
        // the one the turned copy showed stands, at this picture's scale.
        int width = 0, height = 0;
        m_library.GetImageWidth(turned, &width);
        m_library.GetImageHeight(turned, &height);
        found = FaceTurnedWithPicture(turnedFace, searched, 0, QSize(width, height));
    }
    m_library.FreeImage(*scaled);
    *scaled = turned;
    *face = found;
    *quarterTurns = turns;
    return facelib::kOk;
}

facelib::Status TurnedSearch::SearchTurned(facelib::ImageHandle scaled,
                                           facelib::TFacePosition* face, int* turns,
                                           QSize* searched) {
    int width = 0, height = 0;
    m_library.GetImageWidth(scaled, &width);
    m_library.GetImageHeight(scaled, &height);
    // A copy at its own size: the picture the row shows stays as it is.
    facelib::ImageHandle copy = 0;
    facelib::Status status = m_library.CreateEmptyImage(&copy);
    if (status == facelib::kOk) status = m_library.ResizeImage(scaled, 1.0, copy);
    for (int turn = 1; turn <= 3 && status == facelib::kOk; ++turn) {
        status = m_library.TurnImage(copy, 1);
        if (status != facelib::kOk) break;
        facelib::TFacePosition found;
        const facelib::Status detected = FindFace(m_library, m_threshold, copy, &found);
        if (detected == facelib::kOutOfMemory) status = detected;
        if (detected != facelib::kOk || !StandsUpright(found)) continue;
        if (*turns == 0 || found.Score > face->Score) {
            *face = found;
            *turns = turn;
            *searched = turn % 2 ? QSize(height, width) : QSize(width, height);
        }
    }
    if (copy != 0) m_library.FreeImage(copy);
    return status;
}

}  // namespace core
