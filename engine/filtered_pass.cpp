// The filtered passes: into a panorama from 8-bit faces or a deep cross, and
// from an 8-bit panorama into a cube map. The forward pass works out the
// longitude of every sample column and the polar angle of every sample row once
// (the same expressions as the centred geometry, so nearest gives its bytes); a
// yaw alone is a shift of the sample columns, added before the trigonometry, so
// a yaw of whole columns reads exactly the columns of the unturned view. Into a
// panorama coarser than the faces the filters widen with each pixel's span on
// the face.
#include "engine/filtered_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/parallel_pass.h"
#include "image/deep_image.h"
#include "image/pixel_format.h"
#include "projection/cross_sampler.h"
#include "projection/view_rotation.h"
#include "sampling/filtered_reads.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using OutputFormat = TPixelFormat<PIXEL_RGB888>;

TexelBytes BytesOf(uint32_t argb) {
    return {{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
             static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)}};
}

// A filtered 8-bit value rounded to nearest and held to 0 .. 255 (a filter
// with negative lobes overshoots at sharp edges; NaN cannot arise, but gives 0).
uint8_t RoundedByte(float value) {
    if (!(value >= 0)) {
        return 0;
    }
    return value >= 255 ? 255 : static_cast<uint8_t>(value + 0.5f);
}

