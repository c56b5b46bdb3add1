// What the filtered passes write for an output pixel: the average of its
// samples, 8-bit (rounded, the sRGB codes averaged in linear light) or deep
// (floats in the source's encoding, colour premultiplied by alpha while
// filtering when alpha is kept); and the texels they read, as bytes or floats.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "image/deep_image.h"
#include "image/pixel_format.h"
#include "sampling/cube_texels.h"
#include "sampling/filtered_reads.h"

using OutputFormat = TPixelFormat<PIXEL_RGB888>;

inline TexelBytes BytesOf(uint32_t argb) {
    return {{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
             static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)}};
}

// A filtered 8-bit value rounded to nearest and held to 0 .. 255 (a filter
// with negative lobes overshoots at sharp edges; NaN cannot arise, but gives 0).
// Written as two selections the compiler turns into max and min, not branches
// (noise in a source makes those unpredictable).
inline uint8_t RoundedByte(float value) {
    const float low_held = value >= 0 ? value : 0.0f;
    const float held = low_held < 255 ? low_held : 255.0f;
    return static_cast<uint8_t>(held + 0.5f);
}

// The linear light of an sRGB code in [0, 255] (a filtered one need not be
// whole), from a table 4096 steps fine, between whose entries the curve is
// straight to well within a millionth.
inline float LinearOfCode(float code) {
    constexpr int kSteps = 4096;
    static const std::vector<float> table = [] {
        std::vector<float> made(kSteps + 1);
        for (int i = 0; i <= kSteps; ++i) {
            made[static_cast<size_t>(i)] = SrgbToLinear(static_cast<float>(i) / kSteps);
        }
        return made;
    }();
    const float held = code > 255 ? 255 : (code >= 0 ? code : 0);
    const float position = held * (kSteps / 255.0f);
    const int i = static_cast<int>(position);
    if (i >= kSteps) {
        return table[kSteps];
    }
    const float fraction = position - static_cast<float>(i);
    const size_t at = static_cast<size_t>(i);
    return table[at] + fraction * (table[at + 1] - table[at]);
}

// N x N samples of one output pixel, averaged in linear light: the sRGB codes
// are decoded, averaged and encoded again. One sample is only rounded.
class PixelAverage {
  public:
    static constexpr int kBytes = OutputFormat::kBytes;
    explicit PixelAverage(int samples) : samples_(samples) {}

    // The one-sample case is inlined into the pass's loop (which is large
    // enough that the compiler would otherwise call it); averaging goes
    // through the calls below.
    [[gnu::always_inline]] void Add(const FilteredValue& value) {
        if (samples_ == 1) {
            last_ = value;
            return;
        }
        AddLinear(value);
    }

    // Writes the pixel's red, green and blue and starts the next pixel.
    [[gnu::always_inline]] void Write(uint8_t* pixel) {
        if (samples_ == 1) {
            pixel[0] = RoundedByte(last_.c[0]);
            pixel[1] = RoundedByte(last_.c[1]);
            pixel[2] = RoundedByte(last_.c[2]);
            return;
        }
        WriteAverage(pixel);
    }

  private:
    [[gnu::noinline]] void AddLinear(const FilteredValue& value) {
        for (int c = 0; c < 3; ++c) {
            linear_[c] += LinearOfCode(value.c[c]);
        }
    }

    [[gnu::noinline]] void WriteAverage(uint8_t* pixel) {
        for (int c = 0; c < 3; ++c) {
            pixel[c] = RoundedByte(255 * LinearToSrgb(linear_[c] / samples_));
            linear_[c] = 0;
        }
    }

    int samples_;
    FilteredValue last_{};
    float linear_[3] = {0, 0, 0};
};

// The same for deep pixels (four floats, the source's encoding): colour
// premultiplied by alpha while filtering (when alpha is kept) is divided by it
// again, and samples of sRGB-encoded colour are averaged in linear light.
class DeepAverage {
  public:
    static constexpr int kBytes = 16;
    DeepAverage(int samples, bool linear, bool premultiplied)
        : samples_(samples), linear_(linear), premultiplied_(premultiplied) {}

    void Add(const FilteredValue& value) {
        const float alpha = premultiplied_ ? value.c[3] : 1;
        for (int c = 0; c < 3; ++c) {
            float colour = premultiplied_ ? (alpha > 0 ? value.c[c] / alpha : 0) : value.c[c];
            if (samples_ > 1 && !linear_) {
                colour = SrgbToLinear(colour > 1 ? 1 : (colour >= 0 ? colour : 0));
            }
            sum_[c] += colour * alpha;
        }
        sum_[3] += value.c[3];
        weight_ += alpha;
    }

    void Write(uint8_t* pixel) {
        float out[4];
        for (int c = 0; c < 3; ++c) {
            float colour = weight_ > 0 ? sum_[c] / weight_ : 0;
            if (samples_ > 1 && !linear_) {
                colour = LinearToSrgb(colour > 1 ? 1 : (colour >= 0 ? colour : 0));
            }
            out[c] = colour;
        }
        out[3] = sum_[3] / samples_;
        std::memcpy(pixel, out, sizeof out);
        sum_[0] = sum_[1] = sum_[2] = sum_[3] = 0;
        weight_ = 0;
    }

  private:
    int samples_;
    bool linear_;
    bool premultiplied_;
    float sum_[4] = {0, 0, 0, 0};
    float weight_ = 0;
};

// A deep pixel as filtered: colour times alpha when premultiplying.
inline TexelFloats FloatTexelOf(const uint8_t* pixel, bool premultiply) {
    TexelFloats texel;
    std::memcpy(texel.c, pixel, sizeof texel.c);
    if (premultiply) {
        for (int c = 0; c < 3; ++c) {
            texel.c[c] *= texel.c[3];
        }
    }
    return texel;
}
