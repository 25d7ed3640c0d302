#include "JpegFile.h"

#include <libexif/exif-data.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <opencv2/core.hpp>

// After the standard headers: jpeglib.h needs FILE and size_t declared.
#include <jpeglib.h>
// After jpeglib.h, whose configuration decides which warnings exist.
#include <jerror.h>

namespace facelib {
namespace {

// libjpeg's error manager first, so the library's err pointer finds the rest.
struct Session {
    jpeg_error_mgr error;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    bool endedEarly = false;
    bool inImageData = false;
    bool outOfMemory = false;
    unsigned scannedComponents = 0;  // a bit for each component some scan carried
    // The first EXIF block, pointing into the caller's bytes; later APP1
    // segments are skipped unread.
    const JOCTET* exif = nullptr;
    unsigned exifLength = 0;
};

// Webcams and some encoders leave a byte or two after the image data; a
// decoder that damaged data has put out of step leaves hundreds or thousands,
// and the rows it made from them are garbage.
constexpr int kMaxPaddingBytes = 16;

[[noreturn]] void Abandon(j_common_ptr info) {
    if (info->err->msg_code == JERR_OUT_OF_MEMORY)
        reinterpret_cast<Session*>(info->err)->outOfMemory = true;
    std::longjmp(reinterpret_cast<Session*>(info->err)->jump, 1);
}

// Whether the end of the data came before the last row of blocks was being
// read: the rows after it never arrived. The arithmetic decoder, unlike the
// Huffman one, says nothing else when its data runs out.
bool EndedBeforeLastRow(j_common_ptr info) {
    if (!info->is_decompressor) return false;
    const auto* d = reinterpret_cast<j_decompress_ptr>(info);
    return d->input_iMCU_row + 1 < d->total_iMCU_rows;
}

// libjpeg only warns when data is missing or damaged and fills the gap with
// grey; such a picture did not load. Bytes between segments it merely skips.
// The end of the file on the last row alone is noted: the decoder reads ahead,
// so a file that lacks only its end marker reaches it too, with every row intact.
void OnMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    switch (info->err->msg_code) {
        case JWRN_ARITH_BAD_CODE:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
            Abandon(info);
        case JWRN_EXTRANEOUS_DATA:
            if (reinterpret_cast<Session*>(info->err)->inImageData &&
                info->err->msg_parm.i[0] > kMaxPaddingBytes)
                Abandon(info);
            break;
        case JWRN_JPEG_EOF:
            if (EndedBeforeLastRow(info)) Abandon(info);
            reinterpret_cast<Session*>(info->err)->endedEarly = true;
            break;
        default:
            break;
    }
}

// Called at least once while each scan is read, after its header.
void OnProgress(j_common_ptr info) {
    if (!info->is_decompressor) return;
    const auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number > JpegFile::kMaxScans) Abandon(info);
    for (int i = 0; i < d->comps_in_scan; ++i)
        reinterpret_cast<Session*>(info->err)->scannedComponents |=
            1u << d->cur_comp_info[i]->component_index;
}

// One byte from the source; false only when a suspending source has none yet.
bool NextByte(j_decompress_ptr info, unsigned* byte) {
    jpeg_source_mgr* source = info->src;
    if (source->bytes_in_buffer == 0 && !source->fill_input_buffer(info)) return false;
    --source->bytes_in_buffer;
    *byte = *source->next_input_byte++;
    return true;
}

// Keeps only the first EXIF block. libjpeg's own saving keeps every APP1 in a
// list it walks from the start for each new one: thousands of empty segments
// took minutes.
boolean OnApp1(j_decompress_ptr info) {
    unsigned high = 0, low = 0;
    if (!NextByte(info, &high) || !NextByte(info, &low)) return FALSE;
    const long length = static_cast<long>(high << 8 | low) - 2;
    if (length <= 0) return TRUE;
    auto* session = reinterpret_cast<Session*>(info->err);
    jpeg_source_mgr* source = info->src;
    // The memory source holds the whole file in one piece: the block is
    // already there to point at.
    if (!session->exif && static_cast<unsigned long>(length) <= source->bytes_in_buffer &&
        length >= 6 && std::memcmp(source->next_input_byte, "Exif\0\0", 6) == 0) {
        session->exif = source->next_input_byte;
        session->exifLength = static_cast<unsigned>(length);
    }
    source->skip_input_data(info, length);
    return TRUE;
}

