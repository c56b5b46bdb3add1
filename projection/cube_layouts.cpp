// The layout table: grid and face placements per layout, the integer texel map,
// and detection by aspect ratio. The cross rows follow the face model; the 6 x 1,
// 1 x 6 and 3 x 2 orders are ffmpeg v360's (right, left, up, down, front, back)
// without face rotation.
#include "projection/cube_layouts.h"

namespace {

struct LayoutFacts {
    const char* name;
    LayoutGrid grid;
    FacePlacement placements[kCubeFaceCount];  // by CubeFace
};

constexpr LayoutFacts kFacts[] = {
    {"hcross",
     {4, 3},
     {{2, 1, false}, {0, 1, false}, {1, 0, false}, {1, 2, false}, {1, 1, false}, {3, 1, false}}},
    // Back continues below down, so it is turned half a turn.
    {"vcross",
     {3, 4},
     {{2, 1, false}, {0, 1, false}, {1, 0, false}, {1, 2, false}, {1, 1, false}, {1, 3, true}}},
    {"c6x1",
     {6, 1},
     {{0, 0, false}, {1, 0, false}, {2, 0, false}, {3, 0, false}, {4, 0, false}, {5, 0, false}}},
    {"c1x6",
     {1, 6},
     {{0, 0, false}, {0, 1, false}, {0, 2, false}, {0, 3, false}, {0, 4, false}, {0, 5, false}}},
    {"c3x2",
     {3, 2},
     {{0, 0, false}, {1, 0, false}, {2, 0, false}, {0, 1, false}, {1, 1, false}, {2, 1, false}}},
    {"faces",
     {1, 1},
     {{0, 0, false}, {0, 0, false}, {0, 0, false}, {0, 0, false}, {0, 0, false}, {0, 0, false}}},
};

const LayoutFacts& FactsOf(CubeLayout layout) { return kFacts[static_cast<int>(layout)]; }

}  // namespace

const char* CubeLayoutName(CubeLayout layout) { return FactsOf(layout).name; }

std::optional<CubeLayout> CubeLayoutNamed(std::string_view name) {
    for (const CubeLayout layout : kCubeLayouts) {
        if (name == CubeLayoutName(layout)) {
            return layout;
        }
    }
    return std::nullopt;
}

LayoutGrid GridOf(CubeLayout layout) { return FactsOf(layout).grid; }

FacePlacement PlacementOf(CubeLayout layout, CubeFace face) {
    return FactsOf(layout).placements[static_cast<int>(face)];
}

LayoutPixel LayoutPixelOf(CubeLayout layout, CubeFace face, int u, int v, int s) {
    const FacePlacement place = PlacementOf(layout, face);
    if (place.half_turn) {
        u = s - 1 - u;
        v = s - 1 - v;
    }
    return {place.column * s + u, place.row * s + v};
}

std::optional<CubeLayout> LayoutOfShape(int width, int height) {
    for (const CubeLayout layout : kCubeLayouts) {
        const LayoutGrid grid = GridOf(layout);
        if (layout != CubeLayout::kFaces && width > 0 && height > 0 &&
            static_cast<long long>(width) * grid.rows ==
                static_cast<long long>(height) * grid.columns) {
            return layout;
        }
    }
    return std::nullopt;
}

std::string KnownShapes() {
    std::string text;
    for (const CubeLayout layout : kCubeLayouts) {
        if (layout == CubeLayout::kFaces) {
            continue;
        }
        const LayoutGrid grid = GridOf(layout);
        if (!text.empty()) {
            text += ", ";
        }
        text += std::to_string(grid.columns) + ":" + std::to_string(grid.rows) + " " +
                CubeLayoutName(layout);
    }
    return text;
}