// The linear light of an sRGB code in [0, 255] (a filtered one need not be
// whole), from a table 4096 steps fine, between whose entries the curve is
// straight to well within a millionth.
float LinearOfCode(float code) {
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

    void Add(const FilteredValue& value) {
        if (samples_ == 1) {
            last_ = value;
            return;
        }
        for (int c = 0; c < 3; ++c) {
            linear_[c] += LinearOfCode(value.c[c]);
        }
    }

    // Writes the pixel's red, green and blue and starts the next pixel.
    void Write(uint8_t* pixel) {
        for (int c = 0; c < 3; ++c) {
            if (samples_ == 1) {
                pixel[c] = RoundedByte(last_.c[c]);
            } else {
                pixel[c] = RoundedByte(255 * LinearToSrgb(linear_[c] / samples_));
                linear_[c] = 0;
            }
        }
    }

  private:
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

// The cosine and sine of every sample column's longitude and the sine and
// cosine of every sample row's polar angle, n samples per pixel each way.
struct SampleAngles {
    std::vector<double> cos_lon, sin_lon, ring, up;
};

SampleAngles AnglesOf(int width, int n, double shift) {
    const int height = width / 2;
    SampleAngles angles;
    for (int x = 0; x < width; ++x) {
        for (int i = 0; i < n; ++i) {
            double t = x + (i + 0.5) / n + shift;
            if (t >= width) {
                t -= width;
            }
            const double lon = -2 * kPi * t / width;
            angles.cos_lon.push_back(std::cos(lon));
            angles.sin_lon.push_back(std::sin(lon));
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int j = 0; j < n; ++j) {
            const double lat = kPi * (y + (j + 0.5) / n) / height;
            angles.ring.push_back(std::sin(lat));
            angles.up.push_back(std::cos(lat));
        }
    }
    return angles;
}

// The widest a filter of the forward pass is stretched (1 where no pixel
// spans enough texels to widen it), and the border the grown faces need for it.
double WidestFilterScale(const SamplingOptions& sampling, int s, int width) {
    if (sampling.filter == SampleFilter::kNearest) {
        return 1;
    }
    return std::min(FilterStretch(MostSpanOnFace(s, width, sampling.supersample)),
                    static_cast<double>(kMaxFilterScale));
}

int CubeBorderFor(const SamplingOptions& sampling, int s, int width) {
    const double scale = WidestFilterScale(sampling, s, width);
    if (scale <= 1) {
        return FilterReach(sampling.filter);
    }
    const int support =
        VisitFilterKernel(sampling.filter, []<class Kernel>() { return Kernel::kTaps / 2; });
    return static_cast<int>(std::ceil(support * scale)) + 1;
}

// The forward pass over a grown cube of any texel, each strip averaging
// through its own copy of average. Where a pixel may span enough texels to
// widen the filter (FilterStretch), each sample's span on the face is worked
// out from the direction's change along the sample row and down the column.
template <class Texel, class Average>
void FilterIntoPanorama(const PaddedCube<Texel>& cube, const SamplingOptions& sampling,
                        const Average& average_of_pixel, TPixmap& panorama, int jobs) {
    const int width = panorama.width;
    const int n = sampling.supersample;
    const bool turned = !IsYawOnly(sampling.turn);
    const ViewRotation rotation(sampling.turn);
    const SampleAngles angles =
        AnglesOf(width, n, turned ? 0 : YawShiftInSamples(sampling.turn.yaw, width));
    const double max_scale = WidestFilterScale(sampling, cube.FaceSize(), width);
    // The angle between neighbouring samples along a row (at the equator) and
    // down a column.
    const double step = 2 * kPi / (static_cast<double>(width) * n);
    const auto rows = [&]<class Kernel, bool kWiden>(int row_begin, int row_end) {
        Average average = average_of_pixel;
        for (int y = row_begin; y < row_end; ++y) {
            uint8_t* row = panorama.pixels + static_cast<ptrdiff_t>(y) * panorama.pitch;
            for (int x = 0; x < width; ++x) {
                for (int j = 0; j < n; ++j) {
                    const size_t r = static_cast<size_t>(y) * n + j;
                    for (int i = 0; i < n; ++i) {
                        const size_t c = static_cast<size_t>(x) * n + i;
                        const double cos_lon = angles.cos_lon[c];
                        const double sin_lon = angles.sin_lon[c];
                        ViewDirection d{cos_lon * angles.ring[r], angles.up[r],
                                        sin_lon * angles.ring[r]};
                        if (turned) {
                            d = rotation.Apply(d);
                        }
                        if constexpr (kWiden) {
                            const double ring = step * angles.ring[r];
                            const double up = step * angles.up[r];
                            ViewDirection across{sin_lon * ring, 0, -cos_lon * ring};
                            ViewDirection down{cos_lon * up, -step * angles.ring[r], sin_lon * up};
                            if (turned) {
                                across = rotation.Apply(across);
                                down = rotation.Apply(down);
                            }
                            average.Add(SampleCubeOver<Kernel>(cube, d, across, down, max_scale));
                        } else {
                            average.Add(SampleCube<Kernel>(cube, d));
                        }
                    }
                }
                average.Write(row +
                              static_cast<ptrdiff_t>(PanoramaColumn(x, width)) * Average::kBytes);
            }
        }
    };
    VisitFilterKernel(sampling.filter, [&]<class Kernel>() {
        RunInRowStrips(width / 2, jobs, [&](int row_begin, int row_end) {
            if (max_scale > 1) {
                rows.template operator()<Kernel, true>(row_begin, row_end);
            } else {
                rows.template operator()<Kernel, false>(row_begin, row_end);
            }
        });
    });
}

// The way back over a grown panorama of any texel, each strip averaging
// through its own copy of average.
template <class Texel, class Average>
void FilterIntoCube(const PaddedPanorama<Texel>& source, const SamplingOptions& sampling,
                    const Average& average_of_pixel, CubeFaces& faces, int jobs) {
    const int s = faces.face_size;
    const int n = sampling.supersample;
    const bool turned = IsTurned(sampling.turn);
    const ViewRotation rotation(sampling.turn);
    const auto rows = [&]<class Kernel>(int row_begin, int row_end) {
        Average average = average_of_pixel;
        for (int r = row_begin; r < row_end; ++r) {
            const CubeFace face = kCubeFaces[r / s];
            const int v = r % s;
            const FaceAddress address = AddressOfFace(faces, face);
            uint8_t* texel = address.origin + v * address.step_v;
            for (int u = 0; u < s; ++u, texel += address.step_u) {
                for (int j = 0; j < n; ++j) {
                    const double av = n == 1 ? TexelCentre(v, s) : 1 - 2 * (v + (j + 0.5) / n) / s;
                    for (int i = 0; i < n; ++i) {
                        const double au =
                            n == 1 ? TexelCentre(u, s) : 1 - 2 * (u + (i + 0.5) / n) / s;
                        ViewDirection d = DirectionOnFace(face, au, av);
                        if (turned) {
                            d = rotation.Apply(d);
                        }
                        average.Add(SamplePanorama<Kernel>(source, d));
                    }
                }
                average.Write(texel);
            }
        }
    };
    VisitFilterKernel(sampling.filter, [&]<class Kernel>() {
        RunInRowStrips(kCubeFaceCount * s, jobs, [&](int row_begin, int row_end) {
            rows.template operator()<Kernel>(row_begin, row_end);
        });
    });
}

// A deep pixel as filtered: colour times alpha when premultiplying.
TexelFloats FloatTexelOf(const uint8_t* pixel, bool premultiply) {
    TexelFloats texel;
    std::memcpy(texel.c, pixel, sizeof texel.c);
    if (premultiply) {
        for (int c = 0; c < 3; ++c) {
            texel.c[c] *= texel.c[3];
        }
    }
    return texel;
}

}  // namespace

