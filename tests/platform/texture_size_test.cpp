// The glyph texture size search: halving both sides down to 1 x 1, then the error.
#include "platform/texture_size.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

namespace {

TEST(TextureSizeTest, TakesTheWantedSizeWhenAccepted) {
    // A predicate that accepts every size gets the requested 8 x 16 back on the first try, with no
    // halving.
    const TTextureSize size = FindTextureSize(8, 16, [](int, int) { return true; });
    EXPECT_EQ(size.width, 8);
    EXPECT_EQ(size.height, 16);
}

TEST(TextureSizeTest, HalvesBothSidesUntilAccepted) {
    std::vector<std::pair<int, int>> tried;
    const TTextureSize size = FindTextureSize(8, 16, [&](int w, int h) {
        tried.emplace_back(w, h);
        // Accepts only areas of at most 8: 8 x 16 = 128 and 4 x 8 = 32 are refused, and 2 x 4 = 8
        // is taken, so the search stops after three tries.
        return w * h <= 8;
    });
    EXPECT_EQ(size.width, 2);
    EXPECT_EQ(size.height, 4);
    EXPECT_EQ(tried, (std::vector<std::pair<int, int>>{{8, 16}, {4, 8}, {2, 4}}));
}

TEST(TextureSizeTest, RaisesWhenNotEvenOneByOneIsAccepted) {
    std::vector<std::pair<int, int>> tried;
    try {
        FindTextureSize(8, 16, [&](int w, int h) {
            tried.emplace_back(w, h);
            return false;
        });
        FAIL() << "no error raised";
    } catch (const TError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to calculate tex size");
    }
    // Width stays at 1 once it gets there while height keeps halving, from 1 x 2 to 1 x 1; when 1
    // x 1 is refused the search raises TError instead of trying again.
    EXPECT_EQ(tried, (std::vector<std::pair<int, int>>{{8, 16}, {4, 8}, {2, 4}, {1, 2}, {1, 1}}));
}

}  // namespace
