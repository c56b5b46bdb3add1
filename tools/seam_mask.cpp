// The seam mask: the distance from each pixel's direction to the nearest edge of
// its face, in texels.
#include "tools/seam_mask.h"

#include <algorithm>
#include <cmath>

#include "projection/face_model.h"
#include "tools/panorama_truth.h"

std::vector<uint8_t> SeamMask(int width, int s, double texels) {
    const int height = width / 2;
    std::vector<uint8_t> mask(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const FacePoint point = FacePointOf(PanoramaDirection(width, column, row, 0.5, 0.5));
            // Face coordinates span 2 over s texels.
            const double from_edge =
                (1 - std::max(std::fabs(point.au), std::fabs(point.av))) * s / 2;
            mask[static_cast<size_t>(row) * width + column] = from_edge < texels ? 1 : 0;
        }
    }
    return mask;
}
