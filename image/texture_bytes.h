// Little-endian words appended to a container's bytes, a level's texels
// packed in a texel format, and the KTX key/value block: what every texture
// container's writer shares.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

using KtxKeyValues = std::vector<std::pair<std::string, std::string>>;

// The writer's name in KTXwriter.
inline std::string KtxWriterName() { return "cube2latlon"; }

// The key/value block of KTX 1.1 and 2.0 alike: KTXorientation (worded as the
// container asks), KTXwriter, then own, all sorted by key (a repeated key keeps
// its order); each entry its length, the key, NUL, the value, NUL, padded to 4.
inline void AppendKtxKeyValues(std::string& out, std::string_view orientation,
                               const KtxKeyValues& own) {
    KtxKeyValues entries = {{"KTXorientation", std::string(orientation)},
                            {"KTXwriter", KtxWriterName()}};
    entries.insert(entries.end(), own.begin(), own.end());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, value] : entries) {
        AppendLittle32(out, static_cast<uint32_t>(key.size() + 1 + value.size() + 1));
        out += key;
        out += '\0';
        out += value;
        out += '\0';
        PadBytesTo(out, 4);
    }
}
