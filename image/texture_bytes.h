// Little-endian words appended to a container's bytes, and a level's texels
// packed in a texel format: what every texture container's writer shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/cube_mip_chain.h"
#include "image/gpu_texel_format.h"

inline void PutLittle32(std::string& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (8 * i));
}
inline void PutLittle64(std::string& out, size_t at, uint64_t value) {
    for (int i = 0; i < 8; ++i) out[at + i] = static_cast<char>(value >> (8 * i));
}
inline void AppendLittle32(std::string& out, uint32_t value) {
    out.resize(out.size() + 4);
    PutLittle32(out, out.size() - 4, value);
}
inline void PadBytesTo(std::string& out, size_t alignment) {
    out.resize((out.size() + alignment - 1) / alignment * alignment, '\0');
}

// Appends the texels of faces first .. first + count - 1 of level, packed as row says.
inline void AppendPackedFaces(std::string& out, const TCubeMipLevel& level, int first, int count,
                              const GpuTexelFormatRow& row) {
    const size_t per_face = static_cast<size_t>(level.face_size) * level.face_size;
    uint8_t packed[16];
    for (size_t t = first * per_face; t < (first + count) * per_face; ++t) {
        row.pack(&level.texels[4 * t], packed);
        out.append(reinterpret_cast<const char*>(packed), static_cast<size_t>(row.bytes));
    }
}
