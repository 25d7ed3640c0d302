#include "OpenCvFaceLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cmath>
#include <mutex>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <unordered_map>
#include <utility>

#include "BlazeFaceSearch.h"
#include "BmpFile.h"
#include "CascadeDetector.h"
#include "ImageDecoder.h"
#include "RecyclingAllocator.h"
#include "SystemFiles.h"

namespace facelib {
namespace {

constexpr char kModelFile[] = "face_detection_front_128x128_barracuda.onnx";
constexpr char kBackModelFile[] = "face_detection_back_256x256_barracuda.onnx";
constexpr char kDefaultCascade[] = "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface.xml";

// The largest image any operation may create; keeps a bad ratio or rectangle
// from asking for gigabytes.
constexpr long long kMaxResultPixels = 250'000'000;

// Where a model is looked for when no path is given: next to the program,
// then in the installed data folder.
QStringList DefaultModelPaths(const QString& file) {
    const QString dir = ProgramFolder();
    return {dir + "/" + file, dir + "/../share/vesika/" + file};
}

// The cascade beside the program (where the Windows installer puts it), else
// the system's.
QString DefaultCascadePath() {
    const QString beside = ProgramFolder() + "/" + QFileInfo(kDefaultCascade).fileName();
    return QFileInfo::exists(beside) ? beside : QString::fromLatin1(kDefaultCascade);
}

// The search copy's longer side at most this many times the internal width:
// every ordinary photo (up to 1 : 3) keeps its size, and a picture of one
// pixel by thousands stays small.
constexpr int kMaxSearchSideRatio = 3;

// Enough for the headers and metadata of any real photo, read before the
// rest so that a file can be measured against what its picture needs.
constexpr qint64 kHeadBytes = 16LL * 1024 * 1024;
// What is read of a file before its kind is known.
constexpr qint64 kFirstBytes = 4096;

// The largest file memory kept for the next file: a phone photo's twice over.
constexpr qsizetype kMaxSpareBytes = 16LL * 1024 * 1024;

// The file buffers kept for the next files, for every library in the process:
// as many workers as cores keep no more than a few photos' worth between them.
class SpareBytes {
public:
    static SpareBytes& ForProcess() {
        static SpareBytes* const spare = new SpareBytes;  // outlives every worker
        return *spare;
    }
    QByteArray Take() {
        std::lock_guard lock(m_mutex);
        for (QByteArray& kept : m_kept) {
            if (kept.capacity() == 0) continue;
            m_total -= kept.capacity();
            return std::exchange(kept, QByteArray());
        }
        return {};
    }
    // Keeps *bytes' memory when there is room (keeping never allocates); empties it.
    void Give(QByteArray* bytes) {
        QByteArray given = std::exchange(*bytes, QByteArray());
        if (!given.isDetached() || given.capacity() > kMaxSpareBytes) return;
        std::lock_guard lock(m_mutex);
        if (m_total + given.capacity() > 2 * kMaxSpareBytes) return;
        for (QByteArray& kept : m_kept) {
            if (kept.capacity() != 0) continue;
            m_total += given.capacity();
            kept = std::move(given);
            return;
        }
    }
    void Release() {
        std::array<QByteArray, 8> dropped;
        std::lock_guard lock(m_mutex);
        dropped.swap(m_kept);
        m_total = 0;
    }

private:
    std::mutex m_mutex;
    std::array<QByteArray, 8> m_kept;
    qsizetype m_total = 0;
};

// The content of a regular file; anything else (a folder, a FIFO, a device
// named like a photo) is refused at once, without waiting for a writer. A
// foreign file costs no more than its first bytes, and a file longer than
// its picture can need (a photo followed by gigabytes of holes) no more than
// its head. The content goes into the memory *bytes already holds where that
// has room.
bool ReadRegularFile(const QString& path, QByteArray* bytes) {
    RegularFile file;
    if (!file.Open(path)) return false;
    const qint64 size = file.Size();
    if (size > kMaxFileBytes) return false;
    const qint64 head = std::min(size, kHeadBytes);
    const qint64 first = std::min(head, kFirstBytes);
    bytes->resize(first);
    if (file.Read(bytes->data(), first) != first) return false;
    if (FormatOf(*bytes) == ImageFormat::Unknown) return false;
    bytes->resize(head);
    if (file.Read(bytes->data() + first, head - first) != head - first) return false;
    if (head < size) {
        if (!Loadable(ReadImageHeader(*bytes), size)) return false;
        bytes->resize(size);
        if (file.Read(bytes->data() + head, size - head) != size - head) return false;
    }
    return true;
}

// What an exception from an operation means to its caller: memory that ran
// out, or a failed operation. Either way it is a status, never an exception
// reaching the window's event loop.
Status FailureStatus() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (const cv::Exception& e) {
        return e.code == cv::Error::StsNoMem ? kOutOfMemory : kFailed;
    } catch (const std::exception&) {
        return kFailed;
    }
}

// Turns pixels by quarter turns clockwise, 0 to 3.
void Turn(cv::Mat* m, int quarterTurns) {
    static const cv::RotateFlags kTurns[] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180,
                                             cv::ROTATE_90_COUNTERCLOCKWISE};
    if (quarterTurns == 0 || m->empty()) return;
    cv::Mat turned;
    cv::rotate(*m, turned, kTurns[quarterTurns - 1]);
    *m = std::move(turned);
}

