// The cube-cross sampler and the two range functions it is written in.
#include "projection/cross_sampler.h"

#include <cmath>

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

// Sine and cosine of an angle in degrees: the product is formed in extended
// precision and handed to the library function as a double.
double SinDegrees(float degrees) {
    return std::sin(static_cast<double>(static_cast<long double>(degrees) * kDegreesToRadians));
}
double CosDegrees(float degrees) {
    return std::cos(static_cast<double>(static_cast<long double>(degrees) * kDegreesToRadians));
}

// A product of two stored doubles, rounded to double and then stored as a float.
float StoredProduct(double a, double b) {
    return static_cast<float>(static_cast<double>(static_cast<long double>(a) * b));
}

struct Block {
    int column;
    int row;
};
// Block (column, row) of each face in the 4 x 3 cross.
constexpr Block kFaceBlocks[6] = {{0, 1}, {2, 1}, {1, 0}, {1, 2}, {3, 1}, {1, 1}};

}  // namespace

long double MapRange(float value, float fromLow, float fromHigh, float toLow, float toHigh,
                     int clamp) {
    const long double t = (static_cast<long double>(value) - fromLow) /
                          (static_cast<long double>(fromHigh) - fromLow);
    long double result = t * (static_cast<long double>(toHigh) - toLow) + toLow;
    if (clamp == 0) {
        return result;
    }
    if (result > toHigh) {
        result = toHigh;
    }
    if (!(result >= toLow)) {
        result = toLow;
    }
    return result;
}

long double WrapRange(float value, float low, float span) {
    if (!(value >= low)) {
        return static_cast<long double>(value) + span;
    }
    if (value <= static_cast<long double>(low) + span) {
        return value;
    }
    return static_cast<long double>(value) - span;
}

int32_t TruncateToInt(double value) {
    return static_cast<int32_t>(value);
}

CrossSampleResult CrossSample(int x, int y, int s, int width) {
    const int height = width / 2;
    const float lon = static_cast<float>(
        MapRange(static_cast<float>(x), 0, static_cast<float>(width - 1), 0, -360, 0));
    const float lat = static_cast<float>(
        MapRange(static_cast<float>(y), 0, static_cast<float>(height - 1), 0, 180, 0));

    const float vx = StoredProduct(CosDegrees(lon), SinDegrees(lat));
    const float vy = static_cast<float>(CosDegrees(lat));
    const float vz = StoredProduct(SinDegrees(lon), SinDegrees(lat));

    // Dominant axis: strict comparisons in the order X, Y, Z, so ties go to the earlier axis.
    float m = 0;
    int face = 0;
    if (std::fabs(vx) > m) {
        m = std::fabs(vx);
        face = vx > 0 ? 0 : 1;
    }
    if (std::fabs(vy) > m) {
        m = std::fabs(vy);
        face = vy > 0 ? 2 : 3;
    }
    if (std::fabs(vz) > m) {
        m = std::fabs(vz);
        face = vz > 0 ? 4 : 5;
    }

    const long double lm = m;
    float au = 0;
    float av = 0;
    switch (face) {
        case 0: au = static_cast<float>(vz / lm), av = static_cast<float>(vy / lm); break;
        case 1: au = static_cast<float>(-vz / lm), av = static_cast<float>(vy / lm); break;
        case 2: au = static_cast<float>(vx / lm), av = static_cast<float>(vz / lm); break;
        case 3: au = static_cast<float>(vx / lm), av = static_cast<float>(-vz / lm); break;
        case 4: au = static_cast<float>(-vx / lm), av = static_cast<float>(vy / lm); break;
        case 5: au = static_cast<float>(vx / lm), av = static_cast<float>(vy / lm); break;
    }

    const float edge = static_cast<float>(s - 1);
    const int u = TruncateToInt(static_cast<double>(MapRange(au, 1, -1, 0, edge, 1)));
    const int v = TruncateToInt(static_cast<double>(MapRange(av, 1, -1, 0, edge, 1)));
    const Block block = kFaceBlocks[face];
    return {face, u + block.column * s, v + block.row * s};
}

int PanoramaColumn(int x, int width) {
    const float shifted = static_cast<float>(static_cast<float>(x) - static_cast<float>(width) * 0.75);
    return TruncateToInt(static_cast<double>(WrapRange(shifted, 0, static_cast<float>(width))));
}
