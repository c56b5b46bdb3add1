// The KTX 2.0 container for a cube map and its mip levels: the header, the
// level index, a data format descriptor (RGBSDA colour model, BT.709
// primaries, linear transfer, one sample per channel with its bit offset and
// length), key/values (KTXorientation, KTXwriter and the caller's own), no
// supercompression, each level's six faces in the OpenGL order (or the one
// face of a plain square texture).
#pragma once

#include <string>

#include "image/cube_mip_chain.h"
#include "image/gpu_texel_format.h"
#include "image/texture_bytes.h"

// The whole file's bytes. key_values are written after the container's own,
// all sorted by key as the container asks; a value is written with a
// terminating NUL.
std::string EncodeKtx2Cube(const TCubeMipChain& chain, GpuTexelFormat format,
                           const KtxKeyValues& key_values);
