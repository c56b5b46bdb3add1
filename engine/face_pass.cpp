// The nearest way back: every texel of every face takes the panorama pixel
// nearest its centre's direction, the arctangents of a face's columns worked
// out once.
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

using PanoramaPixelFormat = TPixelFormat<PIXEL_RGB888>;

// The way back's choice of pixel, worked out once per face (one arctangent per
// texel column) and shared by every strip.
using FaceRows = std::vector<CentredFaceRows>;

FaceRows FaceRowsFor(int s, int width, int height) {
    FaceRows rows;
    for (const CubeFace face : kCubeFaces) {
        rows.emplace_back(face, s, width, height);
    }
    return rows;
}

// Texel rows [row_begin, row_end) of all six faces (row r is row r % s of face
// r / s): visit(face, u, v, texel, pixel) for every texel, texel its address in
// faces and pixel the panorama pixel nearest its centre's direction.
template <class Visit>
void VisitCubeTexels(const CubeFaces& faces, const FaceRows& face_rows, int row_begin, int row_end,
                     Visit visit) {
    const int s = faces.face_size;
    std::vector<PanoramaPixel> pixels(static_cast<size_t>(s));
    for (int r = row_begin; r < row_end; ++r) {
        const CubeFace face = kCubeFaces[r / s];
        const int v = r % s;
        face_rows[static_cast<size_t>(r / s)].Row(v, pixels.data());
        const FaceAddress address = AddressOfFace(faces, face);
        uint8_t* texel = address.origin + v * address.step_v;
        for (int u = 0; u < s; ++u, texel += address.step_u) {
            visit(face, u, v, texel, pixels[static_cast<size_t>(u)]);
        }
    }
}

// The way back's texel rows [row_begin, row_end) from a panorama of Format:
// read as packed ARGB into format-4 faces (or any other, through
// WriteFaceTexel), or, deep, every pixel's four floats copied whole.
template <int Format>
void CubePassRows(const TPixmap& panorama, CubeFaces& faces, const FaceRows& face_rows,
                  int row_begin, int row_end) {
    using Source = TPixelFormat<Format>;
    const int target = ImageOf(faces, CubeFace::kFront).format;
    VisitCubeTexels(faces, face_rows, row_begin, row_end,
                    [&](CubeFace face, int u, int v, uint8_t* texel, PanoramaPixel pixel) {
                        const uint8_t* from = panorama.pixels +
                                              static_cast<ptrdiff_t>(pixel.row) * panorama.pitch +
                                              static_cast<ptrdiff_t>(pixel.column) * Source::kBytes;
                        if constexpr (Format == PIXEL_RGBA_FLOAT) {
                            std::memcpy(texel, from, Source::kBytes);
                        } else if (target == PIXEL_RGB888) {
                            PanoramaPixelFormat::Write(texel, Source::Read(from));
                        } else {
                            WriteFaceTexel(faces, face, u, v, Source::Read(from));
                        }
                    });
}

}  // namespace

void RunCubePass(const TPixmap& panorama, CubeFaces& faces, int jobs) {
    const FaceRows face_rows = FaceRowsFor(faces.face_size, panorama.width, panorama.height);
    RunInRowStrips(kCubeFaceCount * faces.face_size, jobs, [&](int row_begin, int row_end) {
        // Every format the table knows: nothing to fall back to.
        VisitPixelFormat(
            panorama.format,
            [&]<int Format>() {
                CubePassRows<Format>(panorama, faces, face_rows, row_begin, row_end);
                return true;
            },
            false);
    });
}
