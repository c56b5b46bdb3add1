// Centred geometry in double precision; the angles follow the exact geometry's
// conventions (longitude decreasing across the panorama, polar angle from +Y).
#include "projection/centred_geometry.h"

#include <cmath>

#include "projection/cross_sampler.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The column showing d's longitude: the sample whose centre is nearest, sample x
// covering [x, x + 1) of W (-lon / 360), written where PanoramaColumn puts it.
int ColumnOf(const ViewDirection& d, int width) {
    double turn = -std::atan2(d.z, d.x) / (2 * kPi);
    if (turn < 0) {
        turn += 1;
    }
    int sample = static_cast<int>(std::floor(turn * width));
    if (sample >= width) {
        sample -= width;
    }
    return PanoramaColumn(sample, width);
}

// The row showing the polar angle of a direction at distance ring from the
// vertical axis and height y.
int RowOf(double ring, double y, int height) {
    const int row = static_cast<int>(std::floor(std::atan2(ring, y) / kPi * height));
    return row >= height ? height - 1 : row;
}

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

PanoramaPixel CentredPanoramaPixel(CubeFace face, int u, int v, int s, int width, int height) {
    const ViewDirection d = DirectionOnFace(face, TexelCentre(u, s), TexelCentre(v, s));
    return {ColumnOf(d, width), RowOf(std::hypot(d.x, d.z), d.y, height)};
}

PanoramaPixel CentredPanoramaPixel(CubeFace face, int u, int v, int s, int width) {
    return CentredPanoramaPixel(face, u, v, s, width, width / 2);
}

CentredFaceRows::CentredFaceRows(CubeFace face, int s, int width, int height)
    : face_(face),
      s_(s),
      width_(width),
      height_(height),
      around_horizon_(face != CubeFace::kUp && face != CubeFace::kDown) {
    if (!around_horizon_) {
        return;
    }
    // x and z of a direction on these faces do not depend on a_v.
    for (int u = 0; u < s; ++u) {
        const ViewDirection d = DirectionOnFace(face, TexelCentre(u, s), 0);
        columns_.push_back(ColumnOf(d, width));
        rings_.push_back(std::hypot(d.x, d.z));
    }
}

void CentredFaceRows::Row(int v, PanoramaPixel* pixels) const {
    if (!around_horizon_) {
        for (int u = 0; u < s_; ++u) {
            pixels[u] = CentredPanoramaPixel(face_, u, v, s_, width_, height_);
        }
        return;
    }
    const double y = DirectionOnFace(face_, 0, TexelCentre(v, s_)).y;
    for (int u = 0; u < s_; ++u) {
        pixels[u] = {columns_[u], RowOf(rings_[u], y, height_)};
    }
}
