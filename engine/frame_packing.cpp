// The frame's mirrors and transpose as plain copies of whole pixels (any
// format), and a cube map's faces moved between blocks and turned texel by
// texel through the layout table.
#include "engine/frame_packing.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// A letter's position here is its CubeFace value, so find() turns a block's letter into its face
// ('f' gives 4), and the string's length of six is the length IsFaceOrder and IsFaceTurns demand.
constexpr std::string_view kFaceLetters = "rludfb";  // in CubeFace order

bool SameText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// A new image of width x height in image's format, each pixel copied from the
// pixel of image that where(x, y) names.
template <typename Where>
PixmapRef Remapped(const TPixmap& image, int width, int height, Where where) {
    // The result takes the source's format, so each pixel is copied whole by memcpy, with no
    // conversion.
    PixmapRef result = TPixmap::Create(width, height, image.format, kRowAlignment);
    const size_t bytes = static_cast<size_t>(BytesPerPixel(image.format));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // where must set both coordinates inside image; they start at 0.
            int from_x = 0;
            int from_y = 0;
            where(x, y, from_x, from_y);
            std::memcpy(PixelPtr(*result, x, y), PixelPtr(image, from_x, from_y), bytes);
        }
    }
    return result;
}

// The texel of a block turned clockwise by turns quarter-turns that holds
// texel (u, v) of its face, face size s.
void TurnedTexel(int turns, int s, int& u, int& v) {
    // Each quarter-turn sends (u, v) to (s - 1 - v, u): with s = 4, texel (0, 0) turned once lands
    // at (3, 0), top-left to top-right, which is clockwise.
    for (int turn = 0; turn < turns; ++turn) {
        const int across = s - 1 - v;
        v = u;
        u = across;
    }
}

// Copies every face between a cube map in the plain order and one whose
// blocks follow packing; into_packed says which way.
void MoveFaces(const CubeFaces& plain, const CubeFaces& packed, const FramePacking& packing,
               bool into_packed) {
    const int s = plain.face_size;
    const LayoutGrid grid = GridOf(plain.layout);
    const TPixmap& plain_image = *plain.images.front();
    const TPixmap& packed_image = *packed.images.front();
    const size_t bytes = static_cast<size_t>(BytesPerPixel(plain_image.format));
    for (int block = 0; block < kCubeFaceCount; ++block) {
        // A block's letter names the face it holds, and its digit ('2' gives 2) the quarter-turns
        // applied to that face.
        const auto face = static_cast<CubeFace>(kFaceLetters.find(packing.face_order[block]));
        const int turns = packing.face_turns[block] - '0';
        // Blocks run left to right, then down: with grid.columns 3, block 4 starts at pixel (s,
        // s).
        const int block_x = block % grid.columns * s;
        const int block_y = block / grid.columns * s;
        for (int v = 0; v < s; ++v) {
            for (int u = 0; u < s; ++u) {
                // The plain side finds the texel through the layout table; the packed side finds
                // it from its block's corner plus the turned position.
                const LayoutPixel at = LayoutPixelOf(plain.layout, face, u, v, s);
                int turned_u = u;
                int turned_v = v;
                TurnedTexel(turns, s, turned_u, turned_v);
                uint8_t* plain_texel = PixelPtr(plain_image, at.x, at.y);
                uint8_t* packed_texel =
                    PixelPtr(packed_image, block_x + turned_u, block_y + turned_v);
                // Both directions share one loop and one mapping, so unpacking exactly reverses
                // packing.
                if (into_packed) {
                    std::memcpy(packed_texel, plain_texel, bytes);
                } else {
                    std::memcpy(plain_texel, packed_texel, bytes);
                }
            }
        }
    }
}

}  // namespace