// An image the library holds. A file's picture stays encoded until the first
// operation that needs its pixels, so a resize can decode it straight at a
// reduced scale.
struct Image {
    cv::Mat pixels;      // 8-bit BGR
    QByteArray encoded;  // a JPEG or BMP not decoded yet
    ImageHeader header;  // of the encoded picture
    int turns = 0;       // quarter turns clockwise applied once it is decoded

    bool Sideways() const { return turns % 2 != 0; }
    int Width() const {
        if (!encoded.isEmpty()) return Sideways() ? header.ShownHeight() : header.ShownWidth();
        return pixels.cols;
    }
    int Height() const {
        if (!encoded.isEmpty()) return Sideways() ? header.ShownWidth() : header.ShownHeight();
        return pixels.rows;
    }
    // The encoded picture decoded at 1 / reduction of its size, upright as its
    // EXIF orientation says, then turned.
    bool Decode(cv::Mat* out, Reduction reduction = {}) const {
        if (!DecodeImage(encoded, out, reduction)) return false;
        Turn(out, turns);
        return true;
    }
    // The largest reduction that still covers width x height as held here.
    Reduction ReductionFor(int width, int height) const {
        return Sideways() ? facelib::ReductionFor(header, height, width)
                          : facelib::ReductionFor(header, width, height);
    }
    // The full-size pixels, decoding them now if needed; nullptr if that fails.
    cv::Mat* Pixels() {
        if (!encoded.isEmpty()) {
            cv::Mat decoded;
            if (!Decode(&decoded)) return nullptr;
            pixels = std::move(decoded);
            encoded.clear();
            turns = 0;
        }
        return &pixels;
    }
};

}  // namespace

struct OpenCvFaceLibrary::Impl {
    OpenCvOptions options;
    std::unordered_map<ImageHandle, Image> images;
    ImageHandle nextHandle = 1;
    bool initialized = false;
    // What the library a worker's was made from loaded: the close-range and
    // long-range models, the cascade. A model it has that this one could not
    // load here found no memory, and this one must not search with less.
    std::optional<std::array<bool, 3>> expectedModels;
    std::array<bool, 3> LoadedModels() {
        return {blazeFace.CloseRange().Loaded(), blazeFace.LongRange().Loaded(),
                detector == Detector::LbpCascade};
    }
    BlazeFaceSearch blazeFace;
    CascadeDetector cascade;
    Detector detector = Detector::None;
    int internalWidth = 384;
    int threshold = 5;

    // A file's bytes go back to be read into again: for the same reason as
    // RecyclingAllocator, a class's photos are read into the same pages
    // rather than each into fresh ones.
    void Recycle(QByteArray* bytes) { SpareBytes::ForProcess().Give(bytes); }

    Image* Find(ImageHandle h) {
        auto it = images.find(h);
        return it == images.end() ? nullptr : &it->second;
    }
    // The decoded pixels of an image; nullptr for an unknown handle or a
    // picture that does not decode.
    cv::Mat* Pixels(ImageHandle h) {
        Image* image = Find(h);
        return image ? image->Pixels() : nullptr;
    }
    ImageHandle Add(Image image) {
        while (nextHandle <= 0 || images.count(nextHandle)) ++nextHandle;
        ImageHandle h = nextHandle++;
        images.emplace(h, std::move(image));
        return h;
    }
};

