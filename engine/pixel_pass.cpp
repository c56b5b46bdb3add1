// The pixel pass. The geometry of a short run of pixels is evaluated together
// (several pixels at a time where the processor allows it), one run ahead of the
// copying so the source reads are already on their way; then, pixel by pixel,
// the stop test runs and the named source texel is copied to the sampler's
// column. One loop serves both kinds of copy: an 8-bit texel read as packed ARGB
// and stored as red, green and blue, and a deep texel moved whole.
#include "engine/pixel_pass.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "image/pixel_format.h"
#include "projection/cross_sampler.h"
#include "projection/cross_sampler_rows.h"
#include "projection/face_model.h"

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

// Where the pass reads the texels the sampler names, a chunk at a time.

// A horizontal cross in one image: texel (sx, sy) at pixels + sy * pitch + sx * bytes.
struct CrossImage {
    const uint8_t* pixels;
    int64_t pitch;

    struct Named {
        int64_t offsets[kChunk];
    };
    void Name(Named& named, const Chunk& chunk, int s, int width, int bytes) const {
        CrossSampleRowOffsets(chunk.y, chunk.x_begin, chunk.count, s, width, pitch, bytes,
                              named.offsets);
    }
    const uint8_t* Texel(const Named& named, int i) const { return pixels + named.offsets[i]; }
};

// The faces of any other layout, read in place: the sampler gives the cross
// pixel (sx, sy) as the offset sy * pitch + sx * bytes of an image with the
// layout's pitch, so a face upright in its block is read at base + offset and
// one turned half a turn at base - offset, base being the address that puts
// the face's first cross pixel on its first texel. The addresses are formed as
// integers: base alone may lie outside every image. One table look-up and a
// multiply-add per pixel.
struct FaceTable {
    intptr_t base[kCubeFaceCount];  // by the sampler's face number
    intptr_t sign[kCubeFaceCount];
    int64_t pitch;

    struct Named {
        int64_t offsets[kChunk];
        int32_t faces[kChunk];
    };
    void Name(Named& named, const Chunk& chunk, int s, int width, int bytes) const {
        CrossSampleRowOffsetsAndFaces(chunk.y, chunk.x_begin, chunk.count, s, width, pitch, bytes,
                                      named.offsets, named.faces);
    }
    const uint8_t* Texel(const Named& named, int i) const {
        const int32_t face = named.faces[i];
        return reinterpret_cast<const uint8_t*>(base[face] + sign[face] * named.offsets[i]);
    }
};

// The table for faces, or false when their images differ in pitch.
bool TableOf(const CubeFaces& cube, FaceTable& table) {
    const TPixmap& front = ImageOf(cube, CubeFace::kFront);
    table.pitch = front.pitch;
    const int bytes = BytesPerPixel(front.format);
    for (const CubeFace face : kCubeFaces) {
        if (ImageOf(cube, face).pitch != front.pitch) {
            return false;
        }
        const FaceAddress address = AddressOfFace(cube, face);
        const FaceBlock block = CrossBlockOf(face);
        const int64_t first = static_cast<int64_t>(block.row) * cube.face_size * table.pitch +
                              static_cast<int64_t>(block.column) * cube.face_size * bytes;
        const intptr_t sign = address.step_u < 0 ? -1 : 1;
        const int f = SamplerFaceOf(face);
        table.sign[f] = sign;
        table.base[f] = reinterpret_cast<intptr_t>(address.origin) - sign * first;
    }
    return true;
}

