// Bytes in as a picture file through the whole intake (load, scale, detect,
// first thumbnail), then the frame commands and the JPEG encoder.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>

#include "FrameAdjustment.h"
#include "HeadlessWindow.h"
#include "Intake.h"
#include "JpegEncoder.h"
#include "OpenCvFaceLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // These statics are built on the first input and kept for the life of the process, so the
    // library is set up once. The process id in the path keeps fuzzers running side by side from
    // overwriting each other's picture.
    static facelib::OpenCvFaceLibrary library;
    static const bool initialized = library.Initialize(QString()) == 0;
    static const QString path = QDir::tempPath() + QString("/vesika-fuzz-%1.jpg").arg(getpid());
    (void)initialized;

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();

    HeadlessWindow window(QSize(320, 240));
    {
        // The inner block ends the list while the window and library it was given still exist, and
        // before the images are counted.
        core::PictureList pictures(library, window);
        core::AddPicture(pictures, path, 2);
        if (!pictures.FaceRecords().empty()) {
            core::ShrinkFrame(pictures);
            core::GrowFrame(pictures);
            pictures.SetFrameDragging(true);
            core::MoveFrame(pictures, 1, 1);
            pictures.SetFrameDragging(false);
            if (core::EncodeJpeg(*pictures.FaceRecords().back().Thumbnail).isEmpty())
                __builtin_trap();
        }
        pictures.Clear();
    }
    // The library lives on across inputs, so a leaked image trips this at the very input that
    // leaked it.
    if (library.LiveImageCount() != 0) __builtin_trap();
    return 0;
}
