// The average of several scene colours as one 8-bit pixel: the sample cross and
// the true panorama both shade many directions per pixel and keep their mean.
// The scene's values are what a PNG holds, sRGB codes from 0 to 1; their mean is
// taken either of the codes as they are (the bundled sample's way) or of the light
// they stand for (decoded to linear, averaged, encoded again), which is what a
// camera or a renderer records for a pixel that sees several colours.
#pragma once

#include <cstdint>

#include "tools/sample_scene.h"

enum class SampleAveraging {
    kCodes,
    kLinearLight,
};

class SceneAverage {
  public:
    explicit SceneAverage(SampleAveraging averaging)
        : linear_(averaging == SampleAveraging::kLinearLight) {}
    void Add(SceneColour colour);
    // Packed ARGB, opaque, each channel rounded to the nearest of 256 codes.
    uint32_t Argb() const;

  private:
    bool linear_;
    double red_ = 0, green_ = 0, blue_ = 0;
    int count_ = 0;
};
