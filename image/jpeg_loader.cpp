// TPixmapLoaderJPG: decodes JPEG data with libjpeg through a silent error
// manager and a source manager that reads the stream in 4096-byte blocks.
// Data that ends early still gives the whole image, with a notice of how much
// of it the file held: the rows past the end are filled in without decoding
// them. A header claiming far more rows than its data can hold is refused
// before anything is allocated, and a file that cannot be read with the reason.
// libjpeg reports errors by longjmp, so everything between a setjmp and the
// library stays plain C data; pixmaps and strings live in the caller's frame.
#include "image/jpeg_loader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr size_t kSourceBlockBytes = 4096;

// Data that holds under this share of an image's rows is refused rather than
// filled in: a header of a 40000 x 30000 image over a few hundred bytes of
// data would otherwise cost seconds and gigabytes for a picture of nothing.
constexpr long long kLeastRowsHeldPercent = 1;

// The fewest bits a block of the first scan can be coded in with Huffman
// codes: a sequential block needs a DC code and an end-of-block code (or AC
// codes), each at least one bit; a progressive DC scan at least one bit. An
// arithmetic coder can code a block in a small fraction of a bit, so its data
// sets no such bound.
constexpr long long kLeastSequentialBlockBits = 2;
constexpr long long kLeastProgressiveBlockBits = 1;

// What libjpeg gives for a block without data (every coefficient 0): the
// middle value in every component, which is the same grey in RGB.
constexpr unsigned char kFillSample = 128;

// libjpeg's own working memory. A progressive image keeps every coefficient
// (2 bytes a sample) until its last scan, so allow twice the largest accepted
// image plus room for tables; beyond that the decode fails instead of growing.
long MaxDecoderMemory() { return static_cast<long>(2 * MaxImageBytes() + (64LL << 20)); }

struct ErrorManager {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer converts back to ours
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // Where the compressed data first ran out inside a scan (libpng's
    // "premature end of data segment"): rows of that scan complete, and the scan.
    bool data_ran_out;
    JDIMENSION rows_held;
    int scan;
};

