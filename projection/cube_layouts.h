// The cube-map layouts the converter reads and writes, as integer maps from a
// face texel (in the cross's orientation) to a pixel of the layout's image, and
// the shapes that name them. A layout is a grid of square blocks of s x s pixels;
// each face sits in one block, upright or turned half a turn. `faces` is six
// separate images of one block each, one per face.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "projection/face_model.h"

enum class CubeLayout { kHcross, kVcross, kC6x1, kC1x6, kC3x2, kFaces };
constexpr CubeLayout kCubeLayouts[] = {CubeLayout::kHcross, CubeLayout::kVcross,
                                       CubeLayout::kC6x1,   CubeLayout::kC1x6,
                                       CubeLayout::kC3x2,   CubeLayout::kFaces};

// The stand-in for the face name in the file names of a faces layout.
constexpr const char* kFacePlaceholder = "{face}";

// "hcross", "vcross", "c6x1", "c1x6", "c3x2", "faces"; and the layout of a name.
const char* CubeLayoutName(CubeLayout layout);
std::optional<CubeLayout> CubeLayoutNamed(std::string_view name);

// Blocks across and down of one image of the layout (1 x 1 for faces).
struct LayoutGrid {
    int columns;
    int rows;
};
LayoutGrid GridOf(CubeLayout layout);

// Where a face sits: its block, and whether it is turned 180 degrees there.
struct FacePlacement {
    int column;
    int row;
    bool half_turn;
};
FacePlacement PlacementOf(CubeLayout layout, CubeFace face);

// The pixel of the layout's image (of the face's own image for faces) holding
// texel (u, v) of face, with face size s.
struct LayoutPixel {
    int x;
    int y;
};
LayoutPixel LayoutPixelOf(CubeLayout layout, CubeFace face, int u, int v, int s);

// The layout an image of width x height has by its aspect ratio: 4:3 hcross,
// 3:4 vcross, 6:1 c6x1, 1:6 c1x6, 3:2 c3x2; nothing for any other shape.
std::optional<CubeLayout> LayoutOfShape(int width, int height);

// "4:3 hcross, 3:4 vcross, 6:1 c6x1, 1:6 c1x6, 3:2 c3x2", for refusals.
std::string KnownShapes();
