#pragma once

#include <QSize>
#include <QString>

#include "FaceLibrary.h"

namespace core {

// A photo stored turned without saying so: where no face stands upright in
// the picture as loaded, the picture is searched again turned a quarter, a
// half and three quarters, with every check the first search has, and the
// surest upright face wins. A face the long-range model alone finds does not
// count as upright: on turned pictures that model finds faces in a coffee
// cup and takes a face upside down for one upright. A class of portraits
// found upright pays for nothing but its one search a photo.
class TurnedSearch {
public:
    TurnedSearch(facelib::FaceLibrary& library, int threshold);

    // Searches *scaled, the file at path loaded and scaled to fit view. When
    // the face is found only with the picture turned, *scaled is replaced by
    // the file loaded with those turns and scaled to fit view, as the turn
    // commands make it, and *quarterTurns (clockwise) says them; otherwise it
    // is 0 and *scaled stays.
    facelib::Status Find(const QString& path, QSize view, facelib::ImageHandle* scaled,
                         facelib::TFacePosition* face, int* quarterTurns);

    // A face found by the portrait model whose eye line is nearer upright than not.
    static bool StandsUpright(const facelib::TFacePosition& face);
    // A face found with its eye line nearer on end than level: the photo is
    // more likely turned than the head so tilted.
    static bool LiesOnItsSide(const facelib::TFacePosition& face);

private:
    // The surest upright face in a copy of scaled turned by 1 to 3 quarter
    // turns; *turns stays 0 when there is none.
    facelib::Status SearchTurned(facelib::ImageHandle scaled, facelib::TFacePosition* face,
                                 int* turns, QSize* searched);

    facelib::FaceLibrary& m_library;
    int m_threshold;
};

}  // namespace core
