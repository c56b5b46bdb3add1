// TPixmapLoaderJPG: decodes JPEG data with libjpeg through a silent error
// manager and a source manager that reads the stream in 4096-byte blocks.
// libjpeg reports errors by longjmp, so everything between a setjmp and the
// library stays plain C data; pixmaps and strings live in the caller's frame.
#include "image/jpeg_loader.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr size_t kSourceBlockBytes = 4096;

// libjpeg's own working memory. A progressive image keeps every coefficient
// (2 bytes a sample) until its last scan, so allow twice the largest accepted
// image plus room for tables; beyond that the decode fails instead of growing.
long MaxDecoderMemory() { return static_cast<long>(2 * MaxImageBytes() + (64LL << 20)); }

struct ErrorManager {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer converts back to ours
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct SourceManager {
    jpeg_source_mgr pub;  // first, as above
    TStream* stream;
    bool delivered;  // some fill has handed the library real bytes
    bool empty;      // the very first fill got none
    JOCTET block[kSourceBlockBytes];
};

struct JpegDecode {
    jpeg_decompress_struct info;
    ErrorManager errors;
    SourceManager source;
};

// Any error abandons the decode: keep the library's text and jump back.
void ErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    longjmp(errors->jump, 1);
}

// Warnings and trace messages are dropped.
void OutputMessage(j_common_ptr) {}
void EmitMessage(j_common_ptr, int) {}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info) {
    auto* source = reinterpret_cast<SourceManager*>(info->src);
    size_t got = source->stream->Read(source->block, kSourceBlockBytes);
    if (got == 0) {
        if (!source->delivered) {
            source->empty = true;
            ERREXIT(info, JERR_INPUT_EMPTY);
        }
        // The data ends early: an end-of-image marker lets the library finish
        // the image from what it has, filling the rows the data did not reach.
        source->block[0] = 0xFF;
        source->block[1] = JPEG_EOI;
        got = 2;
    }
    source->delivered = true;
    source->pub.next_input_byte = source->block;
    source->pub.bytes_in_buffer = got;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    jpeg_source_mgr* source = info->src;
    if (count <= 0) {
        return;
    }
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        FillInputBuffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

void PrepareDecode(JpegDecode* decode, TStream* stream) {
    decode->info.err = jpeg_std_error(&decode->errors.pub);
    decode->errors.pub.error_exit = ErrorExit;
    decode->errors.pub.output_message = OutputMessage;
    decode->errors.pub.emit_message = EmitMessage;
    SourceManager& source = decode->source;
    source.pub.init_source = InitSource;
    source.pub.fill_input_buffer = FillInputBuffer;
    source.pub.skip_input_data = SkipInputData;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = TermSource;
    source.pub.next_input_byte = nullptr;
    source.pub.bytes_in_buffer = 0;
    source.stream = stream;
}

// Creates the decompressor, reads the header (an image is required) and works
// out the output size under the default parameters. False on any error.
bool ReadJpegHeader(JpegDecode* decode) {
    if (setjmp(decode->errors.jump)) {
        return false;
    }
    jpeg_create_decompress(&decode->info);
    decode->info.mem->max_memory_to_use = MaxDecoderMemory();
    decode->info.src = &decode->source.pub;
    if (jpeg_read_header(&decode->info, TRUE) != JPEG_HEADER_OK) {
        return false;
    }
    jpeg_calc_output_dimensions(&decode->info);
    return true;
}

// Starts decompression: the tables are checked and libjpeg sets up its own
// memory (all of it, for a progressive image) before the pixmap exists, so a
// header with missing or broken tables costs no pixel memory. False on any
// error, or when starting changed the output size the pixmap is made for.
bool StartJpegDecompress(JpegDecode* decode) {
    if (setjmp(decode->errors.jump)) {
        return false;
    }
    jpeg_decompress_struct& info = decode->info;
    const JDIMENSION width = info.output_width;
    const JDIMENSION height = info.output_height;
    const int components = info.output_components;
    jpeg_start_decompress(&info);
    return info.output_width == width && info.output_height == height &&
           info.output_components == components;
}

// Decodes every scanline, top row first, straight into rows pitch bytes apart.
bool DecodeJpegRows(JpegDecode* decode, unsigned char* pixels, long pitch) {
    if (setjmp(decode->errors.jump)) {
        return false;
    }
    jpeg_decompress_struct& info = decode->info;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + info.output_scanline * pitch;
        jpeg_read_scanlines(&info, &row, 1);
    }
    return true;
}

