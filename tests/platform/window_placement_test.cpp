// Centring the client area on the desktop with truncating halves.
#include "platform/window_placement.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacementTest, CentresWithTruncatingHalves) {
    const struct {
        int desktop_right, desktop_bottom, width, height, left, top;
    } cases[] = {
        {2560, 1600, 2048, 1024, 256, 288},
        {1920, 1080, 2048, 1024, -64, 28},    // desktop narrower than the window
        {1024, 768, 2048, 1024, -512, -128},  // smaller both ways
        {2049, 1025, 2048, 1024, 0, 0},       // 1024 - 1024, 512 - 512
        {2047, 1023, 2047, 1023, 0, 0},       // 1023 - 1023, 511 - 511
        {1366, 768, 7, 5, 680, 382},          // 683 - 3, 384 - 2
    };
    for (const auto& c : cases) {
        const TWindowOrigin origin =
            CentredWindowOrigin(c.desktop_right, c.desktop_bottom, c.width, c.height);
        EXPECT_EQ(origin.left, c.left) << c.desktop_right << "x" << c.desktop_bottom;
        EXPECT_EQ(origin.top, c.top) << c.desktop_right << "x" << c.desktop_bottom;
    }
}

}  // namespace
