// A deep result's colour brought from the source's encoding to the output's.
#include "engine/deep_pass.h"

#include "image/deep_image.h"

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
