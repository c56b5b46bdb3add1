// The general pass from any projection into any other: a cube map in any
// layout, the equirectangular panorama or a view image on either side, 8-bit
// or deep, with every filter, supersampling and turn. One builder makes the
// input (the source grown by its borders, texels of its kind) and one the
// output (engine/general_pass.h); the loop between them is the same for
// every pair.
#pragma once

#include <functional>
#include <span>

#include "base/cpu_path.h"
#include "engine/cube_faces.h"
#include "engine/parallel_pass.h"
#include "projection/view_projections.h"
#include "sampling/sampling_options.h"

// What a side of the pass is.
enum class PassShape { kCubeMap, kPanorama, kView };

// The source: faces (a cube map, face size >= 1) or image (a panorama, width
// W >= 2, height W / 2 or any other, read as 360 x 180 degrees; or a view in
// frame's projection, of frame's size). 8-bit pixels (formats 1, 4, 6), or
// with deep PIXEL_RGBA_FLOAT ones in the encoding linear says (else
// sRGB-encoded, decoded only to average samples); premultiply filters colour
// times alpha (for output that keeps alpha, so a transparent texel leaves no
// dark fringe).
struct PassSource {
    PassShape shape = PassShape::kCubeMap;
    const CubeFaces* faces = nullptr;
    const TPixmap* image = nullptr;
    ViewFrame frame;
    bool deep = false;
    bool linear = false;
    bool premultiply = false;
};

// The result, of the source's kind (PIXEL_RGB888, or deep PIXEL_RGBA_FLOAT):
// faces, or image (a panorama W x W / 2, or a view in frame's projection of
// its size, where pixels that see nothing are transparent black).
struct PassTarget {
    PassShape shape = PassShape::kPanorama;
    CubeFaces* faces = nullptr;
    TPixmap* image = nullptr;
    ViewFrame frame;
};

// Fills target from source, with jobs threads (at least 1): the bytes are the
// same for any number. Into a panorama the angles are those of the centred
// geometry, so nearest gives the centred nearest pass's bytes. With
// save_beside (an 8-bit panorama target) its save takes the rows as they are
// made (engine/parallel_pass.h).
void RunGeneralPass(const PassSource& source, const PassTarget& target,
                    const SamplingOptions& sampling, int jobs,
                    SaveBesidePass* save_beside = nullptr);

// A band of a cube map's texel rows: rows v0 .. v0 + rows - 1 of face.
struct CubeBand {
    CubeFace face = CubeFace::kFront;
    int v0 = 0;
    int rows = 0;
};

// The general pass into an 8-bit cube map of face size s, a band at a time,
// the source (8-bit) grown once for them all: each band of bands is made into
// the PIXEL_RGB888 pixmap into(band) gives (s wide, the band's rows high, row
// k holding the face's row v0 + k), then made(band) is told, before the next.
// Every texel gets the bytes RunGeneralPass gives it in the whole cube map,
// while only the bands handed out are held.
void RunGeneralPassInBands(const PassSource& source, int face_size, std::span<const CubeBand> bands,
                           const SamplingOptions& sampling, int jobs,
                           const std::function<TPixmap&(const CubeBand& band)>& into,
                           const std::function<void(const CubeBand& band)>& made);
// The same on a chosen path (kScalar: every sample through the per-pixel
// functions; a path this build or processor lacks, or CUBE2LATLON_CPU caps,
// runs as scalar), for the tests and benchmarks that set the paths side by
// side. Every path writes the same bytes.
void RunGeneralPassOnPath(CpuPath path, const PassSource& source, const PassTarget& target,
                          const SamplingOptions& sampling, int jobs);
