// Writes KTX 2.0 cube maps: the file is laid out whole in memory (header,
// level index, descriptor, key/values, then the levels from the smallest to
// the largest, each on its texel's alignment) and returned as bytes.
#include "image/ktx2_writer.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "image/texture_bytes.h"

namespace {

constexpr unsigned char kIdentifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32,
                                           0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t kHeaderBytes =
    80;  // identifier, nine words, the index of four words and two longs

// The basic data format descriptor block of row, with its total size first.
void AppendDescriptor(std::string& out, const GpuTexelFormatRow& row) {
    const auto samples = static_cast<uint32_t>(row.samples.size());
    const uint32_t block_bytes = 24 + 16 * samples;
    AppendLittle32(out, 4 + block_bytes);        // dfdTotalSize
    AppendLittle32(out, 0);                      // vendor Khronos, descriptor type basic
    AppendLittle32(out, 2 | block_bytes << 16);  // version 1.3, block size
    constexpr uint32_t kRgbsda = 1, kBt709 = 1, kLinear = 1;
    AppendLittle32(out, kRgbsda | kBt709 << 8 | kLinear << 16);  // flags 0: alpha straight
    AppendLittle32(out, 0);                                      // texel block 1 x 1 x 1 x 1
    AppendLittle32(out, static_cast<uint32_t>(row.bytes));       // bytesPlane0
    AppendLittle32(out, 0);                                      // bytesPlane4..7
    for (const GpuTexelSample& sample : row.samples) {
        AppendLittle32(out, static_cast<uint32_t>(sample.bit_offset) |
                                static_cast<uint32_t>(sample.bit_length - 1) << 16 |
                                static_cast<uint32_t>(sample.channel) << 24);
        AppendLittle32(out, 0);  // sample position 0, 0, 0, 0
        AppendLittle32(out, sample.lower);
        AppendLittle32(out, sample.upper);
    }
}

}  // namespace

std::string EncodeKtx2Cube(const TCubeMipChain& chain, GpuTexelFormat format,
                           const KtxKeyValues& key_values) {
    const GpuTexelFormatRow& row = GpuTexelFormatRowOf(format);
    const auto level_count = static_cast<uint32_t>(chain.levels.size());
    const int top = chain.levels.empty() ? 0 : chain.levels[0].face_size;

    std::string out(kHeaderBytes + 24 * static_cast<size_t>(level_count), '\0');
    std::copy(std::begin(kIdentifier), std::end(kIdentifier), out.begin());
    PutLittle32(out, 12, row.vk_format);
    PutLittle32(out, 16, static_cast<uint32_t>(row.type_size));
    PutLittle32(out, 20, static_cast<uint32_t>(top));  // pixelWidth
    PutLittle32(out, 24, static_cast<uint32_t>(top));  // pixelHeight
    PutLittle32(out, 28, 0);                           // pixelDepth
    PutLittle32(out, 32, 0);                           // layerCount: not an array
    PutLittle32(out, 36, static_cast<uint32_t>(chain.faces));
    PutLittle32(out, 40, level_count);
    PutLittle32(out, 44, 0);  // supercompressionScheme: none

    const size_t descriptor_at = out.size();
    AppendDescriptor(out, row);
    PutLittle32(out, 48, static_cast<uint32_t>(descriptor_at));
    PutLittle32(out, 52, static_cast<uint32_t>(out.size() - descriptor_at));

    const size_t key_values_at = out.size();
    AppendKtxKeyValues(out, "rd", key_values);
    PutLittle32(out, 56, static_cast<uint32_t>(key_values_at));
    PutLittle32(out, 60, static_cast<uint32_t>(out.size() - key_values_at));
    // No supercompression global data: offset and length 0.

    // The smallest level first, each starting on lcm(texel size, 4).
    const size_t alignment = std::lcm(static_cast<size_t>(row.bytes), size_t{4});
    for (uint32_t k = level_count; k-- > 0;) {
        const TCubeMipLevel& level = chain.levels[k];
        PadBytesTo(out, alignment);
        const size_t at = out.size();
        AppendPackedFaces(out, level, 0, chain.faces, row);
        const size_t entry = kHeaderBytes + 24 * static_cast<size_t>(k);
        PutLittle64(out, entry, at);
        PutLittle64(out, entry + 8, out.size() - at);
        PutLittle64(out, entry + 16, out.size() - at);
    }
    return out;
}
