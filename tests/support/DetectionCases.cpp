/*
 * Makes pictures for testing face detection, each paired with the place where the face should be
 * found. Reference positions are first turned from view units into pixels of the photo, then
 * carried through the same scaling, cropping or pasting as the picture, so the two stay in step.
 * One set is composed in memory with Qt; the other is written to a folder by the convert program
 * and read back. A missing source shows as a null picture or an absent face, and the two public
 * functions sort those cases out at the end.
 */
#include "DetectionCases.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <algorithm>

#include "Fixtures.h"
#include "ReadImage.h"

namespace fixtures {
namespace {

// The reference is given in a 705 x 476 view of the photo.
double ViewRatio(const QImage& photo) {
    // The smaller ratio wins, so the whole photo fits the view: a 512 x 512 photo gets 476.4 /
    // 512, about 0.93. Callers divide by it to get from the view to the photo, so 93 units there
    // are about 100 pixels here.
    return std::min(705.4 / photo.width(), 476.4 / photo.height());
}

// Takes the first row for the file that has a face. Testing faceWidth is enough before reading the
// centre, because Photos() sets the three values together or not at all. The manifest is read
// again on each call.
std::optional<FaceAt> ReferenceFace(const QString& file) {
    for (const Photo& p : Photos())
        if (p.file == file && p.faceWidth) return FaceAt{*p.centerX, *p.centerY, *p.faceWidth};
    return std::nullopt;
}

// Painting over white gives transparent parts of a PNG or drawing a definite colour, where the
// result has no alpha channel to keep them.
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
    // The case goes back with a null picture, which DetectionCases() takes as the sign to drop it.
    if (portrait.isNull() || sceneSource.isNull() || !ref) return out;
    QImage scene = Opaque(sceneSource).scaledToWidth(1600, Qt::SmoothTransformation);
    const double inPortrait = ViewRatio(portrait);
    // The reference width is first brought to portrait pixels. For a share of 0.07 the face must
    // be 0.07 * 1600 = 112 pixels wide, so a face of 200 pixels in the portrait gives a scale of
    // 0.56.
    const double scale = faceShare * scene.width() / (ref->width / inPortrait);
    const QImage placed =
        portrait.scaled(portrait.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double faceX = ref->centerX / inPortrait * scale,
                 faceY = ref->centerY / inPortrait * scale;
    // The portrait's corner is set back from the wanted face centre by the face's own offset
    // inside the scaled portrait. It may fall outside the scene, in which case the painter clips
    // what sticks out.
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

// Leaves the photo as it is and only converts the reference to its pixels. Overexposed() starts
// from this too, so it serves single portraits as well as groups.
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
            // Hue and saturation stay and lightness stops at 1: with a gain of 1.6, everything
            // above 1 / 1.6 = 0.625 turns white. Grey pixels come with hue -1, which fromHslF
            // accepts.
            picture.setPixelColor(x, y, QColor::fromHslF(h, s, std::min(1.0, l * gain)));
        }
    out.name = QString("%1 overexposed %2 times").arg(file).arg(gain);
    out.picture = picture;
    return out;
}

// face stays unset, which says that nothing should be framed. A photo that could not be read has
// size 0 x 0, so Opaque() returns a null picture and the case is dropped later.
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

// Reading the drawing needs both the clip art package and Qt's SVG image plugin. Without either
// one the drawing is null and the case is left out.
DetectionCase ClipArt(const QString& path, const QString& name) {
    DetectionCase out;
    const QImage drawing(QStringLiteral("/usr/share/openclipart/svg/") + path);
    if (drawing.isNull()) return out;
    out.name = name;
    out.picture = Opaque(drawing);
    return out;
}

// The reference face in pixels of the photo as stored.
std::optional<FaceAt> FaceInPhoto(const QString& file) {
    // size() comes from the file's header without decoding the pixels, and no EXIF rotation is
    // applied to it. A missing file gives an empty size and so no face.
    const std::optional<FaceAt> ref = ReferenceFace(file);
    const QSize size = QImageReader(PhotosDir() + "/" + file).size();
    if (!ref || size.isEmpty()) return std::nullopt;
    const double r = std::min(705.4 / size.width(), 476.4 / size.height());
    return FaceAt{ref->centerX / r, ref->centerY / r, ref->width / r};
}

// The face after the photo was scaled by scale and its corner put at (x, y).
std::optional<FaceAt> Moved(const std::optional<FaceAt>& face, double scale, double x, double y) {
    // Scaling comes first, then the shift. A crop is a negative shift: cut at x = 196, a face
    // centre at 400 moves to 204. Pasting at +300+500 is a positive one.
    if (!face) return std::nullopt;
    return FaceAt{face->centerX * scale + x, face->centerY * scale + y, face->width * scale};
}

// convert run in the photos' folder with these arguments, writing file into
// folder. Without the photo, no case; when convert fails, a case without a
// picture or file, for the test to report.
std::optional<DetectionCase> Converted(const QString& name, QStringList arguments,
                                       const QString& folder, const QString& file,
                                       std::optional<FaceAt> face) {
    if (!face) return std::nullopt;
    DetectionCase out{name, {}, face, {}};
    // folder should be an absolute path: convert runs in the photos' folder and would resolve a
    // relative one there, while QImage below resolves it against this process's own directory.
    const QString path = folder + "/" + file;
    QProcess convert;
    convert.setWorkingDirectory(PhotosDir());
    convert.start("convert", arguments << path);
    if (convert.waitForFinished(60000) && convert.exitStatus() == QProcess::NormalExit &&
        convert.exitCode() == 0) {
        // file is set only after the written picture could be read back, so an empty file covers a
        // failed start, a timeout, an error exit and an unreadable result alike.
        out.picture = QImage(path);
        if (!out.picture.isNull()) out.file = path;
    }
    return out;
}

}  // namespace