// Releases libjpeg's memory whatever state the decode ended in.
struct DecompressorRelease {
    JpegDecode* decode;
    ~DecompressorRelease() { jpeg_destroy_decompress(&decode->info); }
};

LoadFailure DescribeHeaderFailure(const JpegDecode& decode) {
    if (decode.source.empty) {
        return {LoadFailure::kUnrecognised, "not a PNG or JPEG image (the file is empty)"};
    }
    const std::string message = decode.errors.message;
    switch (decode.errors.pub.msg_code) {
        case JERR_NO_SOI:
            return {LoadFailure::kUnrecognised, ""};
        case JERR_BAD_PRECISION:
        case JERR_NOT_COMPILED:
        case JERR_ARITH_NOTIMPL:
            return {LoadFailure::kUnsupported, "unsupported JPEG data (" + message + ")"};
        case JERR_OUT_OF_MEMORY:
        case JERR_NO_BACKING_STORE:
        case JERR_IMAGE_TOO_BIG:
        case JERR_WIDTH_OVERFLOW:
            return {LoadFailure::kTooLarge, "image too large (" + message + ")"};
        default:
            if (message.empty()) {
                return {LoadFailure::kDamaged, "damaged JPEG data (no image)"};
            }
            return {LoadFailure::kDamaged, "damaged JPEG data (" + message + ")"};
    }
}

// A failure once the header was read: running out of decoder memory is "too
// large", anything else damaged data.
LoadFailure DescribeDecodeFailure(const JpegDecode& decode) {
    const std::string message = decode.errors.message;
    switch (decode.errors.pub.msg_code) {
        case JERR_OUT_OF_MEMORY:
        case JERR_NO_BACKING_STORE:
            return {LoadFailure::kTooLarge, "image too large (" + message + ")"};
        default:
            return {LoadFailure::kDamaged,
                    "damaged JPEG data (" + (message.empty() ? "bad output size" : message) + ")"};
    }
}

}  // namespace

PixmapRef TPixmapLoaderJPG::LoadPixmap(TStream& stream, LoadFailure& failure) {
    // Zeroed, so the release below is safe even if creation itself failed.
    auto decode = std::make_unique<JpegDecode>();
    PrepareDecode(decode.get(), &stream);
    DecompressorRelease release{decode.get()};

    if (!ReadJpegHeader(decode.get())) {
        failure = DescribeHeaderFailure(*decode);
        return nullptr;
    }
    const jpeg_decompress_struct& info = decode->info;
    int format;
    switch (info.output_components) {
        case 1:
            format = PIXEL_GREY8;
            break;
        case 3:
            format = PIXEL_RGB888;
            break;
        default: {
            const std::string count = std::to_string(info.output_components);
            const bool cmyk =
                info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
            failure = {LoadFailure::kUnsupported,
                       (cmyk ? "CMYK JPEG is not supported (" : "JPEG is not supported (") + count +
                           " colour components)"};
            return nullptr;
        }
    }
    if (info.output_width == 0 || info.output_height == 0) {
        failure = {LoadFailure::kDamaged, "damaged JPEG data (the image is empty)"};
        return nullptr;
    }
    if (!WithinImageLimits(info.output_width, info.output_height, info.output_components,
                           failure)) {
        return nullptr;
    }
    if (!StartJpegDecompress(decode.get())) {
        failure = DescribeDecodeFailure(*decode);
        return nullptr;
    }
    PixmapRef pixmap = TPixmap::Create(static_cast<int>(info.output_width),
                                       static_cast<int>(info.output_height), format, 4);
    if (!DecodeJpegRows(decode.get(), pixmap->pixels, pixmap->pitch)) {
        failure = DescribeDecodeFailure(*decode);
        return nullptr;
    }
    return pixmap;
}
