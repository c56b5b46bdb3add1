// The sample cross and the cube-cross sampler agree on the geometry: for panorama
// pixels away from the edges of scene features, the cross pixel the sampler picks
// holds the scene's colour in the direction of that panorama pixel.
#include "tools/sample_cross.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "projection/cross_sampler.h"
#include "tools/sample_scene.h"

namespace {

struct Vector {
    double x, y, z;
};

Vector Normalised(Vector v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

Vector Cross(Vector a, Vector b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float LargestChannelDifference(SceneColour a, SceneColour b) {
    return std::fmax(std::fabs(a.red - b.red),
                     std::fmax(std::fabs(a.green - b.green), std::fabs(a.blue - b.blue)));
}

// The direction the sampler looks along for panorama pixel (x, y).
Vector PanoramaDirection(int x, int y) {
    constexpr double kRadians = 3.14159265358979323846 / 180;
    const double lon = x / double(kPanoramaWidth - 1) * -360 * kRadians;
    const double lat = y / double(kPanoramaHeight - 1) * 180 * kRadians;
    return {std::cos(lon) * std::sin(lat), std::cos(lat), std::sin(lon) * std::sin(lat)};
}

// True when the scene changes by at most tolerance within radius (radians) of d, probed
// on a square grid in the tangent plane fine enough that no line of the scene slips
// between two probes: then any pixel the sampler may pick near d shows d's colour.
bool SceneIsSmoothAround(Vector d, double radius, float tolerance) {
    constexpr double kProbeStep = 0.0014;  // radians, half the thinnest line of the scene
    const Vector helper = std::fabs(d.y) < 0.9 ? Vector{0, 1, 0} : Vector{1, 0, 0};
    const Vector t1 = Normalised(Cross(d, helper));
    const Vector t2 = Cross(d, t1);
    const SceneColour centre = ShadeDirection(d.x, d.y, d.z);
    const int n = static_cast<int>(std::ceil(radius / kProbeStep));
    for (int j = -n; j <= n; ++j) {
        for (int i = -n; i <= n; ++i) {
            const double a = i * radius / n, b = j * radius / n;
            const SceneColour near = ShadeDirection(
                d.x + a * t1.x + b * t2.x, d.y + a * t1.y + b * t2.y, d.z + a * t1.z + b * t2.z);
            if (LargestChannelDifference(centre, near) > tolerance) return false;
        }
    }
    return true;
}

SceneColour ColourOf(uint32_t argb) {
    return {float(argb >> 16 & 0xFF) / 255, float(argb >> 8 & 0xFF) / 255,
            float(argb & 0xFF) / 255};
}

}  // namespace

TEST(SampleCross, SamplerPicksTheSceneColourOfEveryPanoramaDirection) {
    constexpr int kFaceSize = 128;
    const PixmapRef cross = RenderSampleCross(kFaceSize);
    ASSERT_EQ(cross->width, 4 * kFaceSize);
    ASSERT_EQ(cross->height, 3 * kFaceSize);

    // Truncation moves the picked pixel up to one pixel from the exact spot, and a
    // pixel averages over its own footprint: at most 2.1 face pixels away, and a face
    // pixel spans at most 2 / (s - 1) radians.
    const double radius = 2.5 * 2.0 / (kFaceSize - 1);
    constexpr float kSmooth = 0.03f;
    constexpr float kTolerance = 0.045f;

    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> column(0, kPanoramaWidth - 1);
    std::uniform_int_distribution<int> row(0, kPanoramaHeight - 1);
    int checkedPerFace[6] = {};
    for (int i = 0; i < 1000; ++i) {
        const int x = column(random), y = row(random);
        const Vector d = PanoramaDirection(x, y);
        if (!SceneIsSmoothAround(d, radius, kSmooth)) continue;
        const CrossSampleResult sample = CrossSample(x, y, kFaceSize);
        const SceneColour expected = ShadeDirection(d.x, d.y, d.z);
        const SceneColour picked = ColourOf(ReadPixel(*cross, sample.sx, sample.sy));
        EXPECT_LE(LargestChannelDifference(expected, picked), kTolerance)
            << "panorama pixel (" << x << ", " << y << "), face " << sample.face
            << ", cross pixel (" << sample.sx << ", " << sample.sy << ")";
        ++checkedPerFace[sample.face];
    }
    for (int face = 0; face < 6; ++face) {
        EXPECT_GE(checkedPerFace[face], 15) << "face " << face;
    }
}
