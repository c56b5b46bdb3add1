// Builds the environment's pyramid: exact directions and solid angles per
// texel, and each coarser level averaged from the finer by solid angle.
#include "lighting/environment_pyramid.h"

#include <algorithm>
#include <cmath>

#include "projection/face_model.h"

namespace {

// The solid angle the face plane's rectangle (0, 0) .. (x, y) subtends, seen
// from the cube's centre at distance 1.
double CornerArea(double x, double y) { return std::atan2(x * y, std::sqrt(x * x + y * y + 1.0)); }

void Normalise(double v[3]) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int c = 0; c < 3; ++c) v[c] /= length;
}

}  // namespace

// Column 0 maps to au = 1 and column s to au = -1, so a face of size 4 at column 0.5 gives au =
// 0.75; the direction DirectionOnFace gives is flipped in x and z and scaled to unit length.
void CubeDirection(int face, double column, double row, int s, double direction[3]) {
    const double au = 1.0 - 2.0 * column / s;
    const double av = 1.0 - 2.0 * row / s;
    const ViewDirection d = DirectionOnFace(kCubeFaces[face], au, av);
    // Ours has right at -X and front at -Z: the OpenGL frame is half a turn
    // about the up axis from it (projection/face_model.h).
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    direction[0] = -d.x / length;
    direction[1] = d.y / length;
    direction[2] = -d.z / length;
}

// Inclusion and exclusion of CornerArea over the texel's four corners on the face plane [-1, 1].
// For s = 1 the whole face gives pi/6 + pi/6 + pi/6 + pi/6 = 2 pi / 3, a sixth of the sphere,
// because CornerArea is odd in each coordinate.
double TexelSolidAngle(int u, int v, int s) {
    const double x0 = 2.0 * u / s - 1.0, x1 = 2.0 * (u + 1) / s - 1.0;
    const double y0 = 2.0 * v / s - 1.0, y1 = 2.0 * (v + 1) / s - 1.0;
    return CornerArea(x1, y1) - CornerArea(x0, y1) - CornerArea(x1, y0) + CornerArea(x0, y0);
}

// stride_floats is the distance in floats from one texel to the next, so RGBA input (stride 4) is
// read too; only the first three floats are taken. index runs face, row, column, the same order At
// reads.
EnvironmentPyramid::EnvironmentPyramid(int s, const float* rgb, size_t stride_floats) {
    EnvironmentLevel finest;
    finest.face_size = s;
    finest.texels.resize(static_cast<size_t>(6) * s * s);
    size_t index = 0;
    for (int face = 0; face < 6; ++face) {
        for (int v = 0; v < s; ++v) {
            for (int u = 0; u < s; ++u, ++index) {
                EnvironmentTexel& texel = finest.texels[index];
                double direction[3];
                CubeDirection(face, u + 0.5, v + 0.5, s, direction);
                for (int c = 0; c < 3; ++c) {
                    texel.direction[c] = static_cast<float>(direction[c]);
                    texel.rgb[c] = rgb[index * stride_floats + c];
                    // At the finest level the energy's centroid is taken to be the texel's centre.
                    texel.centroid[c] = texel.direction[c];
                }
                texel.solid_angle = static_cast<float>(TexelSolidAngle(u, v, s));
            }
        }
    }
    levels_.push_back(std::move(finest));
    // Halving goes on while the face size is even: 12 gives 12, 6, 3; 8 gives 8, 4, 2, 1; an odd
    // size leaves the finest level alone.
    while (levels_.back().face_size % 2 == 0) {
        const EnvironmentLevel& fine = levels_.back();
        EnvironmentLevel coarse;
        coarse.face_size = fine.face_size / 2;
        const int m = coarse.face_size;
        coarse.texels.resize(static_cast<size_t>(6) * m * m);
        for (int face = 0; face < 6; ++face) {
            for (int v = 0; v < m; ++v) {
                for (int u = 0; u < m; ++u) {
                    EnvironmentTexel& texel = coarse.At(face, u, v);
                    double direction[3] = {0, 0, 0};
                    double energy[3] = {0, 0, 0};
                    double centroid[3] = {0, 0, 0};
                    double angle = 0.0;
                    for (int dv = 0; dv < 2; ++dv) {
                        for (int du = 0; du < 2; ++du) {
                            const EnvironmentTexel& child = fine.At(face, 2 * u + du, 2 * v + dv);
                            angle += child.solid_angle;
                            double light = 0.0;
                            for (int c = 0; c < 3; ++c) {
                                // Energy is radiance times solid angle; light sums it over the
                                // channels and weights the child's centroid, so brighter children
                                // pull the centroid towards them.
                                const double e =
                                    static_cast<double>(child.rgb[c]) * child.solid_angle;
                                energy[c] += e;
                                light += e;
                            }
                            for (int c = 0; c < 3; ++c) {
                                centroid[c] += light * child.centroid[c];
                                // The coarse direction is the solid-angle-weighted mean of its
                                // children's directions, made unit length below.
                                direction[c] += child.solid_angle * child.direction[c];
                            }
                        }
                    }
                    Normalise(direction);
                    const double length =
                        std::sqrt(centroid[0] * centroid[0] + centroid[1] * centroid[1] +
                                  centroid[2] * centroid[2]);
                    for (int c = 0; c < 3; ++c) {
                        texel.direction[c] = static_cast<float>(direction[c]);
                        // Dividing the summed energy by the summed angle gives the mean radiance,
                        // so this texel's radiance times its solid angle equals its four
                        // children's energy.
                        texel.rgb[c] = static_cast<float>(energy[c] / angle);
                        // A texel without light has its centroid at its centre.
                        texel.centroid[c] =
                            static_cast<float>(length > 0.0 ? centroid[c] / length : direction[c]);
                    }
                    // The solid angle is the children's exact sum, so each level's angles still
                    // cover the sphere.
                    texel.solid_angle = static_cast<float>(angle);
                }
            }
        }
        levels_.push_back(std::move(coarse));
    }
}

