// The names of source shapes: only 4:3 is a horizontal cross; the usual
// cube-map layouts are named by their proportion at any size.
#include "projection/cross_shape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CrossShape, NamesTheLayoutAShapeLooksLike) {
    const struct {
        long long width, height;
        const char* look;  // null: a horizontal cross
    } cases[] = {
        {4096, 3072, nullptr},
        {32768, 24576, nullptr},
        {3072, 4096, "a vertical cross"},
        {6144, 1024, "a strip of six faces side by side"},
        {512, 3072, "a column of six faces"},
        {3072, 2048, "a block of faces three wide and two high"},
        {2048, 3072, "a block of faces two wide and three high"},
        {4096, 2048, "an equirectangular panorama (2:1)"},
        {1024, 1024, "a single square face"},
        {4097, 3072, "a shape that is not 4:3"},
    };
    for (const auto& c : cases) {
        const char* look = CrossShapeLook(c.width, c.height);
        EXPECT_EQ(look == nullptr ? std::string("(cross)") : std::string(look),
                  c.look == nullptr ? std::string("(cross)") : std::string(c.look))
            << c.width << " x " << c.height;
    }
}

}  // namespace
