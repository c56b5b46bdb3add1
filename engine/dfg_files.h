// The files a DFG table is written in, one row each: KTX2 (a plain square
// texture of RG half floats or floats, as the texel format says), OpenEXR
// (half floats, blue 0) and 16-bit PNG (the values times 65535, no transfer
// curve: they are a table, not light). The choice is by the output's extension.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/status.h"
#include "image/gpu_texel_format.h"

struct DfgFileRow {
    std::string_view extension;  // without the dot, lower case
    std::string_view title;
    // Saves the size x size RG table (lighting/dfg_table.h) whole at file,
    // with note in the file where it has a place for one.
    Status (*save)(const std::vector<float>& table, int size, GpuTexelFormat format,
                   const std::string& note, const std::string& file, const std::string& name);
};

std::span<const DfgFileRow> DfgFileRows();
// The row whose extension ends name (case aside); null when none does.
const DfgFileRow* DfgFileOfName(std::string_view name);
// ".ktx2, .exr, .png" for a refusal.
std::string DfgFileExtensions();
