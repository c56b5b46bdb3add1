// The texel formats the texture containers write, one row each: its names,
// its numbers in Vulkan (KTX2), OpenGL (KTX) and DXGI (DDS), its size, how a
// linear RGBA float texel is packed into it, and the samples its KTX2 data
// format descriptor lists. The writers ask the row, never the format.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

enum class GpuTexelFormat { kRgba16f, kRgba32f, kB10g11r11, kE5b9g9r9, kRg16f, kRg32f };

// One channel of a texel as a KTX2 descriptor names it.
struct GpuTexelSample {
    int bit_offset;
    int bit_length;
    uint8_t channel;  // the RGBSDA channel (0 R, 1 G, 2 B, 15 A) with its qualifier bits
    uint32_t lower;
    uint32_t upper;
};

struct GpuTexelFormatRow {
    GpuTexelFormat format;
    std::string_view name;  // as --texel-format takes it
    std::string_view title;
    uint32_t vk_format;
    uint32_t gl_internal_format;
    uint32_t gl_format;
    uint32_t gl_type;
    uint32_t gl_type_size;  // KTX1's glTypeSize
    uint32_t dxgi_format;
    int bytes;      // per texel
    int type_size;  // KTX2's typeSize: the size of the unit whose byte order matters
    std::span<const GpuTexelSample> samples;
    int channels;  // of RGBA held: 2 (a table's pair), 3 or 4
    // Packs the linear RGBA float texel rgba into bytes() bytes at out, little-endian.
    void (*pack)(const float* rgba, uint8_t* out);
    // The reverse: the linear RGBA a packed texel stands for (alpha 1 where none is held).
    void (*unpack)(const uint8_t* in, float* rgba);
};

std::span<const GpuTexelFormatRow> GpuTexelFormatRows();
const GpuTexelFormatRow& GpuTexelFormatRowOf(GpuTexelFormat format);
// The row named name; null for a name no row has.
const GpuTexelFormatRow* GpuTexelFormatNamed(std::string_view name);

// IEEE half-precision bits of value, rounded to the nearest (ties to even);
// beyond the largest half, infinity; NaN stays NaN.
uint16_t HalfOf(float value);
float FloatOfHalf(uint16_t half);
