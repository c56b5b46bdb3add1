// Writes KTX 1.1 cube maps, laid out whole in memory.
#include "image/ktx1_writer.h"

#include "image/texture_bytes.h"

namespace {

constexpr unsigned char kIdentifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31,
                                           0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

std::string EncodeKtx1Cube(const TCubeMipChain& chain, GpuTexelFormat format,
                           const KtxKeyValues& key_values) {
    const GpuTexelFormatRow& row = GpuTexelFormatRowOf(format);
    // An empty chain writes width and height 0.
    const int top = chain.levels.empty() ? 0 : chain.levels[0].face_size;
    std::string out(reinterpret_cast<const char*>(kIdentifier), sizeof kIdentifier);
    // Readers compare this word with its own byte order to find the file's endianness.
    AppendLittle32(out, 0x04030201);  // endianness
    AppendLittle32(out, row.gl_type);
    AppendLittle32(out, row.gl_type_size);
    AppendLittle32(out, row.gl_format);
    AppendLittle32(out, row.gl_internal_format);
    AppendLittle32(out, row.gl_format);  // glBaseInternalFormat
    // Width and height are both the top face size, since cube faces are square.
    AppendLittle32(out, static_cast<uint32_t>(top));
    AppendLittle32(out, static_cast<uint32_t>(top));
    AppendLittle32(out, 0);  // pixelDepth
    AppendLittle32(out, 0);  // numberOfArrayElements
    AppendLittle32(out, 6);  // numberOfFaces
    AppendLittle32(out, static_cast<uint32_t>(chain.levels.size()));
    // bytesOfKeyValueData is not known yet: 0 is written as a placeholder and replaced once the
    // block has been written.
    const size_t key_value_length_at = out.size();
    AppendLittle32(out, 0);

    const size_t key_values_at = out.size();
    // The orientation value goes in together with the caller's entries.
    AppendKtxKeyValues(out, "S=r,T=d", key_values);
    PutLittle32(out, key_value_length_at, static_cast<uint32_t>(out.size() - key_values_at));

    for (const TCubeMipLevel& level : chain.levels) {
        // imageSize: the bytes of one face (a cube map that is not an array).
        AppendLittle32(out, static_cast<uint32_t>(level.face_size) * level.face_size * row.bytes);
        for (int face = 0; face < 6; ++face) {
            // Appends one face only, this face.
            AppendPackedFaces(out, level, face, 1, row);
            PadBytesTo(out, 4);  // cubePadding
        }
        PadBytesTo(out, 4);  // mipPadding
    }
    return out;
}
