// PSNR of an image against a reference, whole and under a mask, summed in integers.
#include "tools/image_score.h"

#include <cmath>
#include <limits>

namespace {

// Takes the count of channel values, not pixels, and returns NaN when it is 0 (an empty image or a
// mask that picks nothing) and +infinity when every difference is 0; otherwise, for example, a
// squared_sum of 3 * 255^2 over 3 values gives a mean of 65025 and so 0 dB.
double Psnr(uint64_t squared_sum, uint64_t values) {
    if (values == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (squared_sum == 0) {
        return std::numeric_limits<double>::infinity();
    }
    const double mean = static_cast<double>(squared_sum) / static_cast<double>(values);
    return 10 * std::log10(255.0 * 255.0 / mean);
}

// Shifts 0, 8 and 16 read the three low bytes of each pixel, so the top byte takes no part; each d
// lies in [-255, 255], so d * d fits an int.
uint64_t SquaredDifference(uint32_t a, uint32_t b) {
    uint64_t sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += static_cast<uint64_t>(d * d);
    }
    return sum;
}

}  // namespace

ImageScore ScoreImage(const TPixmap& image, const TPixmap& reference,
                      const std::vector<uint8_t>& mask) {
    uint64_t whole = 0, masked = 0, masked_pixels = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint64_t d =
                SquaredDifference(ReadPixel(image, x, y), ReadPixel(reference, x, y));
            whole += d;
            // The mask is read row by row at y * width + x, so it must hold at least width *
            // height bytes; the size_t cast keeps that product out of int.
            if (mask[static_cast<size_t>(y) * image.width + x] != 0) {
                masked += d;
                ++masked_pixels;
            }
        }
    }
    const uint64_t pixels = static_cast<uint64_t>(image.width) * image.height;
    // Each pixel counts three values; masked_share is 0 rather than a division by zero for an
    // empty image.
    return {Psnr(whole, pixels * 3), Psnr(masked, masked_pixels * 3),
            pixels == 0 ? 0.0 : static_cast<double>(masked_pixels) / static_cast<double>(pixels)};
}
