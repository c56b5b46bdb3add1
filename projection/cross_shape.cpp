// The layouts a cube map comes in, by the proportion of the whole image.
#include "projection/cross_shape.h"

namespace {

struct Layout {
    int across;  // width : height
    int down;
    const char* look;
};

constexpr Layout kLayouts[] = {
    {3, 4, "a vertical cross"},
    {6, 1, "a strip of six faces side by side"},
    {1, 6, "a column of six faces"},
    {3, 2, "a block of faces three wide and two high"},
    {2, 3, "a block of faces two wide and three high"},
    {2, 1, "an equirectangular panorama (2:1)"},
    {1, 1, "a single square face"},
};

}  // namespace

const char* CrossShapeLook(long long width, long long height) {
    if (width * 3 == height * 4) {
        return nullptr;
    }
    for (const Layout& layout : kLayouts) {
        if (width * layout.down == height * layout.across) {
            return layout.look;
        }
    }
    return "a shape that is not 4:3";
}
