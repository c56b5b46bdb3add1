// The deep pass, one pixel at a time in strips of rows shared among the jobs:
// the geometry is the per-pixel CrossSample and PanoramaColumn of the ordinary
// pass, so both passes name the same texels.
#include "engine/deep_pass.h"

#include <algorithm>
#include <cstring>

#include "engine/parallel_pass.h"
#include "image/deep_image.h"
#include "projection/cross_sampler.h"

void RunDeepPixelPass(const TPixmap& source, int face_size, TPixmap& panorama, int jobs) {
    const int width = panorama.width;
    constexpr size_t kTexelBytes = 16;
    RunInRowStrips(width / 2, jobs, [&](int row_begin, int row_end) {
        for (int y = row_begin; y < row_end; ++y) {
            for (int x = 0; x < width; ++x) {
                const CrossSampleResult sample = CrossSample(x, y, face_size, width);
                std::memcpy(PixelPtr(panorama, PanoramaColumn(x, width), y),
                            PixelPtr(source, sample.sx, sample.sy), kTexelBytes);
            }
        }
    });
}

void ConvertPanoramaEncoding(TPixmap& panorama, bool source_linear, bool output_linear) {
    if (source_linear == output_linear) {
        return;
    }
    for (int y = 0; y < panorama.height; ++y) {
        float* row = FloatPixel(panorama, 0, y);
        for (int x = 0; x < panorama.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                float& value = row[4 * x + c];
                if (output_linear) {
                    value = SrgbToLinear(value);
                } else {
                    // NaN fails both tests and becomes 0.
                    const float held = value > 1.0f ? 1.0f : (value >= 0.0f ? value : 0.0f);
                    value = LinearToSrgb(held);
                }
            }
        }
    }
}
