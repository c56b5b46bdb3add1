// EnvironmentPyramid: a cube map of radiance as the lighting calculations read
// it: its faces in the OpenGL order +X -X +Y -Y +Z -Z (our right, left, up,
// down, front, back), and below it every coarser level down to the first odd
// face size, each texel the solid-angle-weighted mean of the four beneath it,
// so every level holds the finest level's energy exactly. Each texel carries
// a unit direction in the OpenGL frame (+Y up, +Z towards our front, +X
// towards our right: a finest texel's centre, a coarser one's the centroid of
// its area), its exact solid angle, and the unit direction of its energy's
// centroid (where the finest texels beneath it hold their
// light, summed over the channels): a lobe weighed there counts a small sun
// inside a coarse texel where the sun is, not at the texel's centre.
#pragma once

#include <cstddef>
#include <vector>

#include "image/cube_mip_chain.h"

struct EnvironmentTexel {
    float direction[3];
    float solid_angle;
    float rgb[3];
    float centroid[3];
};

struct EnvironmentLevel {
    int face_size = 0;
    std::vector<EnvironmentTexel> texels;  // face after face, rows from the top

    const EnvironmentTexel& At(int face, int u, int v) const {
        return texels[(static_cast<size_t>(face) * face_size + v) * face_size + u];
    }
    EnvironmentTexel& At(int face, int u, int v) {
        return texels[(static_cast<size_t>(face) * face_size + v) * face_size + u];
    }
};

// Where (column, row) of a face of size s looks, as a unit vector in the
// OpenGL frame: the centre of texel (u, v) is at (u + 0.5, v + 0.5).
void CubeDirection(int face, double column, double row, int s, double direction[3]);
// The exact solid angle of texel (u, v) of a face of size s.
double TexelSolidAngle(int u, int v, int s);

class EnvironmentPyramid {
  public:
    // rgb: 6 * s * s texels of three floats, face after face as above.
    EnvironmentPyramid(int s, const float* rgb, size_t stride_floats = 3);

    // Finest first.
    const std::vector<EnvironmentLevel>& Levels() const { return levels_; }
    // The level of face size s; null when the pyramid has none.
    const EnvironmentLevel* LevelOfSize(int s) const;

  private:
    std::vector<EnvironmentLevel> levels_;
};

// Six faces of size n (RGB floats, face after face) resampled to size s by
// area: each new texel the solid-angle-weighted mean of the old texels it
// overlaps on the face's plane, so the energy stays and nothing rings.
std::vector<float> AreaResampleFaces(const float* rgb, int n, int s);

// The level's radiance as a mip level (alpha 1).
TCubeMipLevel RadianceLevel(const EnvironmentLevel& level);
