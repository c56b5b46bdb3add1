// The names the Python module gives projections, the converter's own: the
// library's one table of names (cube2latlon::ProjectionNames) by role.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cube2latlon/projection.h"

// Whether a name is read as a source (src=) or made (to=).
enum class ProjectionRole { kSource, kResult };

// The projection of name in role, or nothing: a source is a cube map in a
// layout (or "auto" or "cube": by its shape), a view (with its default fields of
// view) or "equirect" (also "e"); a result is a layout, a view or the panorama.
std::optional<cube2latlon::Projection> ProjectionNamed(std::string_view name, ProjectionRole role);

// Every name of role, "hcross, vcross, ..., equirect", for a refusal.
std::string ProjectionNames(ProjectionRole role);
