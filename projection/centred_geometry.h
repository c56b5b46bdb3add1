// The centred geometry: panorama pixels and face texels addressed by their
// centres, in both directions. Column x of a panorama of width W (height W / 2)
// samples longitude -360 (x + 0.5) / W degrees and is written to the same column
// as the exact geometry's sample x (PanoramaColumn), row y the polar angle
// 180 (y + 0.5) / H; a direction picks the face texel it falls in. The
// directions and faces are those of the exact geometry, without its s - 1 and
// W - 1 scales, so a cube map converted to a panorama and back gives its faces
// again wherever the panorama resolves them.
#pragma once

#include <vector>

#include "projection/face_model.h"

// The geometry of a conversion into a panorama.
enum class PanoramaGeometry {
    kExact,    // the cross sampler's: scales s - 1 and W - 1, truncation
    kCentred,  // pixel and texel centres, nearest
};

struct CubeTexel {
    CubeFace face;
    int u;
    int v;
};

// The face texel that sample x of row y (x, y as for CrossSample) reads, face size s >= 1.
CubeTexel CentredCubeTexel(int x, int y, int s, int width);

// The panorama pixel (column as written, row) nearest to the centre of texel (u, v)
// of face, face size s >= 1, panorama width W >= 2 (height W / 2).
struct PanoramaPixel {
    int column;
    int row;
};
PanoramaPixel CentredPanoramaPixel(CubeFace face, int u, int v, int s, int width);
// The same in a panorama of any height: its rows share the polar angle evenly.
PanoramaPixel CentredPanoramaPixel(CubeFace face, int u, int v, int s, int width, int height);

// CentredPanoramaPixel for a whole face, row by row, with what depends on the
// column alone worked out once: on the four faces around the horizon the
// longitude and the distance from the vertical axis depend on u only, so a texel
// there costs one arctangent. Every pixel is the one CentredPanoramaPixel gives.
class CentredFaceRows {
  public:
    CentredFaceRows(CubeFace face, int s, int width, int height);
    // The s pixels of texel row v of the face, u = 0 .. s - 1.
    void Row(int v, PanoramaPixel* pixels) const;

  private:
    CubeFace face_;
    int s_;
    int width_;
    int height_;
    bool around_horizon_;
    std::vector<int> columns_;   // by u, around the horizon
    std::vector<double> rings_;  // by u: hypot(x, z) of the direction
};
