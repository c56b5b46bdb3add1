// Prints the projection names for the converter's bash completion and the
// Python module's stubs, from the one table of names: "views NAME..." (every
// view's words), "to NAME..." (every name --to takes) and "layouts NAME..."
// (the layouts of one image), one list a line. The build writes the
// completion (tools/CMakeLists.txt) and the stubs (python/CMakeLists.txt) from
// their templates with these lists.
#include "projection/projection_names.h"

#include <cstdio>
#include <string>

int main() {
    std::string views;
    std::string to;
    std::string layouts;
    for (const ProjectionNameRow& row : ProjectionNameTable()) {
        if (row.projection.kind == NamedProjection::kView) {
            views += " " + row.name;
        }
        if (!row.source_only) {
            to += " " + row.name;
        }
        if (row.projection.kind == NamedProjection::kCubeMap && row.projection.layout &&
            *row.projection.layout != CubeLayout::kFaces) {
            layouts += " " + row.name;
        }
    }
    std::printf("views%s\nto%s\nlayouts%s\n", views.c_str(), to.c_str(), layouts.c_str());
    return 0;
}
