// Centred geometry in double precision; the angles follow the exact geometry's
// conventions (longitude decreasing across the panorama, polar angle from +Y).
#include "projection/centred_geometry.h"

#include <cmath>

#include "projection/cross_sampler.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

CubeTexel CentredCubeTexel(int x, int y, int s, int width) {
    const int height = width / 2;
    const double lon = -2 * kPi * (x + 0.5) / width;
    const double lat = kPi * (y + 0.5) / height;
    const double ring = std::sin(lat);
    const FacePoint point =
        FacePointOf({std::cos(lon) * ring, std::cos(lat), std::sin(lon) * ring});
    return {point.face, TexelIndex(point.au, s), TexelIndex(point.av, s)};
}

PanoramaPixel CentredPanoramaPixel(CubeFace face, int u, int v, int s, int width) {
    const int height = width / 2;
    const ViewDirection d = DirectionOnFace(face, TexelCentre(u, s), TexelCentre(v, s));
    // Longitude in (-180, 180] degrees as a fraction of the circle, then the
    // sample index whose centre is nearest: sample x covers [x, x + 1) of W (-lon / 360).
    double turn = -std::atan2(d.z, d.x) / (2 * kPi);
    if (turn < 0) {
        turn += 1;
    }
    int sample = static_cast<int>(std::floor(turn * width));
    if (sample >= width) {
        sample -= width;
    }
    const double lat = std::atan2(std::hypot(d.x, d.z), d.y);
    int row = static_cast<int>(std::floor(lat / kPi * height));
    if (row >= height) {
        row = height - 1;
    }
    return {PanoramaColumn(sample, width), row};
}
