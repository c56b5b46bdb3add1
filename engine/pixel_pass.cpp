// The pixel pass. The geometry of a short run of pixels is evaluated together
// (several pixels at a time where the processor allows it), one run ahead of the
// copying so the source reads are already on their way; then, pixel by pixel,
// the stop test runs and the named source texel is copied to the sampler's
// column. One loop serves both kinds of copy: an 8-bit texel read as packed ARGB
// and stored as red, green and blue, and a deep texel moved whole.
#include "engine/pixel_pass.h"

#include <cstdint>
#include <cstring>

#include "projection/cross_sampler.h"
#include "projection/cross_sampler_rows.h"

namespace {

// Pixels whose geometry is evaluated together. Small enough that a stop request
// is answered within microseconds, large enough to keep the vector units busy.
constexpr int kChunk = 64;

// A chunk of one panorama row: pixels x_begin .. x_begin + count - 1 of row y.
struct Chunk {
    int y;
    int x_begin;
    int count;  // 0: past the last row
};

Chunk NextChunk(const Chunk& chunk, int width, int height) {
    Chunk next{chunk.y, chunk.x_begin + chunk.count, 0};
    if (next.x_begin >= width) {
        next.x_begin = 0;
        ++next.y;
    }
    if (next.y < height) {
        next.count = width - next.x_begin < kChunk ? width - next.x_begin : kChunk;
    }
    return next;
}

// How a texel goes from the cross to the panorama: kSourceBytes and
// kPanoramaBytes per pixel on either side, Read(from) gives a Texel and
// Write(to, texel) stores it.

// An 8-bit texel of the cross's format (known here, so the per-pixel switch of
// ReadPixel disappears), read as packed ARGB and stored as RGB888.
template <int Format>
struct PackedColourCopy {
    using Source = TPixelFormat<Format>;
    using Panorama = TPixelFormat<PIXEL_RGB888>;
    using Texel = uint32_t;
    static constexpr int kSourceBytes = Source::kBytes;
    static constexpr int kPanoramaBytes = Panorama::kBytes;
    static Texel Read(const uint8_t* from) { return Source::Read(from); }
    static void Write(uint8_t* to, Texel colour) { Panorama::Write(to, colour); }
};

// A deep texel (four floats) moved whole, its bits as they are.
struct WholeTexelCopy {
    static constexpr int kSourceBytes = TPixelFormat<PIXEL_RGBA_FLOAT>::kBytes;
    static constexpr int kPanoramaBytes = kSourceBytes;
    struct Texel {
        uint8_t bytes[kSourceBytes];
    };
    static Texel Read(const uint8_t* from) {
        Texel texel;
        std::memcpy(texel.bytes, from, kSourceBytes);
        return texel;
    }
    static void Write(uint8_t* to, const Texel& texel) {
        std::memcpy(to, texel.bytes, kPanoramaBytes);
    }
};

// The geometry runs one chunk ahead of the copying: while the pixels of one chunk
// are copied, the source pixels of the next are already asked for, so on a large
// cross (hundreds of MiB, far beyond the caches) the reads do not wait on memory.
template <typename TexelCopy>
bool RunPass(const TPixmap& source, int face_size, TPixmap& panorama, StopTest stop_requested,
             int row_begin, int row_end) {
    const int width = panorama.width;
    const int height = row_end;
    if (width <= 0 || row_begin >= row_end) {
        return true;
    }
    int64_t offsets[2][kChunk];  // byte offsets of the named source pixels, this chunk and next
    Chunk chunk{row_begin, 0, width < kChunk ? width : kChunk};
    int current = 0;
    CrossSampleRowOffsets(chunk.y, chunk.x_begin, chunk.count, face_size, width, source.pitch,
                          TexelCopy::kSourceBytes, offsets[current]);
    for (;;) {
        const Chunk next = NextChunk(chunk, width, height);
        const int64_t* here = offsets[current];
        int64_t* ahead = offsets[current ^ 1];
        if (next.count > 0) {
            CrossSampleRowOffsets(next.y, next.x_begin, next.count, face_size, width, source.pitch,
                                  TexelCopy::kSourceBytes, ahead);
        }
        uint8_t* row = panorama.pixels + static_cast<ptrdiff_t>(chunk.y) * panorama.pitch;
        for (int i = 0; i < chunk.count; ++i) {
            if (i < next.count) {
                __builtin_prefetch(source.pixels + ahead[i], 0, 3);
            }
            if (stop_requested != nullptr && stop_requested()) {
                return false;
            }
            const typename TexelCopy::Texel texel = TexelCopy::Read(source.pixels + here[i]);
            // The column is folded afresh for every pixel, like the rest of its geometry.
            const int column = PanoramaColumn(chunk.x_begin + i, width);
            TexelCopy::Write(row + static_cast<ptrdiff_t>(column) * TexelCopy::kPanoramaBytes,
                             texel);
        }
        if (next.count == 0) {
            return true;
        }
        chunk = next;
        current ^= 1;
    }
}

// Any other source format goes through the general accessors.
bool RunGeneralPass(const TPixmap& source, int face_size, TPixmap& panorama,
                    StopTest stop_requested, int row_begin, int row_end) {
    const int width = panorama.width;
    for (int y = row_begin; y < row_end; ++y) {
        for (int x = 0; x < width; ++x) {
            if (stop_requested != nullptr && stop_requested()) {
                return false;
            }
            const CrossSampleResult sample = CrossSample(x, y, face_size, width);
            WritePixel(panorama, PanoramaColumn(x, width), y,
                       ReadPixel(source, sample.sx, sample.sy));
        }
    }
    return true;
}

bool RunPassOverRows(const TPixmap& source, int face_size, TPixmap& panorama,
                     StopTest stop_requested, int row_begin, int row_end) {
    if (panorama.format == PIXEL_RGB888) {
        switch (source.format) {
            case PIXEL_GREY8:
                return RunPass<PackedColourCopy<PIXEL_GREY8>>(source, face_size, panorama,
                                                              stop_requested, row_begin, row_end);
            case PIXEL_RGB888:
                return RunPass<PackedColourCopy<PIXEL_RGB888>>(source, face_size, panorama,
                                                               stop_requested, row_begin, row_end);
            case PIXEL_RGBA8888:
                return RunPass<PackedColourCopy<PIXEL_RGBA8888>>(
                    source, face_size, panorama, stop_requested, row_begin, row_end);
            default:
                break;
        }
    }
    return RunGeneralPass(source, face_size, panorama, stop_requested, row_begin, row_end);
}

}  // namespace

bool RunPixelPass(const TPixmap& source, int face_size, TPixmap& panorama,
                  StopTest stop_requested) {
    return RunPassOverRows(source, face_size, panorama, stop_requested, 0, panorama.width / 2);
}

void RunPixelPassRows(const TPixmap& source, int face_size, TPixmap& panorama, int row_begin,
                      int row_end) {
    RunPassOverRows(source, face_size, panorama, nullptr, row_begin, row_end);
}

void RunWholeTexelPassRows(const TPixmap& source, int face_size, TPixmap& panorama, int row_begin,
                           int row_end) {
    RunPass<WholeTexelCopy>(source, face_size, panorama, nullptr, row_begin, row_end);
}

int FaceSizeOf(const TPixmap& source) { return source.width / 4; }

bool CrossIsTallEnough(const TPixmap& source) {
    return static_cast<long long>(source.height) >= 3LL * FaceSizeOf(source);
}
