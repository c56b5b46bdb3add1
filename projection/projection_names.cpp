// One table of names for every front end, so a projection is spelled alike
// on the command line and in the library.
#include "projection/projection_names.h"

std::optional<NamedProjection> ParseProjectionName(std::string_view name) {
    if (name == "equirect" || name == "e") {
        return NamedProjection{};
    }
    if (name == "auto") {
        return NamedProjection{NamedProjection::kCubeMap, std::nullopt};
    }
    if (const std::optional<CubeLayout> layout = CubeLayoutNamed(name)) {
        return NamedProjection{NamedProjection::kCubeMap, layout};
    }
    if (const std::optional<ViewProjection> view = ViewProjectionNamed(name)) {
        return NamedProjection{NamedProjection::kView, std::nullopt, *view};
    }
    return std::nullopt;
}