OpenCvFaceLibrary::OpenCvFaceLibrary(OpenCvOptions options) : m_impl(std::make_unique<Impl>()) {
    RecyclingAllocator::ForProcess();
    // OpenCV's own threads are made where it pleases, and one that finds no
    // memory ends the program from inside its pool. Our workers are the
    // program's threads: OpenCV runs on the thread that calls it.
    cv::setNumThreads(1);
    m_impl->options = std::move(options);
}

OpenCvFaceLibrary::~OpenCvFaceLibrary() = default;

namespace {

// Whether a lacks a model that b has.
bool Fewer(const std::array<bool, 3>& a, const std::array<bool, 3>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (b[i] && !a[i]) return true;
    return false;
}

}  // namespace

Status OpenCvFaceLibrary::Initialize(const QString& /*dataPath*/) {
    if (m_impl->initialized) return kOk;
    const OpenCvOptions& options = m_impl->options;
    const QStringList frontPaths = options.modelPath.isEmpty() ? DefaultModelPaths(kModelFile)
                                                               : QStringList{options.modelPath};
    QStringList backPaths{options.backModelPath};
    if (options.backModelPath.isEmpty())
        backPaths = options.modelPath.isEmpty()
                        ? DefaultModelPaths(kBackModelFile)
                        : QStringList{QFileInfo(options.modelPath).dir().filePath(kBackModelFile)};
    auto loadFirst = [](BlazeFaceDetector& model, const QStringList& paths) {
        for (const QString& path : paths)
            if (model.Load(path)) return;
    };
    loadFirst(m_impl->blazeFace.CloseRange(), frontPaths);
    loadFirst(m_impl->blazeFace.LongRange(), backPaths);
    Status status = kOk;
    if (m_impl->blazeFace.Loaded()) {
        m_impl->detector = Detector::BlazeFace;
    } else {
        const QString cascade =
            options.cascadePath.isEmpty() ? DefaultCascadePath() : options.cascadePath;
        m_impl->detector = m_impl->cascade.Load(cascade) ? Detector::LbpCascade : Detector::None;
        if (m_impl->detector == Detector::None) status = kFailed;
    }
    if (m_impl->expectedModels && Fewer(m_impl->LoadedModels(), *m_impl->expectedModels)) {
        // Left uninitialised, to be tried again.
        m_impl->blazeFace.CloseRange().Unload();
        m_impl->blazeFace.LongRange().Unload();
        m_impl->detector = Detector::None;
        return kOutOfMemory;
    }
    m_impl->initialized = true;
    return status;
}

Detector OpenCvFaceLibrary::ActiveDetector() const {
    return m_impl->detector;
}

Status OpenCvFaceLibrary::LoadImageFromFile(ImageHandle* image, const QString& path) try {
    if (!image) return kBadArgument;
    *image = 0;
    QByteArray bytes = SpareBytes::ForProcess().Take();
    if (!ReadRegularFile(path, &bytes)) {
        m_impl->Recycle(&bytes);
        return kFailed;
    }
    const Status status = LoadImageFromBytes(image, bytes);
    if (status != kOk) m_impl->Recycle(&bytes);
    return status;
} catch (const std::exception&) {
    return FailureStatus();
}

Status OpenCvFaceLibrary::LoadImageFromBytes(ImageHandle* image, const QByteArray& bytes) try {
    if (!image) return kBadArgument;
    *image = 0;
    const ImageHeader header = ReadImageHeader(bytes);
    if (!Loadable(header, bytes.size())) return kFailed;
    // Decoded later, at the scale the first resize needs. Of a JPEG everything
    // up to the image data has been read, so a stub or an unsupported kind
    // failed above; a BMP's runs are walked now, so a cut one fails here.
    if (header.format == ImageFormat::Bmp && !BmpFile::Complete(bytes)) return kFailed;
    Image loaded;
    loaded.encoded = bytes;
    loaded.header = header;
    *image = m_impl->Add(std::move(loaded));
    return kOk;
} catch (const std::exception&) {
    return FailureStatus();
}

Status OpenCvFaceLibrary::GetImageWidth(ImageHandle image, int* width) {
    Image* m = m_impl->Find(image);
    if (!m || !width) return kBadHandle;
    *width = m->Width();
    return kOk;
}

