// The texel format rows and their packings: half floats, floats, the packed
// unsigned floats of 11, 11 and 10 bits and the shared-exponent RGB9E5.
#include "image/gpu_texel_format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// KTX2 channel qualifiers: float, signed, exponent.
constexpr uint8_t kFloat = 0x80;
constexpr uint8_t kSigned = 0x40;
constexpr uint8_t kExponent = 0x20;
constexpr uint32_t kMinusOne = 0xBF800000u;  // -1.0f
constexpr uint32_t kOne = 0x3F800000u;       // 1.0f

void StoreLittle16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}
void StoreLittle32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t LoadLittle32(const uint8_t* in) {
    return in[0] | in[1] << 8 | in[2] << 16 | static_cast<uint32_t>(in[3]) << 24;
}

// A non-negative finite value as an unsigned float of 5 exponent bits (bias
// 15) and mantissa_bits, rounded to the nearest; larger values take the
// largest finite one, negatives and NaN zero.
uint32_t UnsignedSmallFloat(float value, int mantissa_bits) {
    if (!(value > 0.0f)) return 0;
    const uint32_t largest = (30u << mantissa_bits) | ((1u << mantissa_bits) - 1);
    if (std::isinf(value)) return largest;
    int exponent = 0;
    std::frexp(static_cast<double>(value), &exponent);  // value = f 2^exponent, f in [0.5, 1)
    const int biased = std::max(exponent - 1 + 15, 1);
    // Below 2^-14 the code is the denormal count; above, (biased << m) plus the
    // mantissa, and a mantissa rounded up to 2^m carries into the exponent.
    const double step = std::ldexp(1.0, biased - 15 - mantissa_bits);
    const double units = std::nearbyint(value / step);
    const double code = exponent - 1 + 15 >= 1
                            ? static_cast<double>(biased - 1) * (1u << mantissa_bits) + units
                            : units;
    return code >= largest ? largest : static_cast<uint32_t>(code);
}
float FloatOfUnsignedSmall(uint32_t code, int mantissa_bits) {
    const uint32_t exponent = code >> mantissa_bits;
    const uint32_t mantissa = code & ((1u << mantissa_bits) - 1);
    if (exponent == 0) return static_cast<float>(std::ldexp(mantissa, -14 - mantissa_bits));
    if (exponent == 31) return mantissa ? NAN : INFINITY;
    return static_cast<float>(
        std::ldexp(1.0 + std::ldexp(mantissa, -mantissa_bits), static_cast<int>(exponent) - 15));
}

