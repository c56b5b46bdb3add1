// Averaging of scene colours, with the sRGB transfer curve both ways.
#include "tools/scene_average.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns an sRGB code from 0 to 1 into linear light. Codes up to 0.04045 lie on the straight
// segment; above that the 2.4 power curve applies, so 0.5 decodes to ((0.5 + 0.055) / 1.055)^2.4,
// about 0.214.
double Decode(double code) {
    return code <= 0.04045 ? code / 12.92 : std::pow((code + 0.055) / 1.055, 2.4);
}

// The inverse of Decode, with the break at the linear value of 0.0031308, so a mean of linear
// light goes back to a code.
double Encode(double light) {
    return light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
}

// Clamps first so a code outside 0 to 1 still fits a byte; 0.5 gives 127.5, which lround takes
// away from zero to 128.
uint32_t Channel(double code) {
    return static_cast<uint32_t>(std::lround(std::clamp(code, 0.0, 1.0) * 255));
}

}  // namespace

void SceneAverage::Add(SceneColour colour) {
    const auto value = [this](float channel) {
        return linear_ ? Decode(channel) : static_cast<double>(channel);
    };
    red_ += value(colour.red);
    green_ += value(colour.green);
    blue_ += value(colour.blue);
    ++count_;
}

uint32_t SceneAverage::Argb() const {
    const auto code = [this](double sum) {
        const double mean = sum / count_;
        return Channel(linear_ ? Encode(mean) : mean);
    };
    // Alpha is always 0xFF, then red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    return 0xFF000000u | code(red_) << 16 | code(green_) << 8 | code(blue_);
}
