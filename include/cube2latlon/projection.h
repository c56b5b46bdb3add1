// A description of how an image maps directions: its projection. An
// equirectangular panorama, a cube map in one of its layouts, or a view (made
// from either): flat, fisheye, cylindrical or mercator, with its fields of
// view. A projection that joins later gets a kind of its own and, beside the
// layout and the fields of view, the parameters it needs.
#pragma once

#include <optional>
#include <string_view>

namespace cube2latlon {

enum class ProjectionKind {
    kEquirectangular,  // 2:1, longitude across, the angle from straight up down
    kCubeMap,          // six square faces in a layout
    // The views, made from a panorama or a cube map, as ffmpeg's v360 has them:
    kFlat,         // rectilinear perspective (a camera's view)
    kFisheye,      // equidistant; outside the circle of the larger field of view, nothing
    kCylindrical,  // longitude across, the tangent of latitude down
    kMercator,     // the whole turn across, Mercator's latitude down (about 85 degrees)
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

// The fields of view of a view made, in degrees above 0 up to 360; 0 is not
// given. Unset ones follow from the others and the view's aspect, the pixels
// square at its centre; none given is a horizontal 90 (fisheye 180). The
// diagonal sets both and goes alone; flat needs each under 180, cylindrical
// its vertical; mercator takes none.
struct FieldsOfView {
    double horizontal = 0;
    double vertical = 0;
    double diagonal = 0;
};

struct Projection {
    ProjectionKind kind = ProjectionKind::kEquirectangular;
    CubeMapLayout layout = CubeMapLayout::kHcross;  // of a cube map
    FieldsOfView fov;                               // of a view

    static Projection Equirectangular() { return {}; }
    static Projection CubeMap(CubeMapLayout layout) {
        return {ProjectionKind::kCubeMap, layout, {}};
    }
    static Projection View(ProjectionKind kind, FieldsOfView fov = {}) {
        return {kind, CubeMapLayout::kHcross, fov};
    }
    bool IsCubeMap() const { return kind == ProjectionKind::kCubeMap; }
    bool IsView() const {
        return kind != ProjectionKind::kCubeMap && kind != ProjectionKind::kEquirectangular;
    }
};

// "equirect", "cube", "flat", "fisheye", "cylindrical", "mercator".
const char* ProjectionKindName(ProjectionKind kind);

}  // namespace cube2latlon
