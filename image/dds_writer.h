// The DirectDraw Surface container for a cube map and its mip levels, with
// the DX10 header: the DXGI format from the texel format's row, a 2D texture
// whose misc flag says cube, the mip count, and the caps that say cube map
// with all six faces and mip levels. The faces follow one another in the
// OpenGL order (+X -X +Y -Y +Z -Z), each with all its levels, largest first.
// Key/values have no place in it and are left out.
#pragma once

#include <string>

#include "image/cube_mip_chain.h"
#include "image/gpu_texel_format.h"
#include "image/ktx2_writer.h"

std::string EncodeDdsCube(const TCubeMipChain& chain, GpuTexelFormat format,
                          const KtxKeyValues& key_values);
