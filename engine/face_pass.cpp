// The face-model passes. The exact forward pass keeps the cross pass's shape
// (geometry of a 64-pixel run evaluated one run ahead, its source pixels
// prefetched) and only turns each named cross pixel into its face texel's address
// in the layout: the sampler gives the face beside the offset, so that is one
// table look-up and a multiply-add per pixel.
#include "engine/face_pass.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/parallel_pass.h"
#include "image/pixel_format.h"
#include "projection/centred_geometry.h"
#include "projection/cross_sampler.h"
#include "projection/cross_sampler_rows.h"

namespace {

constexpr int kChunk = 64;

using PanoramaPixelFormat = TPixelFormat<PIXEL_RGB888>;

// Where the exact pass reads each face: the sampler gives the cross pixel (sx, sy)
// as the offset sy * pitch + sx * bytes of an image with the layout's pitch, so a
// face upright in its block is read at base + offset and one turned half a turn
// at base - offset, base being the address that puts the face's first cross
// pixel on its first texel. The addresses are formed as integers: base alone
// may lie outside every image.
struct FaceTable {
    intptr_t base[kCubeFaceCount];  // by the sampler's face number
    intptr_t sign[kCubeFaceCount];
    int64_t pitch;
    int bytes;
};

// The table, or false when the faces' images differ in pitch (then the general
// pass reads them).
bool TableOf(const CubeFaces& cube, FaceTable& table) {
    const TPixmap& front = ImageOf(cube, CubeFace::kFront);
    table.pitch = front.pitch;
    table.bytes = BytesPerPixel(front.format);
    for (const CubeFace face : kCubeFaces) {
        if (ImageOf(cube, face).pitch != front.pitch) {
            return false;
        }
        const FaceAddress address = AddressOfFace(cube, face);
        const FaceBlock block = CrossBlockOf(face);
        const int64_t first = static_cast<int64_t>(block.row) * cube.face_size * table.pitch +
                              static_cast<int64_t>(block.column) * cube.face_size * table.bytes;
        const intptr_t sign = address.step_u < 0 ? -1 : 1;
        const int f = SamplerFaceOf(face);
        table.sign[f] = sign;
        table.base[f] = reinterpret_cast<intptr_t>(address.origin) - sign * first;
    }
    return true;
}

inline const uint8_t* TexelAt(const FaceTable& table, int32_t face, int64_t offset) {
    return reinterpret_cast<const uint8_t*>(table.base[face] + table.sign[face] * offset);
}

// Rows row_begin .. row_end - 1 of the panorama.
template <int Format>
bool RunExactPass(const CubeFaces& cube, const FaceTable& table, TPixmap& panorama,
                  StopTest stop_requested, int row_begin, int row_end) {
    const int s = cube.face_size;
    const int width = panorama.width;
    const int height = row_end;  // the rows looked ahead to stop here
    int64_t offsets[2][kChunk];
    int32_t faces[2][kChunk];
    int current = 0;
    CrossSampleRowOffsetsAndFaces(row_begin, 0, width < kChunk ? width : kChunk, s, width,
                                  table.pitch, table.bytes, offsets[current], faces[current]);
    for (int y = row_begin; y < row_end; ++y) {
        uint8_t* row = panorama.pixels + static_cast<ptrdiff_t>(y) * panorama.pitch;
        for (int x_begin = 0; x_begin < width; x_begin += kChunk) {
            const int count = width - x_begin < kChunk ? width - x_begin : kChunk;
            // The next run: the rest of this row, or the start of the next one.
            int next_y = y;
            int next_x = x_begin + count;
            if (next_x >= width) {
                next_x = 0;
                ++next_y;
            }
            const int next_count =
                next_y < height ? (width - next_x < kChunk ? width - next_x : kChunk) : 0;
            const int ahead = current ^ 1;
            if (next_count > 0) {
                CrossSampleRowOffsetsAndFaces(next_y, next_x, next_count, s, width, table.pitch,
                                              table.bytes, offsets[ahead], faces[ahead]);
            }
            for (int i = 0; i < count; ++i) {
                if (i < next_count) {
                    __builtin_prefetch(TexelAt(table, faces[ahead][i], offsets[ahead][i]), 0, 3);
                }
                if (stop_requested != nullptr && stop_requested()) {
                    return false;
                }
                const int column = PanoramaColumn(x_begin + i, width);
                PanoramaPixelFormat::Write(
                    row + static_cast<ptrdiff_t>(column) * PanoramaPixelFormat::kBytes,
                    TPixelFormat<Format>::Read(
                        TexelAt(table, faces[current][i], offsets[current][i])));
            }
            current = ahead;
        }
    }
    return true;
}

// Every other case, pixel by pixel through the general accessors.
bool RunGeneralPass(const CubeFaces& cube, PanoramaGeometry geometry, TPixmap& panorama,
                    StopTest stop_requested) {
    const int s = cube.face_size;
    const int width = panorama.width;
    const int height = width / 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (stop_requested != nullptr && stop_requested()) {
                return false;
            }
            CubeTexel texel;
            if (geometry == PanoramaGeometry::kCentred) {
                texel = CentredCubeTexel(x, y, s, width);
            } else {
                const CrossSampleResult sample = CrossSample(x, y, s, width);
                const CubeFace face = CubeFaceOfSampler(sample.face);
                const FaceBlock block = CrossBlockOf(face);
                texel = {face, sample.sx - block.column * s, sample.sy - block.row * s};
            }
            WritePixel(panorama, PanoramaColumn(x, width), y,
                       ReadFaceTexel(cube, texel.face, texel.u, texel.v));
        }
    }
    return true;
}

