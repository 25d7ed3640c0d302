#include "DetectionCases.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>

#include "Fixtures.h"
#include "ReadImage.h"

namespace fixtures {
namespace {

// The reference is given in a 705 x 476 view of the photo.
double ViewRatio(const QImage& photo) {
    return std::min(705.4 / photo.width(), 476.4 / photo.height());
}

std::optional<FaceAt> ReferenceFace(const QString& file) {
    for (const Photo& p : Photos())
        if (p.file == file && p.faceWidth) return FaceAt{*p.centerX, *p.centerY, *p.faceWidth};
    return std::nullopt;
}

QImage Opaque(const QImage& image) {
    QImage out(image.size(), QImage::Format_RGB888);
    out.fill(Qt::white);
    QPainter(&out).drawImage(0, 0, image);
    return out;
}

// The portrait scaled so that its face is faceShare of the scene's width,
// placed with its face centre at (atX, atY) as shares of the scene.
DetectionCase SmallFace(const QString& portraitFile, const QString& sceneFile, double faceShare,
                        double atX, double atY) {
    DetectionCase out;
    const QImage portrait = ReadImage(PhotosDir() + "/" + portraitFile);
    const QImage sceneSource(PhotosDir() + "/" + sceneFile);
    const std::optional<FaceAt> ref = ReferenceFace(portraitFile);
    if (portrait.isNull() || sceneSource.isNull() || !ref) return out;
    QImage scene = Opaque(sceneSource).scaledToWidth(1600, Qt::SmoothTransformation);
    const double inPortrait = ViewRatio(portrait);
    const double scale = faceShare * scene.width() / (ref->width / inPortrait);
    const QImage placed =
        portrait.scaled(portrait.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double faceX = ref->centerX / inPortrait * scale,
                 faceY = ref->centerY / inPortrait * scale;
    const QPointF corner(atX * scene.width() - faceX, atY * scene.height() - faceY);
    QPainter(&scene).drawImage(corner, placed);
    out.name = QString("%1 at %2 % in %3")
                   .arg(QFileInfo(portraitFile).baseName())
                   .arg(faceShare * 100)
                   .arg(QFileInfo(sceneFile).baseName());
    out.picture = scene;
    out.face = FaceAt{corner.x() + faceX, corner.y() + faceY, ref->width / inPortrait * scale};
    return out;
}

DetectionCase GroupPhoto(const QString& file) {
    DetectionCase out;
    const QImage photo = ReadImage(PhotosDir() + "/" + file);
    const std::optional<FaceAt> ref = ReferenceFace(file);
    if (photo.isNull() || !ref) return out;
    const double r = ViewRatio(photo);
    out.name = file;
    out.picture = photo;
    out.face = FaceAt{ref->centerX / r, ref->centerY / r, ref->width / r};
    return out;
}

// A portrait as a flash too close makes it: every pixel's lightness raised
// by gain, so the brightest skin is blown out to white.
DetectionCase Overexposed(const QString& file, double gain) {
    DetectionCase out = GroupPhoto(file);
    if (out.picture.isNull()) return out;
    QImage picture = Opaque(out.picture);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            float h, s, l;
            picture.pixelColor(x, y).getHslF(&h, &s, &l);
            picture.setPixelColor(x, y, QColor::fromHslF(h, s, std::min(1.0, l * gain)));
        }
    out.name = QString("%1 overexposed %2 times").arg(file).arg(gain);
    out.picture = picture;
    return out;
}

DetectionCase NoFacePhoto(const QString& file) {
    DetectionCase out;
    out.name = file;
    out.picture = Opaque(ReadImage(PhotosDir() + "/" + file));
    return out;
}

// The photo as a JPEG saved at a low quality leaves it, blocky and smeared.
DetectionCase NoFacePhotoSavedAt(const QString& file, int quality) {
    DetectionCase out = NoFacePhoto(file);
    if (out.picture.isNull()) return out;
    out.name = QString("%1 saved at JPEG quality %2").arg(file).arg(quality);
    out.picture = QImage::fromData(MakeJpeg(out.picture, Jpeg::Baseline, quality));
    return out;
}

DetectionCase ClipArt(const QString& path, const QString& name) {
    DetectionCase out;
    const QImage drawing(QStringLiteral("/usr/share/openclipart/svg/") + path);
    if (drawing.isNull()) return out;
    out.name = name;
    out.picture = Opaque(drawing);
    return out;
}

}  // namespace

std::vector<DetectionCase> DetectionCases() {
    std::vector<DetectionCase> all = {
        SmallFace("fr_obama.jpg", "rocket.jpg", 0.07, 0.30, 0.35),
        SmallFace("fr_obama.jpg", "coffee.png", 0.10, 0.70, 0.30),
        SmallFace("fr_obama.jpg", "iceblock_640px.jpg", 0.15, 0.45, 0.25),
        SmallFace("grace_hopper_512x512.jpg", "coffee.png", 0.07, 0.20, 0.60),
        SmallFace("grace_hopper_512x512.jpg", "rocket.jpg", 0.10, 0.75, 0.55),
        SmallFace("grace_hopper_512x512.jpg", "iceblock_640px.jpg", 0.20, 0.35, 0.40),
        GroupPhoto("fr_two_people.jpg"),
        GroupPhoto("dlib_2008_001009.jpg"),
        Overexposed("fr_obama.jpg", 1.6),
        Overexposed("astronaut.png", 1.6),
        NoFacePhoto("chelsea_cat.png"),
        NoFacePhoto("dlib_dogs.jpg"),
        NoFacePhotoSavedAt("chelsea_cat.png", 20),
        ClipArt("people/head14.svg", "cartoon face (head14)"),
        ClipArt("recreation/games/cards/brown_hair_boy_face_mike_02.svg", "cartoon boy's face"),
        ClipArt("people/boy_astrid_graeber_.svg", "cartoon boy"),
        ClipArt("geography/moon_charles_mccolm_01.svg", "moon with craters"),
        ClipArt("geography/astronomy/moon-crescent2.svg", "crescent moon"),
        ClipArt("computer/icons/flat-theme/applications/kalarm.svg", "alarm clock icon"),
        ClipArt("computer/icons/flat-theme/applications/kteatime.svg", "tea-timer mug icon"),
    };
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const DetectionCase& c) { return c.picture.isNull(); }),
              all.end());
    return all;
}

}  // namespace fixtures
