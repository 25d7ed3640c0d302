// Developer's tool: loads each file, scales it to the 705 x 476 view as the
// program does and prints where the face library finds the face.
#include <QFileInfo>
#include <cstdio>

#include "Geometry.h"
#include "OpenCvFaceLibrary.h"

int main(int argc, char** argv) {
    facelib::OpenCvOptions options;
    int first = 1;
    // The switch counts only as the first argument; file names then start at index 2 instead of 1.
    if (argc > 1 && QString(argv[1]) == "--cascade") {
        options.modelPath = "/nonexistent";
        first = 2;
    }
    facelib::OpenCvFaceLibrary library(options);
    library.Initialize({});
    std::printf("file,status,src_w,src_h,view_w,view_h,CenterX,CenterY,FaceWidth,angle\n");
    for (int i = first; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        facelib::ImageHandle image = 0, scaled = 0;
        const QByteArray name = QFileInfo(path).fileName().toUtf8();
        // Zero is success. A file that fails to load gets a line of just two fields, and the run
        // goes on with the next.
        if (library.LoadImageFromFile(&image, path) != 0) {
            std::printf("%s,loaderror\n", name.constData());
            continue;
        }
        int w = 0, h = 0;
        library.GetImageWidth(image, &w);
        library.GetImageHeight(image, &h);
        library.CreateEmptyImage(&scaled);
        // One ratio serves both sides, so the copy keeps the picture's proportions; the target
        // handle has to be created first.
        library.ResizeImage(image, core::FitRatio(w, h, QSize(705, 476)), scaled);
        int sw = 0, sh = 0;
        library.GetImageWidth(scaled, &sw);
        library.GetImageHeight(scaled, &sh);
        facelib::TFacePosition face;
        library.SetFaceDetectionParameters(false, true, 384);
        library.SetFaceDetectionThreshold(5);
        // Detection sees the scaled copy, so the position printed is to be read against view_w and
        // view_h, not the source size. A "noface" line still prints the face fields.
        const bool found = library.DetectFace(scaled, &face) == 0;
        std::printf("%s,%s,%d,%d,%d,%d,%d,%d,%d,%.1f\n", name.constData(), found ? "ok" : "noface", w,
                    h, sw, sh, face.CenterX, face.CenterY, face.FaceWidth, face.Angle);
        // Both images are released before the next file, so a long list does not pile them up.
        library.FreeImage(image);
        library.FreeImage(scaled);
    }
}