// The geometry runs one chunk ahead of the copying: while the pixels of one chunk
// are copied, the source pixels of the next are already asked for, so on a large
// cross (hundreds of MiB, far beyond the caches) the reads do not wait on memory.
template <typename TexelCopy, typename Source>
bool CopyInChunks(const Source& source, int face_size, TPixmap& panorama, StopTest stop_requested,
                  int row_begin, int row_end) {
    const int width = panorama.width;
    const int height = row_end;
    if (width <= 0 || row_begin >= row_end) {
        return true;
    }
    typename Source::Named named[2];  // the named source texels, this chunk and next
    Chunk chunk{row_begin, 0, width < kChunk ? width : kChunk};
    int current = 0;
    source.Name(named[current], chunk, face_size, width, TexelCopy::kSourceBytes);
    for (;;) {
        const Chunk next = NextChunk(chunk, width, height);
        const typename Source::Named& here = named[current];
        typename Source::Named& ahead = named[current ^ 1];
        if (next.count > 0) {
            source.Name(ahead, next, face_size, width, TexelCopy::kSourceBytes);
        }
        uint8_t* row = panorama.pixels + static_cast<ptrdiff_t>(chunk.y) * panorama.pitch;
        for (int i = 0; i < chunk.count; ++i) {
            if (i < next.count) {
                __builtin_prefetch(source.Texel(ahead, i), 0, 3);
            }
            if (stop_requested != nullptr && stop_requested()) {
                return false;
            }
            const typename TexelCopy::Texel texel = TexelCopy::Read(source.Texel(here, i));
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

// Any other source format, or faces whose images differ in pitch, pixel by
// pixel through the general accessors.
bool CopyPixelByPixel(const CubeFaces& faces, TPixmap& panorama, StopTest stop_requested,
                      int row_begin, int row_end) {
    const int s = faces.face_size;
    const int width = panorama.width;
    const bool cross = faces.layout == CubeLayout::kHcross;
    for (int y = row_begin; y < row_end; ++y) {
        for (int x = 0; x < width; ++x) {
            if (stop_requested != nullptr && stop_requested()) {
                return false;
            }
            const CrossSampleResult sample = CrossSample(x, y, s, width);
            uint32_t argb = 0;
            if (cross) {
                argb = ReadPixel(*faces.images.front(), sample.sx, sample.sy);
            } else {
                const CubeFace face = CubeFaceOfSampler(sample.face);
                const FaceBlock block = CrossBlockOf(face);
                argb = ReadFaceTexel(faces, face, sample.sx - block.column * s,
                                     sample.sy - block.row * s);
            }
            WritePixel(panorama, PanoramaColumn(x, width), y, argb);
        }
    }
    return true;
}

// The pass from source (a CrossImage or a FaceTable) with the copy its
// formats call for; false when there is none.
template <typename Source>
std::optional<bool> RunWithCopyFor(int source_format, const Source& source, int face_size,
                                   TPixmap& panorama, StopTest stop_requested, int row_begin,
                                   int row_end) {
    const auto run = [&]<typename TexelCopy>() {
        return CopyInChunks<TexelCopy>(source, face_size, panorama, stop_requested, row_begin,
                                       row_end);
    };
    if (panorama.format == PIXEL_RGBA_FLOAT && source_format == PIXEL_RGBA_FLOAT) {
        return run.template operator()<WholeTexelCopy>();
    }
    if (panorama.format == PIXEL_RGB888) {
        switch (source_format) {
            case PIXEL_GREY8:
                return run.template operator()<PackedColourCopy<PIXEL_GREY8>>();
            case PIXEL_RGB888:
                return run.template operator()<PackedColourCopy<PIXEL_RGB888>>();
            case PIXEL_RGBA8888:
                return run.template operator()<PackedColourCopy<PIXEL_RGBA8888>>();
            default:
                break;
        }
    }
    return std::nullopt;
}

bool ExactRows(const CubeFaces& faces, TPixmap& panorama, StopTest stop_requested, int row_begin,
               int row_end) {
    const TPixmap& first = *faces.images.front();
    std::optional<bool> finished;
    if (faces.layout == CubeLayout::kHcross) {
        finished = RunWithCopyFor(first.format, CrossImage{first.pixels, first.pitch},
                                  faces.face_size, panorama, stop_requested, row_begin, row_end);
    } else if (FaceTable table; TableOf(faces, table)) {
        finished = RunWithCopyFor(first.format, table, faces.face_size, panorama, stop_requested,
                                  row_begin, row_end);
    }
    return finished ? *finished
                    : CopyPixelByPixel(faces, panorama, stop_requested, row_begin, row_end);
}

}  // namespace

bool RunExactPass(const CubeFaces& faces, TPixmap& panorama, StopTest stop_requested) {
    return ExactRows(faces, panorama, stop_requested, 0, panorama.width / 2);
}

void RunExactPassRows(const CubeFaces& faces, TPixmap& panorama, int row_begin, int row_end) {
    ExactRows(faces, panorama, nullptr, row_begin, row_end);
}

int FaceSizeOf(const TPixmap& source) { return source.width / 4; }

bool CrossIsTallEnough(const TPixmap& source) {
    return static_cast<long long>(source.height) >= 3LL * FaceSizeOf(source);
}