struct SourceManager {
    jpeg_source_mgr pub;  // first, as above
    TStream* stream;
    bool delivered;    // some fill has handed the library real bytes
    bool empty;        // the very first fill got none
    bool ended_early;  // a later fill got none: the end-of-image marker stood in
    // Where the data first ended: the rows of the complete rows of MCUs before
    // it, and the scan (from 1) it ended in.
    JDIMENSION ended_at_row;
    int ended_in_scan;
    int read_error;  // the system's reason when reading failed, 0 otherwise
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

// Warnings and trace messages are dropped; the first warning that the scan
// data ran out notes how far the scan had come: each complete row of MCUs is
// max_v_samp_factor x 8 rows of the image at the default scale.
void OutputMessage(j_common_ptr) {}
void EmitMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (level >= 0 || info->err->msg_code != JWRN_HIT_MARKER || errors->data_ran_out ||
        info->is_decompressor == FALSE) {
        return;
    }
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    const unsigned long rows = static_cast<unsigned long>(decompress->input_iMCU_row) *
                               decompress->max_v_samp_factor * DCTSIZE;
    errors->data_ran_out = true;
    errors->rows_held =
        static_cast<JDIMENSION>(std::min<unsigned long>(rows, decompress->image_height));
    errors->scan = decompress->input_scan_number;
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info) {
    auto* source = reinterpret_cast<SourceManager*>(info->src);
    size_t got = source->stream->Read(source->block, kSourceBlockBytes);
    if (got == 0 && source->stream->ReadError() != 0) {
        // Not the end of the data: the file could not be read.
        source->read_error = source->stream->ReadError();
        ERREXIT(info, JERR_INPUT_EOF);
    }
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
        if (!source->ended_early) {
            const unsigned long rows = static_cast<unsigned long>(info->input_iMCU_row) *
                                       info->max_v_samp_factor * DCTSIZE;
            source->ended_at_row =
                static_cast<JDIMENSION>(std::min<unsigned long>(rows, info->image_height));
            source->ended_in_scan = info->input_scan_number;
        }
        source->ended_early = true;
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

// The rows of one row of MCUs.
JDIMENSION RowsOfMcuRow(const jpeg_decompress_struct& info) {
    return static_cast<JDIMENSION>(info.max_v_samp_factor * DCTSIZE);
}

// Once the data has ended inside the first scan, every row of MCUs after that
// point has no data in any component and decodes to the fill value; the row
// the data ended in and the next ones that see it are still decoded: a
// progressive image's block smoothing reaches two rows of blocks (of a 4:2:0
// image's colour, two rows of MCUs) and the upsampling one row more.
constexpr unsigned long kMcuRowsSeeingTheEnd = 4;

// The image's height while the data has not ended.
JDIMENSION RowsWorthDecoding(const JpegDecode& decode) {
    const jpeg_decompress_struct& info = decode.info;
    const SourceManager& source = decode.source;
    if (!source.ended_early || source.ended_in_scan != 1) {
        return info.output_height;
    }
    const unsigned long rows =
        static_cast<unsigned long>(source.ended_at_row) + kMcuRowsSeeingTheEnd * RowsOfMcuRow(info);
    return static_cast<JDIMENSION>(std::min<unsigned long>(rows, info.output_height));
}

// Decodes the scanlines, top row first, straight into rows pitch bytes apart,
// as far as the data reaches.
bool DecodeJpegRows(JpegDecode* decode, unsigned char* pixels, long pitch) {
    if (setjmp(decode->errors.jump)) {
        return false;
    }
    jpeg_decompress_struct& info = decode->info;
    while (info.output_scanline < RowsWorthDecoding(*decode)) {
        JSAMPROW row = pixels + info.output_scanline * pitch;
        jpeg_read_scanlines(&info, &row, 1);
    }
    return true;
}

// Fills the rows the decode did not reach. Only once the image is kept: the
// pixmap's pages are touched here, all of them for a large header over data
// that held a few rows.
void FillUndecodedRows(const jpeg_decompress_struct& info, unsigned char* pixels, long pitch) {
    const size_t row_bytes = static_cast<size_t>(info.output_width) * info.output_components;
    for (JDIMENSION y = info.output_scanline; y < info.output_height; ++y) {
        std::memset(pixels + y * pitch, kFillSample, row_bytes);
    }
}

// The most rows the data after the first scan's header could hold, or none
// when that is not known (an arithmetic coder, a stream of unknown size): each
// block of the first scan takes at least the bits above.
std::optional<unsigned long long> MostRowsTheDataHolds(const JpegDecode& decode, TStream& stream) {
    const jpeg_decompress_struct& info = decode.info;
    const long size = stream.Size();
    const long position = stream.Position();
    const long long unread = static_cast<long long>(info.src->bytes_in_buffer);
    if (info.arith_code || size < 0 || position < 0 || position - unread > size) {
        return std::nullopt;
    }
    const long long block_bits =
        info.progressive_mode ? kLeastProgressiveBlockBits : kLeastSequentialBlockBits;
    long long blocks_per_mcu_row = 0;
    for (int i = 0; i < info.comps_in_scan; ++i) {
        const jpeg_component_info& component = *info.cur_comp_info[i];
        blocks_per_mcu_row +=
            static_cast<long long>(component.width_in_blocks) * component.v_samp_factor;
    }
    if (blocks_per_mcu_row <= 0) {
        return std::nullopt;
    }
    const unsigned long long data_bits =
        static_cast<unsigned long long>(size - (position - unread)) * 8;
    const unsigned long long mcu_rows =
        data_bits / static_cast<unsigned long long>(block_bits * blocks_per_mcu_row) + 1;
    return std::min<unsigned long long>(mcu_rows * RowsOfMcuRow(info), info.image_height);
}

// The refusal of data that holds under kLeastRowsHeldPercent of the rows.
bool HoldsTooFewRows(unsigned long long rows, JDIMENSION height, LoadFailure& failure) {
    if (rows * 100 >= static_cast<unsigned long long>(height) * kLeastRowsHeldPercent) {
        return false;
    }
    failure = {LoadFailure::kDamaged, "damaged JPEG data (the file holds data for at most " +
                                          std::to_string(rows) + " of its " +
                                          std::to_string(height) + " rows)"};
    return true;
}

// Releases libjpeg's memory whatever state the decode ended in.
struct DecompressorRelease {
    JpegDecode* decode;
    ~DecompressorRelease() { jpeg_destroy_decompress(&decode->info); }
};

LoadFailure CannotRead(int error) {
    return {LoadFailure::kCannotOpen, std::string("cannot read (") + std::strerror(error) + ")"};
}

LoadFailure DescribeHeaderFailure(const JpegDecode& decode) {
    if (decode.source.read_error != 0) {
        return CannotRead(decode.source.read_error);
    }
    if (decode.source.empty) {
        return {LoadFailure::kUnrecognised,
                "not a " + ChainFormatTitles() + " image (the file is empty)"};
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
    if (decode.source.read_error != 0) {
        return CannotRead(decode.source.read_error);
    }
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

// What the user is told about a JPEG whose data ended before the image did.
std::string DescribeEarlyEnd(const JpegDecode& decode) {
    const jpeg_decompress_struct& info = decode.info;
    const ErrorManager& errors = decode.errors;
    const JDIMENSION rows = errors.data_ran_out ? errors.rows_held : info.image_height;
    std::string text = "the JPEG data ends early: the file held " + std::to_string(rows) + " of " +
                       std::to_string(info.image_height) + " rows";
    if (info.progressive_mode && errors.data_ran_out) {
        text += " of scan " + std::to_string(errors.scan) + " of its progressive image";
    }
    return text + ", the rest is filled in";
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
    // A progressive image starts with the DC values of its blocks; one that
    // does not (libjpeg reads it with a warning, as if they were all zero) can
    // code a whole image of empty blocks in a few bytes.
    if (info.progressive_mode && info.Ss != 0) {
        failure = {LoadFailure::kDamaged,
                   "damaged JPEG data (the first scan of a progressive image is not a DC scan)"};
        return nullptr;
    }
    const std::optional<unsigned long long> most_rows = MostRowsTheDataHolds(*decode, stream);
    if (most_rows && HoldsTooFewRows(*most_rows, info.image_height, failure)) {
        return nullptr;
    }
    if (!StartJpegDecompress(decode.get())) {
        failure = DescribeDecodeFailure(*decode);
        return nullptr;
    }
    // Where the data sets no bound, a header over a few bytes may still name
    // gigabytes: the pixmap's pages are then faulted in as rows are decoded,
    // so such a file costs no memory before it is refused below.
    PixmapRef pixmap = TPixmap::Create(static_cast<int>(info.output_width),
                                       static_cast<int>(info.output_height), format, kRowAlignment,
                                       most_rows ? TPixmap::kFaultNow : TPixmap::kFaultOnUse);
    if (!DecodeJpegRows(decode.get(), pixmap->pixels, pixmap->pitch)) {
        failure = DescribeDecodeFailure(*decode);
        return nullptr;
    }
    // An arithmetic coder's data sets no bound before the decode (see
    // MostRowsTheDataHolds), so a few hundred bytes may still name gigabytes
    // of rows: where the data ran out is known only now, before the fill.
    if (decode->source.ended_early && decode->source.ended_in_scan == 1 &&
        HoldsTooFewRows(decode->source.ended_at_row, info.image_height, failure)) {
        return nullptr;
    }
    FillUndecodedRows(info, pixmap->pixels, pixmap->pitch);
    if (decode->source.ended_early) {
        failure.notice = DescribeEarlyEnd(*decode);
    }
    return pixmap;
}

TPixmapLoader& JpegChainLoader() {
    static TPixmapLoaderJPG loader;
    return loader;
}

bool IsJpegData(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}