void PackRgba16f(const float* rgba, uint8_t* out) {
    for (int c = 0; c < 4; ++c) StoreLittle16(out + 2 * c, HalfOf(rgba[c]));
}
void UnpackRgba16f(const uint8_t* in, float* rgba) {
    for (int c = 0; c < 4; ++c)
        rgba[c] = FloatOfHalf(static_cast<uint16_t>(in[2 * c] | in[2 * c + 1] << 8));
}
void PackRgba32f(const float* rgba, uint8_t* out) {
    for (int c = 0; c < 4; ++c) StoreLittle32(out + 4 * c, std::bit_cast<uint32_t>(rgba[c]));
}
void UnpackRgba32f(const uint8_t* in, float* rgba) {
    for (int c = 0; c < 4; ++c) rgba[c] = std::bit_cast<float>(LoadLittle32(in + 4 * c));
}
void PackRg16f(const float* rgba, uint8_t* out) {
    for (int c = 0; c < 2; ++c) StoreLittle16(out + 2 * c, HalfOf(rgba[c]));
}
void UnpackRg16f(const uint8_t* in, float* rgba) {
    for (int c = 0; c < 2; ++c)
        rgba[c] = FloatOfHalf(static_cast<uint16_t>(in[2 * c] | in[2 * c + 1] << 8));
    rgba[2] = 0.0f;
    rgba[3] = 1.0f;
}
void PackRg32f(const float* rgba, uint8_t* out) {
    for (int c = 0; c < 2; ++c) StoreLittle32(out + 4 * c, std::bit_cast<uint32_t>(rgba[c]));
}
void UnpackRg32f(const uint8_t* in, float* rgba) {
    for (int c = 0; c < 2; ++c) rgba[c] = std::bit_cast<float>(LoadLittle32(in + 4 * c));
    rgba[2] = 0.0f;
    rgba[3] = 1.0f;
}
void PackB10g11r11(const float* rgba, uint8_t* out) {
    StoreLittle32(out, UnsignedSmallFloat(rgba[0], 6) | UnsignedSmallFloat(rgba[1], 6) << 11 |
                           UnsignedSmallFloat(rgba[2], 5) << 22);
}
void UnpackB10g11r11(const uint8_t* in, float* rgba) {
    const uint32_t packed = LoadLittle32(in);
    rgba[0] = FloatOfUnsignedSmall(packed & 0x7FF, 6);
    rgba[1] = FloatOfUnsignedSmall(packed >> 11 & 0x7FF, 6);
    rgba[2] = FloatOfUnsignedSmall(packed >> 22, 5);
    rgba[3] = 1.0f;
}
// The shared exponent as OpenGL's EXT_texture_shared_exponent computes it.
void PackE5b9g9r9(const float* rgba, uint8_t* out) {
    constexpr double kLargest = 511.0 / 512.0 * 65536.0;
    double c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = rgba[i] > 0.0f ? std::min(static_cast<double>(rgba[i]), kLargest) : 0.0;
    }
    const double largest = std::max({c[0], c[1], c[2]});
    int exponent = 0;
    if (largest > 0.0) std::frexp(largest, &exponent);
    int shared = std::max(-16, exponent - 1) + 1 + 15;
    if (std::floor(largest / std::ldexp(1.0, shared - 24) + 0.5) == 512.0) ++shared;
    uint32_t packed = static_cast<uint32_t>(shared) << 27;
    for (int i = 0; i < 3; ++i) {
        const auto mantissa =
            static_cast<uint32_t>(std::floor(c[i] / std::ldexp(1.0, shared - 24) + 0.5));
        packed |= std::min(mantissa, 511u) << (9 * i);
    }
    StoreLittle32(out, packed);
}
void UnpackE5b9g9r9(const uint8_t* in, float* rgba) {
    const uint32_t packed = LoadLittle32(in);
    const int shared = static_cast<int>(packed >> 27);
    for (int i = 0; i < 3; ++i) {
        rgba[i] = static_cast<float>(std::ldexp(packed >> (9 * i) & 0x1FF, shared - 24));
    }
    rgba[3] = 1.0f;
}

constexpr GpuTexelSample kRgba16fSamples[] = {
    {0, 16, 0 | kFloat | kSigned, kMinusOne, kOne},
    {16, 16, 1 | kFloat | kSigned, kMinusOne, kOne},
    {32, 16, 2 | kFloat | kSigned, kMinusOne, kOne},
    {48, 16, 15 | kFloat | kSigned, kMinusOne, kOne},
};
constexpr GpuTexelSample kRgba32fSamples[] = {
    {0, 32, 0 | kFloat | kSigned, kMinusOne, kOne},
    {32, 32, 1 | kFloat | kSigned, kMinusOne, kOne},
    {64, 32, 2 | kFloat | kSigned, kMinusOne, kOne},
    {96, 32, 15 | kFloat | kSigned, kMinusOne, kOne},
};
constexpr GpuTexelSample kRg16fSamples[] = {
    {0, 16, 0 | kFloat | kSigned, kMinusOne, kOne},
    {16, 16, 1 | kFloat | kSigned, kMinusOne, kOne},
};
constexpr GpuTexelSample kRg32fSamples[] = {
    {0, 32, 0 | kFloat | kSigned, kMinusOne, kOne},
    {32, 32, 1 | kFloat | kSigned, kMinusOne, kOne},
};
constexpr GpuTexelSample kB10g11r11Samples[] = {
    {0, 11, 0 | kFloat, 0, kOne},
    {11, 11, 1 | kFloat, 0, kOne},
    {22, 10, 2 | kFloat, 0, kOne},
};
// Each channel is a mantissa sample and an exponent sample sharing bits 27..31,
// with the ranges the Khronos data format tables give (mantissa 0 .. 8448,
// exponent 15 .. 31).
constexpr GpuTexelSample kE5b9g9r9Samples[] = {
    {0, 9, 0, 0, 8448},  {27, 5, 0 | kExponent, 15, 31},
    {9, 9, 1, 0, 8448},  {27, 5, 1 | kExponent, 15, 31},
    {18, 9, 2, 0, 8448}, {27, 5, 2 | kExponent, 15, 31},
};