Status OpenCvFaceLibrary::GetImageHeight(ImageHandle image, int* height) {
    Image* m = m_impl->Find(image);
    if (!m || !height) return kBadHandle;
    *height = m->Height();
    return kOk;
}

Status OpenCvFaceLibrary::CreateEmptyImage(ImageHandle* image) try {
    if (!image) return kBadArgument;
    *image = m_impl->Add(Image());
    return kOk;
} catch (const std::exception&) {
    return FailureStatus();
}

Status OpenCvFaceLibrary::ResizeImage(ImageHandle source, double ratio,
                                      ImageHandle destination) try {
    Image* src = m_impl->Find(source);
    Image* dst = m_impl->Find(destination);
    if (!src || !dst) return kBadHandle;
    if (src->Width() <= 0 || !std::isfinite(ratio) || ratio <= 0) return kBadArgument;
    const double w = std::max(1.0, std::round(src->Width() * ratio));
    const double h = std::max(1.0, std::round(src->Height() * ratio));
    if (w * h > kMaxResultPixels) return kBadArgument;
    const cv::Size size(static_cast<int>(w), static_cast<int>(h));

    // A picture still encoded decodes straight at the smallest scale the
    // result allows; that decode lives only as long as this call.
    cv::Mat reduced;
    const cv::Mat* from = &src->pixels;
    if (!src->encoded.isEmpty()) {
        if (!src->Decode(&reduced, src->ReductionFor(size.width, size.height))) return kFailed;
        from = &reduced;
    }
    if (from->empty()) return kBadArgument;
    const bool shrinking = size.width <= from->cols && size.height <= from->rows;
    cv::Mat out;
    cv::resize(*from, out, size, 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
    dst->encoded.clear();
    dst->pixels = std::move(out);
    return kOk;
} catch (const std::exception&) {
    return FailureStatus();
}

Status OpenCvFaceLibrary::CopyRect(ImageHandle source, int x1, int y1, int x2, int y2,
                                   ImageHandle destination) try {
    cv::Mat* src = m_impl->Pixels(source);
    Image* target = m_impl->Find(destination);
    if (!src || !target) return kBadHandle;
    target->encoded.clear();
    cv::Mat* dst = &target->pixels;
    const long long w = static_cast<long long>(x2) - x1;
    const long long h = static_cast<long long>(y2) - y1;
    if (w <= 0 || h <= 0 || w * h > kMaxResultPixels) {
        *dst = cv::Mat();
        return kBadArgument;
    }
    cv::Mat out(static_cast<int>(h), static_cast<int>(w), CV_8UC3, cv::Scalar::all(255));
    const cv::Rect wanted(x1, y1, static_cast<int>(w), static_cast<int>(h));
    const cv::Rect inside = wanted & cv::Rect(0, 0, src->cols, src->rows);
    if (!inside.empty()) (*src)(inside).copyTo(out(inside - wanted.tl()));
    *dst = std::move(out);
    return kOk;
} catch (const std::exception&) {
    return FailureStatus();
}

Status OpenCvFaceLibrary::SaveImageToBitmap(ImageHandle image, QImage* bitmap) try {
    cv::Mat* m = m_impl->Pixels(image);
    if (!m || !bitmap) return kBadHandle;
    if (m->empty()) {
        *bitmap = QImage();
        return kOk;
    }
    // The bitmap shares the pixels rather than copying them: it holds its own
    // reference to the matrix, which the library never writes into again (a
    // later operation on the handle replaces the matrix instead).
    auto* shared = new cv::Mat(*m);
    *bitmap = QImage(
        shared->data, shared->cols, shared->rows, static_cast<qsizetype>(shared->step),
        QImage::Format_BGR888, [](void* mat) { delete static_cast<cv::Mat*>(mat); }, shared);
    return kOk;
} catch (const std::exception&) {
    return FailureStatus();
}

Status OpenCvFaceLibrary::LoadImageFromBitmap(ImageHandle* image, const QImage& bitmap) try {
    if (!image) return kBadArgument;
    *image = 0;
    if (bitmap.isNull()) return kBadArgument;
    const QImage bgr = bitmap.convertToFormat(QImage::Format_BGR888);
    // Qt reports a failed allocation with a null image, not an exception.
    if (bgr.isNull()) return kOutOfMemory;
    Image copied;
    cv::Mat(bgr.height(), bgr.width(), CV_8UC3, const_cast<uchar*>(bgr.constBits()),
            static_cast<size_t>(bgr.bytesPerLine()))
        .copyTo(copied.pixels);
    *image = m_impl->Add(std::move(copied));
    return kOk;
} catch (const std::exception&) {
    return FailureStatus();
}

Status OpenCvFaceLibrary::FreeImage(ImageHandle image) {
    auto it = m_impl->images.find(image);
    if (it == m_impl->images.end()) return kBadHandle;
    m_impl->Recycle(&it->second.encoded);
    m_impl->images.erase(it);
    return kOk;
}

Status OpenCvFaceLibrary::TurnImage(ImageHandle image, int quarterTurns) try {
    Image* m = m_impl->Find(image);
    if (!m) return kBadHandle;
    const int turns = ((quarterTurns % 4) + 4) % 4;
    // Still encoded: turned as it is decoded, so a resize still decodes it
    // straight at a reduced scale.
    if (!m->encoded.isEmpty())
        m->turns = (m->turns + turns) % 4;
    else
        Turn(&m->pixels, turns);
    return kOk;
} catch (const std::exception&) {
    return FailureStatus();
}

Status OpenCvFaceLibrary::SetFaceDetectionParameters(bool /*handleArbitraryRotations*/,
                                                     bool /*determineRotationAngle*/,
                                                     int internalResizeWidth) {
    if (internalResizeWidth <= 0) return kBadArgument;
    m_impl->internalWidth = internalResizeWidth;
    return kOk;
}

Status OpenCvFaceLibrary::SetFaceDetectionThreshold(int threshold) {
    m_impl->threshold = threshold;
    return kOk;
}

Status OpenCvFaceLibrary::DetectFace(ImageHandle image, TFacePosition* position) {
    return DetectFace(image, position, nullptr);
}

Status OpenCvFaceLibrary::DetectFace(ImageHandle image, TFacePosition* position,
                                     DetectionReport* report) try {
    cv::Mat* m = m_impl->Pixels(image);
    if (!m || !position) return kBadHandle;
    if (m->empty()) return kNoFace;

    // Search a copy at the internal width, its longer side bounded; map the
    // result back to the image.
    const int width = m_impl->internalWidth;
    const double scale = std::min(static_cast<double>(width) / m->cols,
                                  static_cast<double>(kMaxSearchSideRatio) * width / m->rows);
    cv::Mat searched;
    const cv::Size size(std::max(1, static_cast<int>(std::lround(m->cols * scale))),
                        std::max(1, static_cast<int>(std::lround(m->rows * scale))));
    cv::resize(*m, searched, size, 0, 0, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);

    std::optional<FoundFace> face;
    if (m_impl->detector == Detector::BlazeFace) {
        const double minScore = std::clamp(0.5 + 0.05 * m_impl->threshold, 0.0, 0.999);
        face = m_impl->blazeFace.Find(searched, minScore, report);
    } else if (m_impl->detector == Detector::LbpCascade) {
        face = m_impl->cascade.Detect(searched, m_impl->threshold);
    }
    if (!face) return kNoFace;

    position->CenterX = static_cast<std::int32_t>(std::lround(face->center.x / scale));
    position->CenterY = static_cast<std::int32_t>(std::lround(face->center.y / scale));
    position->FaceWidth = static_cast<std::int32_t>(std::lround(face->width / scale));
    position->Angle = face->angle;
    position->Score = face->score;
    position->LongRange = face->longRange;
    if (position->FaceWidth <= 0) return kNoFace;
    return kOk;
} catch (const std::exception&) {
    return FailureStatus();
}

void OpenCvFaceLibrary::ReleaseHeld() {
    RecyclingAllocator::ForProcess().ReleaseKept();
    SpareBytes::ForProcess().Release();
}

int OpenCvFaceLibrary::LiveImageCount() const {
    return static_cast<int>(m_impl->images.size());
}

std::unique_ptr<FaceLibrary> OpenCvFaceLibrary::NewInstance() const {
    auto made = std::make_unique<OpenCvFaceLibrary>(m_impl->options);
    if (m_impl->initialized) made->m_impl->expectedModels = m_impl->LoadedModels();
    return made;
}

}  // namespace facelib
