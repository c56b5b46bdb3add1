// The table of projection names, by role.
#include "projection_names.h"

namespace c2l = cube2latlon;

namespace {

struct NamedProjection {
    const char* name;
    c2l::Projection projection;
    bool source;  // read as a source
    bool result;  // made as a result
};

using View = c2l::ViewKind;
using Layout = c2l::CubeMapLayout;

// In the order refusals list them, the converter's.
const NamedProjection kNames[] = {
    {"hcross", c2l::Projection::CubeMap(Layout::kHcross), true, true},
    {"vcross", c2l::Projection::CubeMap(Layout::kVcross), true, true},
    {"c6x1", c2l::Projection::CubeMap(Layout::kC6x1), true, true},
    {"c1x6", c2l::Projection::CubeMap(Layout::kC1x6), true, true},
    {"c3x2", c2l::Projection::CubeMap(Layout::kC3x2), true, true},
    {"faces", c2l::Projection::CubeMap(Layout::kFaces), true, true},
    {"auto", c2l::Projection::CubeMap(Layout::kAuto), true, false},
    {"cube", c2l::Projection::CubeMap(Layout::kHcross), true, false},
    {"flat", c2l::Projection::View(View::kFlat), true, true},
    {"fisheye", c2l::Projection::View(View::kFisheye), true, true},
    {"cylindrical", c2l::Projection::View(View::kCylindrical), true, true},
    {"mercator", c2l::Projection::View(View::kMercator), true, true},
    {"dfisheye", c2l::Projection::View(View::kDualFisheye), true, true},
    {"sg", c2l::Projection::View(View::kStereographic), true, true},
    {"equisolid", c2l::Projection::View(View::kEquisolid), true, true},
    {"og", c2l::Projection::View(View::kOrthographic), true, true},
    {"hequirect", c2l::Projection::View(View::kHalfEquirect), true, true},
    {"eac", c2l::Projection::View(View::kEquiAngularCube), true, true},
    {"equirect", c2l::Projection::Equirectangular(), true, true},
    {"e", c2l::Projection::Equirectangular(), true, true},
};

bool InRole(const NamedProjection& entry, ProjectionRole role) {
    return role == ProjectionRole::kSource ? entry.source : entry.result;
}

}  // namespace

std::optional<c2l::Projection> ProjectionNamed(std::string_view name, ProjectionRole role) {
    for (const NamedProjection& entry : kNames) {
        if (name == entry.name && InRole(entry, role)) {
            return entry.projection;
        }
    }
    return std::nullopt;
}

std::string ProjectionNames(ProjectionRole role) {
    std::string names;
    for (const NamedProjection& entry : kNames) {
        if (InRole(entry, role) && std::string_view(entry.name) != "e") {
            names += (names.empty() ? "" : ", ") + std::string(entry.name);
        }
    }
    return names;
}
