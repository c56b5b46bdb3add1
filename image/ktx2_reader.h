// KTX 2.0 files read back: what our writer makes and what other tools make of
// the same kind. Read: a cube map (faceCount 6) or a plain square texture
// (faceCount 1), every level in the level index, in the texel formats of
// gpu_texel_format.h (half floats, floats, R11G11B10, RGB9E5, RG), key/values.
// Not read: arrays, 3D textures, supercompression (Basis, Zstandard, zlib),
// block-compressed and 8-bit formats; each refused in one line. Every size is
// checked against the file and the image limits before anything is made.
// As a source of the converter, the top level's six faces side by side in the
// OpenGL order are the c6x1 layout (right, left, up, down, front, back), which
// the converter finds by its shape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/codec.h"
#include "image/cube_mip_chain.h"
#include "image/deep_image.h"
#include "image/gpu_texel_format.h"
#include "image/loader.h"
#include "image/texture_bytes.h"

// True when data starts with the KTX 2.0 identifier.
bool IsKtx2Data(const uint8_t* data, size_t size);

struct Ktx2Texture {
    TCubeMipChain chain;  // faces 6 or 1, levels largest first, RGBA floats
    const GpuTexelFormatRow* format = nullptr;
    KtxKeyValues key_values;  // in the file's order, values without their NUL
};

// The file in data, its first level_limit levels (all, when 0). False with
// failure saying why otherwise.
bool DecodeKtx2(const uint8_t* data, size_t size, Ktx2Texture& texture, LoadFailure& failure,
                int level_limit = 0);

// The top level as an image: a cube's six faces side by side (6 s x s), a
// plain texture as it is; linear floats, alpha where the format holds it.
bool DecodeKtx2Image(const uint8_t* data, size_t size, TDeepImage& image, LoadFailure& failure);

// KTX 2.0 in the codec registry: read deep only, linear light, not written
// here (the texture containers write it: engine/texture_containers.h).
inline constexpr std::string_view kKtx2Extensions[] = {"ktx2"};

inline constexpr TImageCodec kKtx2Codec{
    .name = "ktx2",
    .title = "KTX2",
    .extensions = kKtx2Extensions,
    .sniff = IsKtx2Data,
    .sniff_bytes = 12,
    .decode_deep = DecodeKtx2Image,
    .holds_floats = true,
    .holds_alpha = true,
    .linear = true,
};