// At most six characters are kept, then a terminator. A longer text has its first character made
// '?', which no order or turns accepts: "rludfbx" becomes "?ludfb", which has no 'r'.
void SetFaceLetters(char (&letters)[7], std::string_view text) {
    const size_t length = std::min<size_t>(text.size(), 6);
    std::copy_n(text.begin(), length, letters);
    letters[length] = 0;
    if (text.size() > 6) {
        letters[0] = '?';
    }
}

bool HasPlainFaces(const FramePacking& packing) {
    // These are FramePacking's default strings, so a default packing has plain faces.
    return SameText(packing.face_order, "rludfb") && SameText(packing.face_turns, "000000");
}

bool IsPlainFrame(const FramePacking& packing) {
    return !packing.transposed && !packing.mirror_across && !packing.mirror_down &&
           HasPlainFaces(packing);
}

bool IsFaceOrder(const char* order) {
    // Six characters that include all six letters must hold each letter exactly once.
    if (std::strlen(order) != kFaceLetters.size()) {
        return false;
    }
    for (const char letter : kFaceLetters) {
        if (std::strchr(order, letter) == nullptr) {
            return false;
        }
    }
    return true;
}

bool IsFaceTurns(const char* turns) {
    if (std::strlen(turns) != kFaceLetters.size()) {
        return false;
    }
    // Only 0 to 3 are accepted, the clockwise quarter-turns MoveFaces applies.
    for (const char* digit = turns; *digit != 0; ++digit) {
        if (*digit < '0' || *digit > '3') {
            return false;
        }
    }
    return true;
}

bool TakesFaceOrder(CubeLayout layout) {
    return layout == CubeLayout::kC3x2 || layout == CubeLayout::kC6x1 ||
           layout == CubeLayout::kC1x6;
}

PixmapRef UnpackedFrame(const PixmapRef& image, const FramePacking& packing) {
    // With no mirror and no transpose, the same PixmapRef is returned and no pixels are copied.
    if (!packing.transposed && !packing.mirror_across && !packing.mirror_down) {
        return image;
    }
    const int width = image->width;
    const int height = image->height;
    const bool across = packing.mirror_across;
    const bool down = packing.mirror_down;
    // Maps an output pixel to the source pixel it comes from, using the source's width and height.
    const auto mirrored = [&](int x, int y, int& from_x, int& from_y) {
        from_x = across ? width - 1 - x : x;
        from_y = down ? height - 1 - y : y;
    };
    if (!packing.transposed) {
        return Remapped(*image, width, height, mirrored);
    }
    // The transposed result is height by width, and pixel (x, y) reads mirrored(y, x), so the
    // mirror acts on the source frame. With width 4, height 2 and across, pixel (1, 3) reads (0,
    // 1).
    return Remapped(*image, height, width, [&](int x, int y, int& from_x, int& from_y) {
        mirrored(y, x, from_x, from_y);
    });
}

PixmapRef PackedFrame(const PixmapRef& image, const FramePacking& packing) {
    if (!packing.transposed) {
        return image;
    }
    // A result's packing is only ever a transpose; mirror_across and mirror_down are not read
    // here.
    return Remapped(*image, image->height, image->width,
                    [](int x, int y, int& from_x, int& from_y) {
                        from_x = y;
                        from_y = x;
                    });
}

CubeFaces FacesUnpacked(const CubeFaces& packed, const FramePacking& packing) {
    if (HasPlainFaces(packing)) {
        return packed;
    }
    // The new cube has the same layout, face size and format, and MoveFaces writes every texel
    // because face_order is a permutation.
    CubeFaces plain =
        CreateCubeFaces(packed.layout, packed.face_size, packed.images.front()->format);
    MoveFaces(plain, packed, packing, false);
    return plain;
}

CubeFaces FacesPacked(const CubeFaces& plain, const FramePacking& packing) {
    if (HasPlainFaces(packing)) {
        return plain;
    }
    CubeFaces packed = CreateCubeFaces(plain.layout, plain.face_size, plain.images.front()->format);
    MoveFaces(plain, packed, packing, true);
    return packed;
}
