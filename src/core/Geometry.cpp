/*
 * Does the arithmetic that ties a face, given by centre and width, to its crop frame, and fits
 * frames and pictures into limits. FrameOfFace and CentreOfFrame undo each other only while both
 * round the half sizes alike. FaceFittedInside goes from face to frame, lets LimitDraggedFrame
 * place it and turns the result back into a face. No state is kept between calls.
 */
#include "Geometry.h"

#include <QDir>
#include <algorithm>
#include <cstdlib>

namespace core {

int Round(long long numerator, long long denominator) {
    // The sign moves to the numerator, as the remainder tests below need a positive denominator.
    // Zero is not allowed.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    long long quotient = numerator / denominator;
    long long remainder = numerator % denominator;
    // Division cuts toward zero, so -7 / 2 gives -3 with remainder -1; this makes it -4 with
    // remainder 1.
    if (remainder < 0) {  // make it a floor division
        remainder += denominator;
        --quotient;
    }
    const long long twice = 2 * remainder;
    // 5 / 2 is a half above the even 2 and stays 2; 7 / 2 is a half above the odd 3 and becomes 4.
    if (twice > denominator || (twice == denominator && (quotient % 2 != 0))) ++quotient;
    return static_cast<int>(quotient);
}

QRect FrameOfFace(const facelib::TFacePosition& face) {
    // Half sizes are rounded first and then doubled, so both sides of the frame are even: width 45
    // gives halves 32 and 36, a frame of 64 by 72.
    const int halfWidth = Round(static_cast<long long>(face.FaceWidth) * 7, 10);
    const int halfHeight = Round(static_cast<long long>(face.FaceWidth) * 8, 10);
    return QRect(face.CenterX - halfWidth, face.CenterY - halfHeight, 2 * halfWidth,
                 2 * halfHeight);
}

QPoint CentreOfFrame(int faceWidth, int left, int top) {
    return QPoint(Round(static_cast<long long>(faceWidth) * 7, 10) + left,
                  Round(static_cast<long long>(faceWidth) * 8, 10) + top);
}

int AdjustmentStep(int faceWidth) {
    return Round(faceWidth, 20);
}

double FitRatio(int width, int height, QSize view) {
    // The smaller ratio wins so that both sides fit: 400 by 300 in a 200 by 200 view gives 0.501,
    // not 0.668.
    return std::min((view.width() + 0.4) / width, (view.height() + 0.4) / height);
}

QPoint LimitDraggedFrame(QPoint topLeft, QSize frame, QSize view) {
    int left = topLeft.x();
    int top = topLeft.y();
    if (top < 1) top = 1;
    if (left < 1) left = 1;
    // Tested after the lower limits so that these win: a frame 120 high in a view of 100 ends at
    // top -20.
    if (top + frame.height() > view.height()) top = view.height() - frame.height();
    if (left + frame.width() > view.width()) left = view.width() - frame.width();
    return QPoint(left, top);
}

facelib::TFacePosition FaceFittedInside(const facelib::TFacePosition& face, QSize picture) {
    // A frame standing at 0 is inside and stays there, though the drag limits would push it to 1.
    if (!FrameLeavesPicture(face, picture)) return face;
    facelib::TFacePosition fitted = face;
    // Each try leaves its width in fitted, so the loop below ends with the fitting one stored. A
    // picture of 100 by 100 starts a larger face at 63, whose 88 by 100 frame fits at once.
    auto fits = [&](int width) {
        fitted.FaceWidth = width;
        const QSize frame = FrameOfFace(fitted).size();
        return frame.width() <= picture.width() && frame.height() <= picture.height();
    };
    // The frame is 1.4 by 1.6 face widths, so no width past these can fit;
    // rounding may take a step or two off them.
    int width = std::min<long long>(
        face.FaceWidth, std::min(picture.width() * 10LL / 14, picture.height() * 10LL / 16) + 1);
    while (width > 0 && !fits(width)) --width;
    // The tries have altered fitted by now, so the untouched face is returned.
    if (width <= 0) return face;
    const QRect frame = FrameOfFace(fitted);
    const QPoint at = LimitDraggedFrame(frame.topLeft(), frame.size(), picture);
    const QPoint centre = CentreOfFrame(width, at.x(), at.y());
    fitted.CenterX = centre.x();
    fitted.CenterY = centre.y();
    return fitted;
}

QSize DisplaySize(QSize picture, QSize view) {
    int w = picture.width();
    int h = picture.height();
    if (w <= view.width() && h <= view.height()) return picture;
    // Keeps a zero height out of the division below.
    if (w <= 0 || h <= 0) return QSize(0, 0);
    const double aspect = static_cast<double>(w) / h;
    // The longer side is tried first, the other only if that overflows: 400 by 300 in a 200 by 100
    // view gives 200 by 150, then 133 by 100.
    if (aspect > 1) {
        w = view.width();
        h = static_cast<int>(view.width() / aspect);
        if (h > view.height()) {
            h = view.height();
            w = static_cast<int>(view.height() * aspect);
        }
    } else {
        h = view.height();
        w = static_cast<int>(view.height() * aspect);
        if (w > view.width()) {
            w = view.width();
            h = static_cast<int>(view.width() / aspect);
        }
    }
    return QSize(w, h);
}

bool FrameLeavesPicture(const facelib::TFacePosition& face, QSize picture) {
    // Touching the edge still counts as inside.
    return !QRect(QPoint(0, 0), picture).contains(FrameOfFace(face));
}

QString FileNameOfPath(const QString& path) {
    // Windows names may come with either separator.
    return QDir::fromNativeSeparators(path).section(QLatin1Char('/'), -1);
}

}  // namespace core