// For each new texel the old rows and columns it may overlap are found by scaling its plane edges
// to the old grid. floor and ceil may take in a neighbour that only touches an edge, which the
// emptiness checks below skip. For n = 4 and s = 2, new row 0 (y from -1 to 0) spans old rows 0
// and 1.
std::vector<float> AreaResampleFaces(const float* rgb, int n, int s) {
    std::vector<float> out(static_cast<size_t>(6) * s * s * 3);
    // Face-plane coordinates of the grid lines of either size: 2 i / size - 1.
    const auto line = [](int i, int size) { return 2.0 * i / size - 1.0; };
    for (int face = 0; face < 6; ++face) {
        for (int v = 0; v < s; ++v) {
            const double y0 = line(v, s), y1 = line(v + 1, s);
            const int b_begin = std::max(0, static_cast<int>(std::floor((y0 + 1.0) / 2.0 * n)));
            const int b_end = std::min(n, static_cast<int>(std::ceil((y1 + 1.0) / 2.0 * n)));
            for (int u = 0; u < s; ++u) {
                const double x0 = line(u, s), x1 = line(u + 1, s);
                const int a_begin = std::max(0, static_cast<int>(std::floor((x0 + 1.0) / 2.0 * n)));
                const int a_end = std::min(n, static_cast<int>(std::ceil((x1 + 1.0) / 2.0 * n)));
                double energy[3] = {0, 0, 0};
                double angle = 0.0;
                for (int b = b_begin; b < b_end; ++b) {
                    const double ya = std::max(y0, line(b, n)), yb = std::min(y1, line(b + 1, n));
                    if (yb <= ya) continue;
                    for (int a = a_begin; a < a_end; ++a) {
                        const double xa = std::max(x0, line(a, n)),
                                     xb = std::min(x1, line(a + 1, n));
                        if (xb <= xa) continue;
                        // The overlap rectangle's exact solid angle weights the old texel, so a
                        // texel near a corner counts for less than one at the face's centre.
                        const double w = CornerArea(xb, yb) - CornerArea(xa, yb) -
                                         CornerArea(xb, ya) + CornerArea(xa, ya);
                        const float* texel =
                            &rgb[((static_cast<size_t>(face) * n + b) * n + a) * 3];
                        angle += w;
                        for (int c = 0; c < 3; ++c) energy[c] += w * texel[c];
                    }
                }
                float* target = &out[((static_cast<size_t>(face) * s + v) * s + u) * 3];
                // Mean radiance over the summed angle: the energy the new texel covers is the
                // energy the old texels held there.
                for (int c = 0; c < 3; ++c) target[c] = static_cast<float>(energy[c] / angle);
            }
        }
    }
    return out;
}

// Each level has a different size because each one halves the last, so the first match is the only
// one.
const EnvironmentLevel* EnvironmentPyramid::LevelOfSize(int s) const {
    for (const EnvironmentLevel& level : levels_) {
        if (level.face_size == s) return &level;
    }
    return nullptr;
}

// The texels are copied in the level's own order, four floats each, with alpha set to 1.
TCubeMipLevel RadianceLevel(const EnvironmentLevel& level) {
    TCubeMipLevel out = MakeCubeMipLevel(level.face_size);
    for (size_t t = 0; t < level.texels.size(); ++t) {
        for (int c = 0; c < 3; ++c) out.texels[4 * t + c] = level.texels[t].rgb[c];
        out.texels[4 * t + 3] = 1.0f;
    }
    return out;
}
