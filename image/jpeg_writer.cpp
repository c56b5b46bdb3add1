// libjpeg reports errors by longjmp, so the part between the setjmp and the
// library holds plain C data only; the row buffer lives in the caller's frame.
#include "image/jpeg_writer.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "image/gpano_xmp.h"
#include "image/png_writer.h"
#include "image/sample_rows.h"

namespace {

constexpr size_t kBlockBytes = 64 << 10;

struct ErrorManager {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer converts back to ours
    jmp_buf jump;
};

struct Destination {
    jpeg_destination_mgr pub;  // first, as above
    TStream* stream;
    bool write_failed;
    int write_errno;
    JOCTET block[kBlockBytes];
};

struct JpegEncode {
    jpeg_compress_struct info;
    ErrorManager errors;
    Destination destination;
};

// libjpeg calls this instead of exiting; err points at pub, the first member, so the cast recovers
// the ErrorManager, and longjmp with 1 makes the most recently armed setjmp return nonzero, which
// is the one in WriteJpeg once that has run.
void ErrorExit(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
// Discards libjpeg's warning and trace text, so nothing is printed on the console.
void OutputMessage(j_common_ptr) {}

// libjpeg calls this from jpeg_start_compress: the whole block is handed out empty.
void InitDestination(j_compress_ptr info) {
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    destination->pub.next_output_byte = destination->block;
    destination->pub.free_in_buffer = kBlockBytes;
}

// errno is taken straight after the failed Write, so that a later libjpeg call or the longjmp
// cannot replace it; the encoder's caller reports it as kWriteFailed.
bool Deliver(Destination* destination, size_t bytes) {
    if (destination->stream->Write(destination->block, bytes) != bytes) {
        destination->write_failed = true;
        destination->write_errno = errno;
        return false;
    }
    return true;
}

// libjpeg calls this only when the block is full, so all kBlockBytes are delivered; on failure
// ERREXIT longjmps out and TRUE is never returned.
boolean EmptyOutputBuffer(j_compress_ptr info) {
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    if (!Deliver(destination, kBlockBytes)) {
        ERREXIT(info, JERR_FILE_WRITE);
    }
    destination->pub.next_output_byte = destination->block;
    destination->pub.free_in_buffer = kBlockBytes;
    return TRUE;
}

// Called by jpeg_finish_compress to flush the last part block: with 1000 bytes written since the
// last flush, free_in_buffer is 65536 - 1000 and Deliver writes 1000.
void TermDestination(j_compress_ptr info) {
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    if (!Deliver(destination, kBlockBytes - destination->pub.free_in_buffer)) {
        ERREXIT(info, JERR_FILE_WRITE);
    }
}

// The whole file; false when libjpeg stopped with an error.
bool WriteJpeg(JpegEncode* encode, const TPixmap* pixels, const TEncodeRequest* request,
               int channels, uint8_t* row) {
    // Any libjpeg error from here to the end of the file comes back here through ErrorExit, and
    // the encode is then reported as refused or failed.
    if (setjmp(encode->errors.jump)) {
        return false;
    }
    jpeg_compress_struct& info = encode->info;
    info.image_width = static_cast<JDIMENSION>(pixels->width);
    info.image_height = static_cast<JDIMENSION>(pixels->height);
    info.input_components = channels;
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults chooses its component settings from in_color_space, so the colour space
    // has to be set before it.
    jpeg_set_defaults(&info);
    // The final TRUE forces baseline quantisation tables.
    jpeg_set_quality(&info, std::clamp(request->quality, 1, 100), TRUE);
    // Huffman tables are built from the image's own statistics.
    info.optimize_coding = TRUE;
    if (channels == 3 && request->quality >= 90) {
        // Full chroma: at high quality the halved colour planes are what shows.
        for (int c = 0; c < 3; ++c) {
            // libjpeg's defaults sample the first component 2x2 for RGB input, which gives 4:2:0;
            // all three set to 1 give 4:4:4.
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
    }
    // Passing TRUE writes the complete set of tables; markers can only be added after this call
    // and before the first scanline, which puts the XMP segment after the JFIF header.
    jpeg_start_compress(&info, TRUE);
    if (!request->xmp.empty()) {
        // The APP1 payload is the namespace string, a NUL, then the packet.
        std::vector<JOCTET> segment(kXmpJpegNamespace.begin(), kXmpJpegNamespace.end());
        segment.push_back(0);
        segment.insert(segment.end(), request->xmp.begin(), request->xmp.end());
        // A marker's 16-bit length also counts its own two bytes, so at most 65533 bytes of
        // payload fit.
        if (segment.size() > 65533) {
            ERREXIT(&info, JERR_BAD_LENGTH);
        }
        jpeg_write_marker(&info, JPEG_APP0 + 1, segment.data(),
                          static_cast<unsigned>(segment.size()));
    }
    for (int y = 0; y < pixels->height; ++y) {
        if (request->feed != nullptr) {
            // Blocks until row y is ready before it is read.
            request->feed->AwaitRows(y + 1);
        }
        // Converts row y to 8-bit grey or RGB in the caller's buffer.
        EightBitRow(*pixels, y, channels, row);
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

bool CreateCompressor(JpegEncode* encode) {
    if (setjmp(encode->errors.jump)) {
        return false;
    }
    // Runs under its own setjmp because creating the compressor can also fail through error_exit.
    jpeg_create_compress(&encode->info);
    return true;
}

// Destroys the compressor when its scope ends, on the error path as well as on success.
struct CompressorRelease {
    JpegEncode* encode;
    ~CompressorRelease() { jpeg_destroy_compress(&encode->info); }
};

}  // namespace

bool EncodeJpegImage(const TPixmap& pixels, const TEncodeRequest& request, TStream& stream,
                     SaveFailure& failure) {
    // failure is reset first, so it is empty when true is returned.
    failure = {};
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.width > JPEG_MAX_DIMENSION ||
        pixels.height > JPEG_MAX_DIMENSION) {
        failure = {SaveFailure::kRefused, 0};
        return false;
    }
    // Grey pixmaps stay one channel; every other format is written as RGB.
    const int channels = pixels.format == PIXEL_GREY8 ? 1 : 3;
    std::vector<uint8_t> row(static_cast<size_t>(pixels.width) * channels);
    // make_unique value-initialises the aggregate, so write_failed starts false and write_errno
    // starts at 0.
    auto encode = std::make_unique<JpegEncode>();
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // errors through it.
    encode->info.err = jpeg_std_error(&encode->errors.pub);
    encode->errors.pub.error_exit = ErrorExit;
    encode->errors.pub.output_message = OutputMessage;
    bool written = false;
    if (!CreateCompressor(encode.get())) {
        // A failure this early is reported as ENOMEM.
        failure = {SaveFailure::kRefused, ENOMEM};
        return false;
    }
    {
        CompressorRelease release{encode.get()};
        Destination& destination = encode->destination;
        destination.pub.init_destination = InitDestination;
        destination.pub.empty_output_buffer = EmptyOutputBuffer;
        destination.pub.term_destination = TermDestination;
        destination.stream = &stream;
        encode->info.dest = &destination.pub;
        written = WriteJpeg(encode.get(), &pixels, &request, channels, row.data());
    }
    // A failed write also makes WriteJpeg return false, so this is checked first to keep the
    // stream's errno in the report.
    if (encode->destination.write_failed) {
        failure = {SaveFailure::kWriteFailed, encode->destination.write_errno};
        return false;
    }
    if (!written) {
        failure = {SaveFailure::kRefused, 0};
        return false;
    }
    return true;
}
