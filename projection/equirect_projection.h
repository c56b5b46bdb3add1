// The equirectangular panorama as a projection, both ways: the direction each
// output sample looks along (longitude across, polar angle down, sample
// centres n x n to a pixel), with its change to the next sample along the row
// and down the column (the footprint a filter widens by); and the position in
// the panorama of a direction, as fractions of a turn and of half a turn.
// Samples are counted before PanoramaColumn: longitude falls as the sample grows.
#pragma once

#include <cstddef>
#include <vector>

#include "projection/face_model.h"

// The directions of the samples of a panorama width W (height W / 2), n x n
// samples per pixel, the longitudes shifted by shift samples (a yaw).
class EquirectDirections {
  public:
    EquirectDirections(int width, int n, double shift);

    // Sample column c (0 .. W n - 1) of sample row r (0 .. W n / 2 - 1).
    ViewDirection Direction(size_t c, size_t r) const {
        return {cos_lon_[c] * ring_[r], up_[r], sin_lon_[c] * ring_[r]};
    }
    // The change of Direction(c, r) to the next sample along the row (across)
    // and down the column (down), for samples step radians apart.
    void Steps(size_t c, size_t r, double step, ViewDirection& across, ViewDirection& down) const {
        const double ring = step * ring_[r];
        const double up = step * up_[r];
        across = {sin_lon_[c] * ring, 0, -cos_lon_[c] * ring};
        down = {cos_lon_[c] * up, -step * ring_[r], sin_lon_[c] * up};
    }

  private:
    // The cosine and sine of every sample column's longitude, and the sine
    // and cosine of every sample row's polar angle.
    std::vector<double> cos_lon_, sin_lon_, ring_, up_;
};

// Where a panorama shows d: turn, the fraction of a turn from the first sample
// column's left edge (0 <= turn < 1), and down, the fraction of the polar
// angle from the top (0 to 1).
struct PanoramaPoint {
    double turn;
    double down;
};
PanoramaPoint PanoramaPointOf(const ViewDirection& d);
