// A description of how an image maps directions: its projection. Today an
// equirectangular panorama or a cube map in one of its layouts; a projection
// that joins later (a fisheye, say) gets a kind of its own and, beside the
// layout, the parameters it needs.
#pragma once

#include <optional>
#include <string_view>

namespace cube2latlon {

enum class ProjectionKind {
    kEquirectangular,  // 2:1, longitude across, the angle from straight up down
    kCubeMap,          // six square faces in a layout
};

// How a cube map's faces sit in its image(s). kAuto (a source only): by the
// image's shape (4:3 hcross, 3:4 vcross, 6:1 c6x1, 1:6 c1x6, 3:2 c3x2), or six
// faces when a file name holds {face}.
enum class CubeMapLayout { kAuto, kHcross, kVcross, kC6x1, kC1x6, kC3x2, kFaces };

// The six faces, in the order of six-face results and of six-file sets.
enum class CubeFace { kRight, kLeft, kUp, kDown, kFront, kBack };
constexpr int kCubeFaceCount = 6;

// "right", "left", "up", "down", "front", "back".
const char* CubeFaceName(CubeFace face);
// "auto", "hcross", "vcross", "c6x1", "c1x6", "c3x2", "faces"; and back.
const char* CubeMapLayoutName(CubeMapLayout layout);
std::optional<CubeMapLayout> CubeMapLayoutNamed(std::string_view name);

// In a file name of six faces, what stands for each face's name.
constexpr const char* kFacePlaceholder = "{face}";

struct Projection {
    ProjectionKind kind = ProjectionKind::kEquirectangular;
    CubeMapLayout layout = CubeMapLayout::kHcross;  // of a cube map

    static Projection Equirectangular() { return {}; }
    static Projection CubeMap(CubeMapLayout layout) { return {ProjectionKind::kCubeMap, layout}; }
    bool IsCubeMap() const { return kind == ProjectionKind::kCubeMap; }
};

}  // namespace cube2latlon
