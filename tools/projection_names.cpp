// Prints the projection names for the converter's bash completion, from the
// one table of names: "views NAME..." (every view's words) and "to NAME..."
// (every name --to takes), one list a line. The build writes the completion
// from its template with these lists (tools/CMakeLists.txt).
#include "projection/projection_names.h"

#include <cstdio>
#include <string>

int main() {
    std::string views;
    std::string to;
    for (const ProjectionNameRow& row : ProjectionNameTable()) {
        if (row.projection.kind == NamedProjection::kView) {
            views += " " + row.name;
        }
        if (!row.source_only) {
            to += " " + row.name;
        }
    }
    std::printf("views%s\nto%s\n", views.c_str(), to.c_str());
    return 0;
}