std::vector<DetectionCase> HardRealFaces(const QString& folder) {
    const std::optional<FaceAt> obama = FaceInPhoto("fr_obama.jpg");
    const std::optional<FaceAt> biden = FaceInPhoto("fr_biden_tall.jpg");
    const std::optional<FaceAt> hopper = FaceInPhoto("grace_hopper_512x512.jpg");
    // The last argument of each entry has to repeat the geometry of its command, or the expected
    // face drifts from the picture. The arguments reach convert without a shell, so the
    // parentheses need no quoting.
    const std::optional<DetectionCase> made[] = {
        Converted("soft grey close-up on a plain backdrop",
                  {"fr_obama.jpg", "-crop", "600x600+196+0", "+repage", "-colorspace", "Gray",
                   "-blur", "0x5"},
                  folder, "soft.jpg", Moved(obama, 1, -196, 0)),
        Converted("dim grey portrait on a plain wall",
                  {"fr_biden_tall.jpg", "-colorspace", "Gray", "-evaluate", "multiply", "0.5"},
                  folder, "dim.jpg", biden),
        // 148 of 512 pixels, a face 70 pixels wide in 1600.
        Converted("face at 4 % of a wide night scene",
                  {"rocket.jpg", "-resize", "1600x", "(", "grace_hopper_512x512.jpg", "-resize",
                   "29%", ")", "-geometry", "+300+500", "-composite"},
                  folder, "night.jpg", Moved(hopper, 148.0 / 512, 300, 500)),
        Converted("face at 4 % of a wide ice scene",
                  {"iceblock_640px.jpg", "-resize", "1600x", "(", "fr_obama.jpg", "-resize", "21%",
                   ")", "-geometry", "+300+500", "-composite"},
                  folder, "ice.jpg", Moved(obama, 0.21, 300, 500)),
        // Its face box is 70 % of the picture wide: the first look scores it
        // below 0.75, the look with a margin above 0.8.
        Converted("tight grey soft portrait",
                  {"fr_obama.jpg", "-crop", "370x370+311+65", "+repage", "-colorspace", "Gray",
                   "-blur", "0x3"},
                  folder, "tight.jpg", Moved(obama, 1, -311, -65)),
    };
    std::vector<DetectionCase> all;
    // Only entries without a reference face are skipped. Those that convert failed to make stay in
    // the list, unlike in DetectionCases().
    for (const std::optional<DetectionCase>& c : made)
        if (c) all.push_back(*c);
    return all;
}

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
    // A null picture is the one mark of a missing source, whichever helper made the case, so a
    // single pass here clears them all.
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const DetectionCase& c) { return c.picture.isNull(); }),
              all.end());
    return all;
}

}  // namespace fixtures
