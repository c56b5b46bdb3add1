// The KTX 1.1 container for a cube map and its mip levels: OpenGL's internal
// format, format and type from the texel format's row, key/values
// (KTXorientation, KTXwriter and the caller's own), each level's image size
// then its six faces in the OpenGL order, every face and level padded to 4.
#pragma once

#include <string>

#include "image/cube_mip_chain.h"
#include "image/gpu_texel_format.h"
#include "image/ktx2_writer.h"

std::string EncodeKtx1Cube(const TCubeMipChain& chain, GpuTexelFormat format,
                           const KtxKeyValues& key_values);
