// The environment convolved with a lobe about each direction: the GGX lobe of
// the split-sum prefilter (N = V = R: weights D_GGX(h) (n.l) over the sphere)
// or the clamped cosine of diffuse irradiance, each normalised by its own
// weights' sum, so a constant environment gives that constant.
// The integral runs over the environment's texels, coarse where the lobe is
// smooth over a texel and down to the finest texels where it is not: a texel
// of solid angle w at chord c from the lobe's axis is taken whole when
// sqrt(w) <= tolerance * (width + c) and it lies wholly on one side of the
// horizon (or is under tolerance / 2 across), and split into its four
// otherwise. A texel taken whole adds its weight at its centre to the
// normalisation and its light weighed at its energy's centroid, so a sun
// inside it counts where it is. Every texel's
// energy is counted once, at some level (the pyramid keeps it exactly), so a small bright sun is
// never missed; at tolerance 0 it is the brute-force sum over every texel.
#pragma once

#include <functional>

#include "image/cube_mip_chain.h"
#include "lighting/environment_pyramid.h"

struct Lobe {
    enum Kind { kGgx, kCosine };
    Kind kind = kGgx;
    double alpha = 1.0;  // of the GGX lobe: perceptual roughness squared
    // The angle over which the lobe changes by a good part of itself.
    double Width() const { return kind == kGgx ? alpha : 1.0; }
};

// The default tolerance: about a third of the lobe's width a texel.
constexpr double kDefaultConvolutionTolerance = 0.3;

// The convolved radiance at unit direction n (OpenGL frame).
void ConvolveAt(const EnvironmentPyramid& pyramid, const Lobe& lobe, const double n[3],
                double tolerance, double rgb[3]);

// Runs make_rows over rows 0 .. rows - 1, in strips over the caller's threads.
using RowRunner = std::function<void(int rows, const std::function<void(int, int)>& make_rows)>;
// Runs them all on the caller's thread.
void RunRowsHere(int rows, const std::function<void(int, int)>& make_rows);

// A level of face size s, each texel the convolution about its centre's
// direction; its 6 s rows are made through run.
TCubeMipLevel ConvolveLevel(const EnvironmentPyramid& pyramid, const Lobe& lobe, int s,
                            double tolerance, const RowRunner& run);
