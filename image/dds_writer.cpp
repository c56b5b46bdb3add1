// Writes DDS cube maps with the DX10 header, laid out whole in memory.
#include "image/dds_writer.h"

#include "image/texture_bytes.h"

namespace {

// The header's flags: caps, height, width, pitch, pixel format, mip count.
constexpr uint32_t kHeaderFlags = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000 | 0x20000;
constexpr uint32_t kFourCc = 0x4;                                   // DDPF_FOURCC
constexpr uint32_t kDx10 = '0' << 24 | '1' << 16 | 'X' << 8 | 'D';  // "DX10"
constexpr uint32_t kCaps = 0x8 | 0x1000 | 0x400000;                 // complex, texture, mip map
constexpr uint32_t kCubeCaps = 0x200 | 0xFC00;                      // cube map with all six faces
constexpr uint32_t kTexture2d = 3;        // D3D10_RESOURCE_DIMENSION_TEXTURE2D
constexpr uint32_t kTextureCube = 0x4;    // D3D10_RESOURCE_MISC_TEXTURECUBE
constexpr uint32_t kAlphaStraight = 0x1;  // DDS_ALPHA_MODE_STRAIGHT

}  // namespace

std::string EncodeDdsCube(const TCubeMipChain& chain, GpuTexelFormat format,
                          const KtxKeyValues& /*key_values*/) {
    const GpuTexelFormatRow& row = GpuTexelFormatRowOf(format);
    const int top = chain.levels.empty() ? 0 : chain.levels[0].face_size;
    std::string out = "DDS ";
    AppendLittle32(out, 124);  // dwSize
    AppendLittle32(out, kHeaderFlags);
    AppendLittle32(out, static_cast<uint32_t>(top));              // height
    AppendLittle32(out, static_cast<uint32_t>(top));              // width
    AppendLittle32(out, static_cast<uint32_t>(top) * row.bytes);  // pitch of a row
    AppendLittle32(out, 0);                                       // depth
    AppendLittle32(out, static_cast<uint32_t>(chain.levels.size()));
    for (int i = 0; i < 11; ++i) AppendLittle32(out, 0);  // reserved
    AppendLittle32(out, 32);                              // the pixel format's size
    AppendLittle32(out, kFourCc);
    AppendLittle32(out, kDx10);
    for (int i = 0; i < 5; ++i) AppendLittle32(out, 0);  // bit count and masks
    AppendLittle32(out, kCaps);
    AppendLittle32(out, kCubeCaps);
    for (int i = 0; i < 3; ++i) AppendLittle32(out, 0);  // caps 3 and 4, reserved
    AppendLittle32(out, row.dxgi_format);
    AppendLittle32(out, kTexture2d);
    AppendLittle32(out, kTextureCube);
    AppendLittle32(out, 1);  // arraySize: one cube
    AppendLittle32(out, row.samples.size() == 4 ? kAlphaStraight : 0);
    for (int face = 0; face < 6; ++face) {
        for (const TCubeMipLevel& level : chain.levels) AppendPackedFaces(out, level, face, 1, row);
    }
    return out;
}
