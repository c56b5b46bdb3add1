// A description of how an image maps directions: its projection. An
// equirectangular panorama, a cube map in one of its layouts, or a view (flat,
// the fisheyes, stereographic, the equi-angular cube map, ...: ffmpeg v360's
// projections with its names, orientation and fields of view) with its fields
// of view. Any projection converts into any other but a cube map into a cube
// map and a panorama into a panorama.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace cube2latlon {

enum class ProjectionKind {
    kEquirectangular,  // 2:1, longitude across, the angle from straight up down
    kCubeMap,          // six square faces in a layout
    kView,             // one of the views, with its fields of view
};

// The views, the engine's own: each value is a row of its table of views.
// flat: rectilinear perspective; fisheye: equidistant; dfisheye: two fisheyes
// side by side, the back lens left, the front right; stereographic ("little
// planet"); equisolid; orthographic (the front half of the sphere);
// cylindrical; mercator (the whole turn); half equirect (VR180); the
// equi-angular cube map, 3 x 2 as v360 lays it out. A view the table gained
// after these has no name here: ProjectionNamed gives it by its name.
enum class ViewKind : int {
    kFlat,
    kFisheye,
    kDualFisheye,
    kStereographic,
    kEquisolid,
    kOrthographic,
    kCylindrical,
    kMercator,
    kHalfEquirect,
    kEquiAngularCube,
};

// A view's name: "flat", "fisheye", "dfisheye", "sg", "equisolid", "og",
// "cylindrical", "mercator", "hequirect", "eac", and those the table gained
// since; "?" for a value no view has.
const char* ViewKindName(ViewKind view);

// A view's fields of view in degrees, v360's h_fov, v_fov and d_fov (ih_fov
// ... for a source); 0 is unset. Both of horizontal and vertical are taken as
// they are; one (or the diagonal alone, or none: the view's default, 90 for
// flat and cylindrical, 180 for the fisheyes, stereographic, equisolid and
// orthographic) sets the other by the image's aspect, pixels square at the
// centre. Mercator, half equirect and eac take none.
struct FieldOfView {
    double horizontal = 0;
    double vertical = 0;
    double diagonal = 0;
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
    ViewKind view = ViewKind::kFlat;                // of a view
    FieldOfView fov;                                // of a view
    int height = 0;  // of a view made, 1 to 16384 (its width is the options' width); 0: the width

    static Projection Equirectangular() { return {}; }
    static Projection CubeMap(CubeMapLayout layout) {
        Projection projection;
        projection.kind = ProjectionKind::kCubeMap;
        projection.layout = layout;
        return projection;
    }
    static Projection View(ViewKind view, FieldOfView fov = {}, int height = 0) {
        Projection projection;
        projection.kind = ProjectionKind::kView;
        projection.view = view;
        projection.fov = fov;
        projection.height = height;
        return projection;
    }
    bool IsCubeMap() const { return kind == ProjectionKind::kCubeMap; }
    bool IsView() const { return kind == ProjectionKind::kView; }
};

// The projection a name stands for, as the converter's --from and --to take
// it: "equirect" (or "e"), a layout's name ("auto" and "cube" too: a cube map
// by its shape), or a view's (the names ViewKindName gives and v360's other
// words: "stereographic", "orthographic", "he"); a view with its default
// fields of view.
std::optional<Projection> ProjectionNamed(std::string_view name);

// One name of the table ProjectionNamed reads.
struct ProjectionName {
    const char* name;
    Projection projection;
    bool own;          // the projection's own name, not another word for it ("e", "he")
    bool source_only;  // names a source alone ("auto", "cube": a cube map by its shape)
};
// Every name ProjectionNamed takes, in the order a list gives them: the
// layouts, auto and cube, the views, their other words, equirect and e.
std::span<const ProjectionName> ProjectionNames();

}  // namespace cube2latlon
