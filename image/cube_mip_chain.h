// TCubeMipChain: a cube map with its mip levels in linear floats, as the
// texture containers (KTX2, KTX, DDS) store it: level 0 the largest, each
// level's six faces in the OpenGL order +X -X +Y -Y +Z -Z (our right, left,
// up, down, front, back: projection/face_model.h), each face's rows from the
// top, RGBA floats per texel.
#pragma once

#include <cstddef>
#include <vector>

struct TCubeMipLevel {
    int face_size = 0;
    std::vector<float> texels;  // 6 * face_size * face_size * 4 floats, face after face

    const float* Texel(int face, int u, int v) const {
        return &texels[((static_cast<size_t>(face) * face_size + v) * face_size + u) * 4];
    }
    float* Texel(int face, int u, int v) {
        return &texels[((static_cast<size_t>(face) * face_size + v) * face_size + u) * 4];
    }
};

struct TCubeMipChain {
    std::vector<TCubeMipLevel> levels;
    // 6 for a cube map; 1 for a plain square texture (a table such as the
    // DFG's), each level then holding one face. Only KTX2 writes the latter.
    int faces = 6;
};

// A level of face size s with every texel transparent black.
inline TCubeMipLevel MakeCubeMipLevel(int s) {
    TCubeMipLevel level;
    level.face_size = s;
    level.texels.assign(static_cast<size_t>(6) * s * s * 4, 0.0f);
    return level;
}