// Call after setjmp(session->jump): any error from here on jumps there.
void Begin(jpeg_decompress_struct* info, Session* session, const QByteArray& bytes) {
    jpeg_create_decompress(info);
    info->mem->max_memory_to_use = JpegFile::kMaxDecoderMemory;
    session->progress = {};
    session->progress.progress_monitor = OnProgress;
    info->progress = &session->progress;
    jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_set_marker_processor(info, JPEG_APP0 + 1, OnApp1);
    jpeg_read_header(info, TRUE);
}

void Prepare(jpeg_decompress_struct* info, Session* session) {
    info->err = jpeg_std_error(&session->error);
    session->error.error_exit = Abandon;
    session->error.emit_message = OnMessage;
}

bool Convertible(J_COLOR_SPACE space) {
    return space == JCS_GRAYSCALE || space == JCS_YCbCr || space == JCS_RGB || space == JCS_CMYK ||
           space == JCS_YCCK;
}

int ExifOrientation(const unsigned char* data, unsigned size) {
    ExifData* exif = exif_data_new();
    if (!exif) return 1;
    // Read only: the library must not add tags the block lacks.
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif, data, size);
    int orientation = 1;
    const ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2) {
        const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
        if (value >= 1 && value <= 8) orientation = value;
    }
    exif_data_unref(exif);
    return orientation;
}

// The first EXIF block decides, as in common viewers; XMP and others also
// use APP1 and are passed over.
int OrientationOf(const Session& session) {
    return session.exif ? ExifOrientation(session.exif, session.exifLength) : 1;
}

