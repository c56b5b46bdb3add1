// The containers a lighting file is written in, one row each: the extension
// that names it, its title, and its encoder of a cube map with its levels.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "image/cube_mip_chain.h"
#include "image/gpu_texel_format.h"
#include "image/ktx2_writer.h"

struct TextureContainerRow {
    std::string_view extension;  // without the dot, lower case
    std::string_view title;
    std::string (*encode)(const TCubeMipChain& chain, GpuTexelFormat format,
                          const KtxKeyValues& key_values);
};

std::span<const TextureContainerRow> TextureContainerRows();
// The row whose extension ends name (case aside); null when none does.
const TextureContainerRow* TextureContainerOfName(std::string_view name);
// ".ktx2, ..." for a refusal.
std::string TextureContainerExtensions();
