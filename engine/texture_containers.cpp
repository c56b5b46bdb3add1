// The container rows and the choice by a file's extension.
#include "engine/texture_containers.h"

#include <cctype>

#include "image/dds_writer.h"
#include "image/ktx1_writer.h"

namespace {

// These rows, in this order, are what TextureContainerRows returns and what
// TextureContainerExtensions lists.
constexpr TextureContainerRow kRows[] = {
    {"ktx2", "KTX 2.0", EncodeKtx2Cube},
    {"ktx", "KTX 1.1", EncodeKtx1Cube},
    {"dds", "DirectDraw Surface with the DX10 header", EncodeDdsCube},
};

}  // namespace

std::span<const TextureContainerRow> TextureContainerRows() { return kRows; }

const TextureContainerRow* TextureContainerOfName(std::string_view name) {
    // Only the text after the last dot counts, lower-cased and matched whole: "Sky.Env.KTX" finds
    // the ktx row, not ktx2; a name with no dot finds none.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    std::string extension;
    for (const char c : name.substr(dot + 1)) {
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const TextureContainerRow& row : kRows) {
        if (row.extension == extension) return &row;
    }
    return nullptr;
}

std::string TextureContainerExtensions() {
    std::string list;
    for (const TextureContainerRow& row : kRows) {
        // Each extension gets a leading dot and all but the first a comma before it: ".ktx2, .ktx,
        // .dds".
        list.append(list.empty() ? "." : ", .");
        list.append(row.extension);
    }
    return list;
}
