#pragma once

#include <QSize>

#include "PictureList.h"

namespace core {

// Turns the selected photo a quarter turn: the file is read again with the
// turns added to its own orientation (the file itself is never changed), the
// face searched afresh and the frame and thumbnail made from what is found.
// When no face is found the row stays, as the user turned it on purpose, and
// its frame turns with the picture.
class PictureTurn {
public:
    explicit PictureTurn(PictureList& pictures);

    // quarterTurns clockwise: +1 turns right, -1 left.
    void TurnSelected(int quarterTurns);

private:
    PictureList& m_pictures;
};

// The face of a picture of size picture, once the picture is turned by
// quarterTurns clockwise and scaled to size turned.
facelib::TFacePosition FaceTurnedWithPicture(const facelib::TFacePosition& face, QSize picture,
                                             int quarterTurns, QSize turned);

}  // namespace core
