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
};

// Real portraits from the shared photos placed small into real scenes from
// the same folder, the two group photos there (the widest face is the one
// wanted), two portraits there overexposed, the cat (also at a low JPEG
// quality) and the dogs there, and drawings and face-like clip art from
// Debian's openclipart-svg. A part whose source is missing is left out.
std::vector<DetectionCase> DetectionCases();

}  // namespace fixtures
