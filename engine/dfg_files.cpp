// The DFG table's file rows and their savers.
#include "engine/dfg_files.h"

#include <algorithm>
#include <cctype>

#include "engine/output_target.h"
#include "image/exr_codec.h"
#include "image/ktx2_writer.h"
#include "image/pixel_format.h"
#include "image/texture_file.h"

namespace {

Status Refused(const std::string& name, const SaveFailure& failure) {
    // Every save failure is reported as kCannotWrite, with a description naming the file.
    return {Status::kCannotWrite, name, DescribeSaveFailure(name, failure)};
}

Status SaveKtx2(const std::vector<float>& table, int size, GpuTexelFormat format,
                const std::string& note, const std::string& file, const std::string& name) {
    TCubeMipChain chain;
    // A single face and a single level: a plain square texture, not a cube.
    chain.faces = 1;
    TCubeMipLevel level;
    level.face_size = size;
    level.texels.assign(static_cast<size_t>(size) * size * 4, 0.0f);
    // The table holds two floats per texel while the level holds four. Texel 3, for example, takes
    // table[6] and table[7] into texels[12] and texels[13]; blue stays 0 from the assign, and
    // alpha is set to 1.
    for (size_t t = 0; t < static_cast<size_t>(size) * size; ++t) {
        level.texels[4 * t] = table[2 * t];
        level.texels[4 * t + 1] = table[2 * t + 1];
        level.texels[4 * t + 3] = 1.0f;
    }
    chain.levels.push_back(std::move(level));
    SaveFailure failure;
    // The note travels in the file as a key-value entry beside the texels.
    if (!SaveTextureBytes(EncodeKtx2Cube(chain, format, {{"cube2latlon.content", note}}), file,
                          failure)) {
        return Refused(name, failure);
    }
    return {};
}

// Through the image codecs: OpenEXR (its encoder writes half floats) or PNG at 16 bits.
Status SaveImage(const std::vector<float>& table, int size, const TImageCodec& codec, int depth,
                 const std::string& file, const std::string& name) {
    const PixmapRef pixels = TPixmap::Create(size, size, PIXEL_RGBA_FLOAT, kRowAlignment);
    for (int y = 0; y < size; ++y) {
        // Rows are addressed through the pitch, since a row may be padded beyond width times 16
        // bytes.
        auto* row =
            reinterpret_cast<float*>(pixels->pixels + static_cast<size_t>(y) * pixels->pitch);
        for (int x = 0; x < size; ++x) {
            const float* pair = &table[(static_cast<size_t>(y) * size + x) * 2];
            row[4 * x] = pair[0];
            row[4 * x + 1] = pair[1];
            row[4 * x + 2] = 0.0f;
            row[4 * x + 3] = 1.0f;
        }
    }
    OutputFormat format;
    format.codec = &codec;
    format.depth = depth;
    OutputTarget target;
    target.file = file;
    target.name = name;
    SaveFailure failure;
    // The table goes through the deep save path with the codec and depth chosen by the caller.
    if (!SaveDeep(*pixels, format, target, failure)) return Refused(name, failure);
    return {};
}

// EXR and PNG have nowhere to carry the texel format or the note, so both are ignored.
Status SaveExr(const std::vector<float>& table, int size, GpuTexelFormat /*format*/,
               const std::string& /*note*/, const std::string& file, const std::string& name) {
    // Depth 32 is passed, but the EXR encoder writes half floats.
    return SaveImage(table, size, kExrCodec, 32, file, name);
}
Status SavePng16(const std::vector<float>& table, int size, GpuTexelFormat /*format*/,
                 const std::string& /*note*/, const std::string& file, const std::string& name) {
    return SaveImage(table, size, kPngCodec, 16, file, name);
}

// The order of these rows is the order DfgFileExtensions lists them in.
constexpr DfgFileRow kRows[] = {
    {"ktx2", "KTX 2.0, RG half floats or floats", SaveKtx2},
    {"exr", "OpenEXR, half floats (blue 0)", SaveExr},
    {"png", "PNG, 16 bits a channel (blue 0)", SavePng16},
};

}  // namespace

std::span<const DfgFileRow> DfgFileRows() { return kRows; }

const DfgFileRow* DfgFileOfName(std::string_view name) {
    // The last dot decides the extension, so "table.v2.exr" gives "exr". A name ending in a dot
    // gives an empty extension, which matches no row.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    std::string extension;
    for (const char c : name.substr(dot + 1)) {
        // The cast to unsigned char keeps tolower defined for bytes above 127.
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const DfgFileRow& row : kRows) {
        if (row.extension == extension) return &row;
    }
    return nullptr;
}

std::string DfgFileExtensions() {
    std::string list;
    for (const DfgFileRow& row : kRows) {
        // The first entry gets only a dot and the rest get ", .", which yields ".ktx2, .exr,
        // .png".
        list.append(list.empty() ? "." : ", .");
        list.append(row.extension);
    }
    return list;
}