// GL: RGBA16F 0x881A, RGBA32F 0x8814, R11F_G11F_B10F 0x8C3A, RGB9_E5 0x8C3D,
// RG16F 0x822F, RG32F 0x8230; formats RGBA 0x1908, RGB 0x1907, RG 0x8227; types
// HALF_FLOAT 0x140B, FLOAT 0x1406, UNSIGNED_INT_10F_11F_11F_REV 0x8C3B,
// UNSIGNED_INT_5_9_9_9_REV 0x8C3E. DXGI: R16G16B16A16_FLOAT 10,
// R32G32B32A32_FLOAT 2, R11G11B10_FLOAT 26, R9G9B9E5_SHAREDEXP 67, R16G16_FLOAT
// 34, R32G32_FLOAT 16. The two-channel rows hold a table (the DFG's scale and
// bias), not light.
constexpr GpuTexelFormatRow kRows[] = {
    {GpuTexelFormat::kRgba16f, "rgba16f", "RGBA half floats (R16G16B16A16_SFLOAT)", 97, 0x881A,
     0x1908, 0x140B, 2, 10, 8, 2, kRgba16fSamples, 4, PackRgba16f, UnpackRgba16f},
    {GpuTexelFormat::kRgba32f, "rgba32f", "RGBA floats (R32G32B32A32_SFLOAT)", 109, 0x8814, 0x1908,
     0x1406, 4, 2, 16, 4, kRgba32fSamples, 4, PackRgba32f, UnpackRgba32f},
    {GpuTexelFormat::kB10g11r11, "r11g11b10f",
     "packed unsigned floats, 11, 11 and 10 bits (B10G11R11_UFLOAT_PACK32)", 122, 0x8C3A, 0x1907,
     0x8C3B, 4, 26, 4, 4, kB10g11r11Samples, 3, PackB10g11r11, UnpackB10g11r11},
    {GpuTexelFormat::kE5b9g9r9, "rgb9e5",
     "9-bit mantissas with a shared exponent (E5B9G9R9_UFLOAT_PACK32)", 123, 0x8C3D, 0x1907, 0x8C3E,
     4, 67, 4, 4, kE5b9g9r9Samples, 3, PackE5b9g9r9, UnpackE5b9g9r9},
    {GpuTexelFormat::kRg16f, "rg16f", "RG half floats (R16G16_SFLOAT)", 83, 0x822F, 0x8227, 0x140B,
     2, 34, 4, 2, kRg16fSamples, 2, PackRg16f, UnpackRg16f},
    {GpuTexelFormat::kRg32f, "rg32f", "RG floats (R32G32_SFLOAT)", 103, 0x8230, 0x8227, 0x1406, 4,
     16, 8, 4, kRg32fSamples, 2, PackRg32f, UnpackRg32f},
};

}  // namespace

std::span<const GpuTexelFormatRow> GpuTexelFormatRows() { return kRows; }

const GpuTexelFormatRow& GpuTexelFormatRowOf(GpuTexelFormat format) {
    return kRows[static_cast<int>(format)];
}

const GpuTexelFormatRow* GpuTexelFormatNamed(std::string_view name) {
    for (const GpuTexelFormatRow& row : kRows) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

uint16_t HalfOf(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const auto sign = static_cast<uint16_t>(bits >> 16 & 0x8000);
    if (std::isnan(value)) return sign | 0x7E00;
    const float magnitude = std::fabs(value);
    if (magnitude >= 65520.0f) return sign | 0x7C00;  // rounds beyond 65504
    // The 5-bit-exponent code with 10 mantissa bits, as the small unsigned floats.
    return sign | static_cast<uint16_t>(UnsignedSmallFloat(magnitude, 10));
}

float FloatOfHalf(uint16_t half) {
    const float magnitude = FloatOfUnsignedSmall(half & 0x7FFF, 10);
    return half & 0x8000 ? -magnitude : magnitude;
}