// The way back's choice of pixel, face by face and row by row over the texel
// rows [row_begin, row_end) of all six faces (row r is row r % s of face r / s):
// visit(face, u, v, texel, pixel) for every texel, texel its address in faces.
template <class Visit>
void VisitCubeTexels(const CubeFaces& faces, int width, int row_begin, int row_end, Visit visit) {
    const int s = faces.face_size;
    std::vector<PanoramaPixel> pixels(static_cast<size_t>(s));
    std::optional<CentredFaceRows> rows;
    for (int r = row_begin; r < row_end; ++r) {
        const CubeFace face = kCubeFaces[r / s];
        const int v = r % s;
        if (!rows || v == 0) {
            rows.emplace(face, s, width);
        }
        rows->Row(v, pixels.data());
        const FaceAddress address = AddressOfFace(faces, face);
        uint8_t* texel = address.origin + v * address.step_v;
        for (int u = 0; u < s; ++u, texel += address.step_u) {
            visit(face, u, v, texel, pixels[static_cast<size_t>(u)]);
        }
    }
}

// The way back from a panorama of Format into format-4 faces (or any other,
// through WriteFaceTexel).
template <int Format>
void RunCubePassFrom(const TPixmap& panorama, CubeFaces& faces) {
    using Source = TPixelFormat<Format>;
    const bool rgb = ImageOf(faces, CubeFace::kFront).format == PIXEL_RGB888;
    VisitCubeTexels(faces, panorama.width, 0, kCubeFaceCount * faces.face_size,
                    [&](CubeFace face, int u, int v, uint8_t* texel, PanoramaPixel pixel) {
                        const uint32_t argb = Source::Read(
                            panorama.pixels + static_cast<ptrdiff_t>(pixel.row) * panorama.pitch +
                            static_cast<ptrdiff_t>(pixel.column) * Source::kBytes);
                        if (rgb) {
                            PanoramaPixelFormat::Write(texel, argb);
                        } else {
                            WriteFaceTexel(faces, face, u, v, argb);
                        }
                    });
}

}  // namespace

bool RunFacePixelPass(const CubeFaces& faces, PanoramaGeometry geometry, TPixmap& panorama,
                      StopTest stop_requested) {
    if (panorama.width <= 0 || panorama.width / 2 <= 0) {
        return true;
    }
    if (geometry == PanoramaGeometry::kExact && faces.layout == CubeLayout::kHcross) {
        // The identity map: the cross pass itself.
        return RunPixelPass(*faces.images.front(), faces.face_size, panorama, stop_requested);
    }
    FaceTable table;
    if (geometry == PanoramaGeometry::kExact && panorama.format == PIXEL_RGB888 &&
        TableOf(faces, table)) {
        // 1 finished, 0 stopped; -1 for a format the table does not know.
        const int finished = VisitPixelFormat(
            ImageOf(faces, CubeFace::kFront).format,
            [&]<int Format>() {
                return RunExactPass<Format>(faces, table, panorama, stop_requested, 0,
                                            panorama.width / 2)
                           ? 1
                           : 0;
            },
            -1);
        if (finished >= 0) {
            return finished == 1;
        }
    }
    return RunGeneralPass(faces, geometry, panorama, stop_requested);
}

void RunSharedFacePixelPass(const CubeFaces& faces, PanoramaGeometry geometry, TPixmap& panorama,
                            int jobs) {
    if (panorama.width <= 0 || panorama.width / 2 <= 0) {
        return;
    }
    if (geometry == PanoramaGeometry::kExact && faces.layout == CubeLayout::kHcross) {
        RunParallelPixelPass(*faces.images.front(), faces.face_size, panorama, jobs);
        return;
    }
    FaceTable table;
    if (geometry == PanoramaGeometry::kExact && panorama.format == PIXEL_RGB888 &&
        TableOf(faces, table)) {
        const bool done = VisitPixelFormat(
            ImageOf(faces, CubeFace::kFront).format,
            [&]<int Format>() {
                RunInRowStrips(panorama.width / 2, jobs, [&](int row_begin, int row_end) {
                    RunExactPass<Format>(faces, table, panorama, nullptr, row_begin, row_end);
                });
                return true;
            },
            false);
        if (done) {
            return;
        }
    }
    RunGeneralPass(faces, geometry, panorama, nullptr);
}

void RunCubePass(const TPixmap& panorama, CubeFaces& faces) {
    // Every format the table knows: nothing to fall back to.
    VisitPixelFormat(
        panorama.format,
        [&]<int Format>() {
            RunCubePassFrom<Format>(panorama, faces);
            return true;
        },
        false);
}

void RunDeepCubePass(const TPixmap& panorama, CubeFaces& faces, int jobs) {
    constexpr size_t kTexelBytes = 16;
    RunInRowStrips(kCubeFaceCount * faces.face_size, jobs, [&](int row_begin, int row_end) {
        VisitCubeTexels(faces, panorama.width, row_begin, row_end,
                        [&](CubeFace, int, int, uint8_t* texel, PanoramaPixel pixel) {
                            std::memcpy(texel, PixelPtr(panorama, pixel.column, pixel.row),
                                        kTexelBytes);
                        });
    });
}
