// The panorama's angles: every sample's longitude and polar angle worked out
// once per column and per row, so a pass pays two multiplications a direction.
#include "projection/equirect_projection.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

EquirectDirections::EquirectDirections(int width, int n, double shift) {
    const int height = width / 2;
    for (int x = 0; x < width; ++x) {
        for (int i = 0; i < n; ++i) {
            double t = x + (i + 0.5) / n + shift;
            if (t >= width) {
                t -= width;
            }
            const double lon = -2 * kPi * t / width;
            cos_lon_.push_back(std::cos(lon));
            sin_lon_.push_back(std::sin(lon));
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int j = 0; j < n; ++j) {
            const double lat = kPi * (y + (j + 0.5) / n) / height;
            ring_.push_back(std::sin(lat));
            up_.push_back(std::cos(lat));
        }
    }
}

PanoramaPoint PanoramaPointOf(const ViewDirection& d) {
    double turn = -std::atan2(d.z, d.x) / (2 * kPi);
    if (turn < 0) {
        turn += 1;
    }
    return {turn, std::atan2(std::hypot(d.x, d.z), d.y) / kPi};
}