// Of a progressive file, whether every coefficient of every component
// arrived in some scan, at whatever precision: a scan script that stops short
// of the last refinement bits (as phones and web tools write them) leaves a
// picture every viewer shows whole. A file cut before a band and closed with
// an end marker, as repair tools write it, or one that never sends a band,
// decodes cleanly into a blurred mosaic; libjpeg marks such a coefficient -1.
bool EveryCoefficientArrived(const jpeg_decompress_struct& info) {
    if (!info.progressive_mode) return true;
    if (!info.coef_bits) return false;
    for (int c = 0; c < info.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (info.coef_bits[c][k] < 0) return false;
    return true;
}

// Of a sequential file in one scan per component, whether every component
// had its scan. Cut between scans and closed with an end marker, it decodes
// cleanly with the missing colours grey.
bool EveryComponentScanned(const jpeg_decompress_struct& info, const Session& session) {
    if (info.progressive_mode) return true;
    return session.scannedComponents == (1u << info.num_components) - 1;
}

bool WithinLimits(const jpeg_decompress_struct& info) {
    return Convertible(info.jpeg_color_space) && info.image_width > 0 && info.image_height > 0 &&
           static_cast<long long>(info.image_width) * info.image_height <= kMaxImagePixels;
}

// Adobe's inverted CMYK, as Photoshop writes it: 255 is no ink.
void CmykRowToBgr(const JSAMPLE* cmyk, unsigned width, unsigned char* bgr) {
    for (unsigned x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const unsigned k = cmyk[3];
        bgr[0] = static_cast<unsigned char>((cmyk[2] * k + 127) / 255);
        bgr[1] = static_cast<unsigned char>((cmyk[1] * k + 127) / 255);
        bgr[2] = static_cast<unsigned char>((cmyk[0] * k + 127) / 255);
    }
}

void Upright(cv::Mat* m, int orientation) {
    cv::Mat turned;
    switch (orientation) {
        case 2:
            cv::flip(*m, turned, 1);
            break;
        case 3:
            cv::rotate(*m, turned, cv::ROTATE_180);
            break;
        case 4:
            cv::flip(*m, turned, 0);
            break;
        case 5:
            cv::transpose(*m, turned);
            break;
        case 6:
            cv::rotate(*m, turned, cv::ROTATE_90_CLOCKWISE);
            break;
        case 7:
            cv::transpose(*m, turned);
            cv::flip(turned, turned, -1);
            break;
        case 8:
            cv::rotate(*m, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
            break;
        default:
            return;
    }
    *m = std::move(turned);
}

}  // namespace

std::optional<ImageHeader> JpegFile::ReadHeader(const QByteArray& bytes) {
    jpeg_decompress_struct info;
    Session session;
    Prepare(&info, &session);
    if (setjmp(session.jump)) {
        jpeg_destroy_decompress(&info);
        if (session.outOfMemory) throw std::bad_alloc();
        return std::nullopt;
    }
    Begin(&info, &session, bytes);
    const bool usable = WithinLimits(info);
    // Noise at quality 100 without subsampling takes under 1.4 bytes a sample;
    // two bytes a sample leave room for restart markers and many scans.
    const long long headerBytes = bytes.size() - static_cast<long long>(info.src->bytes_in_buffer);
    const long long samples =
        static_cast<long long>(info.image_width) * info.image_height * info.num_components;
    const ImageHeader header{ImageFormat::Jpeg, static_cast<int>(info.image_width),
                             static_cast<int>(info.image_height), OrientationOf(session),
                             headerBytes + 2 * samples + kTrailingBytes};
    jpeg_destroy_decompress(&info);
    if (!usable) return std::nullopt;
    return header;
}

bool JpegFile::Decode(const QByteArray& bytes, int reduction, cv::Mat* bgr) {
    // Nothing with a destructor may live between setjmp and a jump to it: the
    // pixels go straight into *bgr and any row buffer comes from libjpeg's pool.
    jpeg_decompress_struct info;
    Session session;
    Prepare(&info, &session);
    if (setjmp(session.jump)) {
        jpeg_destroy_decompress(&info);
        bgr->release();
        // Not a fault of the file: the library turns it into its own status.
        if (session.outOfMemory) throw std::bad_alloc();
        return false;
    }
    Begin(&info, &session, bytes);
    session.inImageData = true;
    if (!WithinLimits(info)) Abandon(reinterpret_cast<j_common_ptr>(&info));
    const int orientation = OrientationOf(session);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    info.scale_num = 1;
    info.scale_denom = reduction == 2 || reduction == 4 || reduction == 8 ? reduction : 1;
    jpeg_start_decompress(&info);
    // A file in several scans has been read to its end marker by now.
    if (jpeg_has_multiple_scans(&info) &&
        (!EveryCoefficientArrived(info) || !EveryComponentScanned(info, session)))
        Abandon(reinterpret_cast<j_common_ptr>(&info));
    bool made = true;
    try {
        bgr->create(static_cast<int>(info.output_height), static_cast<int>(info.output_width),
                    CV_8UC3);
    } catch (...) {
        made = false;  // a jump out of a handler would leave the exception behind
    }
    if (!made) {
        session.outOfMemory = true;
        Abandon(reinterpret_cast<j_common_ptr>(&info));
    }
    JSAMPARRAY cmykRow = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                          JPOOL_IMAGE, info.output_width * 4, 1)
                              : nullptr;
    while (info.output_scanline < info.output_height) {
        unsigned char* out = bgr->ptr(static_cast<int>(info.output_scanline));
        JSAMPROW row = cmyk ? cmykRow[0] : out;
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk) CmykRowToBgr(row, info.output_width, out);
    }
    // Of a file in several scans, one that ends early lacks whole scans: some
    // colour or detail never arrived even though every row came out.
    if (session.endedEarly && jpeg_has_multiple_scans(&info))
        Abandon(reinterpret_cast<j_common_ptr>(&info));
    // Reads on to the end marker, so that what the last scan left unread is seen.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    Upright(bgr, orientation);
    return true;
}

}  // namespace facelib