void RunFilteredPanoramaPass(const CubeFaces& faces, const SamplingOptions& sampling,
                             TPixmap& panorama, int jobs) {
    const PaddedCube<TexelBytes> cube(
        faces.face_size, CubeBorderFor(sampling, faces.face_size, panorama.width),
        [&](CubeFace face, int u, int v) { return BytesOf(ReadFaceTexel(faces, face, u, v)); });
    FilterIntoPanorama(cube, sampling, PixelAverage(sampling.supersample * sampling.supersample),
                       panorama, jobs);
}

void RunFilteredDeepPass(const TPixmap& cross, int face_size, const SamplingOptions& sampling,
                         bool linear, bool premultiply, TPixmap& panorama, int jobs) {
    const PaddedCube<TexelFloats> cube(
        face_size, CubeBorderFor(sampling, face_size, panorama.width),
        [&](CubeFace face, int u, int v) {
            const FaceBlock block = CrossBlockOf(face);
            return FloatTexelOf(
                PixelPtr(cross, block.column * face_size + u, block.row * face_size + v),
                premultiply);
        });
    FilterIntoPanorama(
        cube, sampling,
        DeepAverage(sampling.supersample * sampling.supersample, linear, premultiply), panorama,
        jobs);
}

void RunFilteredCubePass(const TPixmap& panorama, const SamplingOptions& sampling, CubeFaces& faces,
                         int jobs) {
    const int width = panorama.width;
    const PaddedPanorama<TexelBytes> source(
        width, FilterReach(sampling.filter), [&](int sample, int row) {
            return BytesOf(ReadPixel(panorama, PanoramaColumn(sample, width), row));
        });
    FilterIntoCube(source, sampling, PixelAverage(sampling.supersample * sampling.supersample),
                   faces, jobs);
}

void RunFilteredDeepCubePass(const TPixmap& panorama, const SamplingOptions& sampling, bool linear,
                             bool premultiply, CubeFaces& faces, int jobs) {
    const int width = panorama.width;
    const PaddedPanorama<TexelFloats> source(
        width, FilterReach(sampling.filter), [&](int sample, int row) {
            return FloatTexelOf(PixelPtr(panorama, PanoramaColumn(sample, width), row),
                                premultiply);
        });
    FilterIntoCube(source, sampling,
                   DeepAverage(sampling.supersample * sampling.supersample, linear, premultiply),
                   faces, jobs);
}
