// The refusal lines of the conversion, shared by cube2latlon and
// cube2latlon-convert so both say the same thing about the same file.
#include "engine/run_messages.h"

#include <optional>

#include "engine/pixel_pass.h"
#include "projection/cross_shape.h"
#include "projection/cube_layouts.h"

std::string SourceRefusal(const std::string& name, const TPixmap* source,
                          const LoadFailure& failure) {
    if (source == nullptr) {
        return DescribeLoadFailure(name, failure);
    }
    if (CrossIsTallEnough(*source)) {
        return "";
    }
    const int s = FaceSizeOf(*source);
    return name + ": a " + std::to_string(source->width) + " x " + std::to_string(source->height) +
           " image is too short for a cube cross (face size " + std::to_string(s) +
           " needs at least " + std::to_string(3 * s) + " rows)";
}

namespace {

// "; cube2latlon-convert --layout vcross reads it as it is" for a shape the
// converter reads in another layout, "" for any other.
std::string MatchingLayoutHint(int width, int height) {
    const std::optional<CubeLayout> layout = LayoutOfShape(width, height);
    if (!layout || *layout == CubeLayout::kHcross) {
        return "";
    }
    return std::string("; cube2latlon-convert --layout ") + CubeLayoutName(*layout) +
           " reads it as it is";
}

}  // namespace

std::vector<std::string> SourceWarnings(const std::string& name, const TPixmap& source,
                                        const LoadFailure& failure) {
    std::vector<std::string> lines;
    if (!failure.notice.empty()) {
        lines.push_back(name + ": " + failure.notice);
    }
    if (const char* look = CrossShapeLook(source.width, source.height)) {
        lines.push_back(name + ": a " + std::to_string(source.width) + " x " +
                        std::to_string(source.height) + " image looks like " + look +
                        "; it is read as a horizontal cross of 4 x 3 faces, so the panorama "
                        "will not look right" +
                        MatchingLayoutHint(source.width, source.height));
    }
    return lines;
}
