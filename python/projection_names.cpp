// The projection names by role, read from the library's one table
// (cube2latlon::ProjectionNames), so a projection the library gains is named
// here too.
#include "projection_names.h"

namespace c2l = cube2latlon;

namespace {

bool InRole(const c2l::ProjectionName& entry, ProjectionRole role) {
    return role == ProjectionRole::kSource || !entry.source_only;
}

}  // namespace

std::optional<c2l::Projection> ProjectionNamed(std::string_view name, ProjectionRole role) {
    for (const c2l::ProjectionName& entry : c2l::ProjectionNames()) {
        if (name == entry.name && InRole(entry, role)) {
            return entry.projection;
        }
    }
    return std::nullopt;
}

std::string ProjectionNames(ProjectionRole role) {
    std::string names;
    for (const c2l::ProjectionName& entry : c2l::ProjectionNames()) {
        if (InRole(entry, role) && entry.own) {
            names += (names.empty() ? "" : ", ") + std::string(entry.name);
        }
    }
    return names;
}
