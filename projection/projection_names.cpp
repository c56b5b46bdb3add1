// The one table of projection names, built once from the layouts' names and
// the table of views, so a projection is spelled alike everywhere and a view
// that joins the table is named everywhere.
#include "projection/projection_names.h"

#include <iterator>
#include <vector>

namespace {

// Rows go in list order: each layout, then "auto" and "cube" with no layout and marked
// source-only, then the views in two passes, then "equirect" and "e" with a default
// NamedProjection (a panorama). The first pass takes each view's own name and the second its other
// words, so every own name comes before any other word.
std::vector<ProjectionNameRow> BuildTable() {
    std::vector<ProjectionNameRow> rows;
    for (const CubeLayout layout : kCubeLayouts) {
        rows.push_back({CubeLayoutName(layout), {NamedProjection::kCubeMap, layout}, true, false});
    }
    for (const char* name : {"auto", "cube"}) {
        rows.push_back({name, {NamedProjection::kCubeMap, std::nullopt}, true, true});
    }
    const std::span<const ViewRow> views = ViewTable();
    for (const bool own : {true, false}) {
        for (size_t i = 0; i < views.size(); ++i) {
            const NamedProjection view{NamedProjection::kView, std::nullopt,
                                       static_cast<ViewProjection>(i)};
            // The own pass reads word 0 alone; the other pass reads words 1 up to the array's end,
            // skipping null slots.
            for (size_t word = own ? 0 : 1; word < (own ? 1 : std::size(views[i].names)); ++word) {
                if (views[i].names[word]) {
                    rows.push_back({views[i].names[word], view, own, false});
                }
            }
        }
    }
    rows.push_back({"equirect", {}, true, false});
    rows.push_back({"e", {}, false, false});
    return rows;
}

}  // namespace

std::span<const ProjectionNameRow> ProjectionNameTable() {
    // Built on the first call and kept for the program's life; a function-local static is
    // initialised only once, even with threads.
    static const std::vector<ProjectionNameRow> table = BuildTable();
    return table;
}

std::optional<NamedProjection> ParseProjectionName(std::string_view name) {
    for (const ProjectionNameRow& row : ProjectionNameTable()) {
        // The first matching row wins, so a name listed twice parses as its earlier row.
        if (row.name == name) {
            return row.projection;
        }
    }
    return std::nullopt;
}

std::string ViewNameList() {
    std::string list;
    for (const ViewRow& row : ViewTable()) {
        list += (list.empty() ? "" : ", ") + std::string(row.names[0]);
    }
    return list;
}

std::string ViewDescriptionList() {
    const std::span<const ViewRow> rows = ViewTable();
    std::string list;
    for (size_t i = 0; i < rows.size(); ++i) {
        const ViewRow& row = rows[i];
        std::string words = row.what;
        std::string others;
        // Other words stop at the first null and skip any equal to what: with what "a perspective
        // view" and others rectilinear and gnomonic, words becomes "a perspective view; also
        // rectilinear, gnomonic"; with an empty what it starts with "also ".
        for (size_t n = 1; n < std::size(row.names) && row.names[n] != nullptr; ++n) {
            if (words != row.names[n]) {
                others.append(others.empty() ? "" : ", ").append(row.names[n]);
            }
        }
        if (!others.empty()) {
            words.append(words.empty() ? "also " : "; also ").append(others);
        }
        // No separator comes before the first name, " or " before the last and ", " between the
        // others, so three rows give "a, b or c" and two give "a or b".
        list.append(i == 0 ? "" : i + 1 == rows.size() ? " or " : ", ").append(row.names[0]);
        if (!words.empty()) {
            list.append(" (").append(words).append(")");
        }
    }
    return list;
}
