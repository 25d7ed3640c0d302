#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

namespace fixtures {

// Where a face is, in pixels of its picture.
struct FaceAt {
    double centerX, centerY, width;
};

// A picture made at test time and the face the program should frame in it,
// or none.
struct DetectionCase {
    QString name;
    QImage picture;
    std::optional<FaceAt> face;
    QString file;  // the picture as a tool wrote it, when one did
};

// Real portraits from the shared photos placed small into real scenes from
// the same folder, the two group photos there (the widest face is the one
// wanted), two portraits there overexposed, the cat (also at a low JPEG
// quality) and the dogs there, and drawings and face-like clip art from
// Debian's openclipart-svg. A part whose source is missing is left out.
std::vector<DetectionCase> DetectionCases();

// Real faces that are hard to tell from a drawing or too small or too large
// for one look, made from the shared photos with ImageMagick's convert into
// folder: a soft grey close-up, a dim grey portrait on a plain wall, a face
// at about 4 % of a wide scene (twice) and a tight crop whose face fills
// most of the picture. Empty without the shared photos; a case whose file is
// empty is one convert failed to make.
std::vector<DetectionCase> HardRealFaces(const QString& folder);

}  // namespace fixtures
