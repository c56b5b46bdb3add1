// Spot checks of the GLFW key -> virtual-key code table.
#include "platform/key_map.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace {

// Left and right Shift both give 16, and the main and keypad Enter both give 13, so the table
// merges the two sides. F1 to F24 run through 112 to 135, and keys with no code, such as
// GLFW_KEY_UNKNOWN and F25, give 0.
TEST(KeyMapTest, GlfwKeysBecomeVirtualKeyCodes) {
    const struct {
        int glfw_key;
        int virtual_key;
    } cases[] = {
        {GLFW_KEY_ESCAPE, 27},       {GLFW_KEY_A, 'A'},           {GLFW_KEY_Z, 'Z'},
        {GLFW_KEY_0, '0'},           {GLFW_KEY_9, '9'},           {GLFW_KEY_SPACE, 32},
        {GLFW_KEY_F1, 112},          {GLFW_KEY_F12, 123},         {GLFW_KEY_F24, 135},
        {GLFW_KEY_BACKSPACE, 8},     {GLFW_KEY_TAB, 9},           {GLFW_KEY_ENTER, 13},
        {GLFW_KEY_KP_ENTER, 13},     {GLFW_KEY_LEFT_SHIFT, 16},   {GLFW_KEY_RIGHT_SHIFT, 16},
        {GLFW_KEY_LEFT_CONTROL, 17}, {GLFW_KEY_RIGHT_ALT, 18},    {GLFW_KEY_PAUSE, 19},
        {GLFW_KEY_CAPS_LOCK, 20},    {GLFW_KEY_PAGE_UP, 33},      {GLFW_KEY_PAGE_DOWN, 34},
        {GLFW_KEY_END, 35},          {GLFW_KEY_HOME, 36},         {GLFW_KEY_LEFT, 37},
        {GLFW_KEY_UP, 38},           {GLFW_KEY_RIGHT, 39},        {GLFW_KEY_DOWN, 40},
        {GLFW_KEY_INSERT, 45},       {GLFW_KEY_DELETE, 46},       {GLFW_KEY_KP_0, 96},
        {GLFW_KEY_KP_9, 105},        {GLFW_KEY_KP_MULTIPLY, 106}, {GLFW_KEY_KP_ADD, 107},
        {GLFW_KEY_KP_SUBTRACT, 109}, {GLFW_KEY_KP_DECIMAL, 110},  {GLFW_KEY_KP_DIVIDE, 111},
        {GLFW_KEY_NUM_LOCK, 144},    {GLFW_KEY_SCROLL_LOCK, 145}, {GLFW_KEY_MINUS, 0xBD},
        {GLFW_KEY_UNKNOWN, 0},       {GLFW_KEY_F25, 0},
    };
    for (const auto& c : cases) {
        // Streaming the GLFW key identifies the failing row.
        EXPECT_EQ(VirtualKeyFromGlfwKey(c.glfw_key), c.virtual_key) << "GLFW key " << c.glfw_key;
    }
}

TEST(KeyMapTest, EveryCodeFitsTheRecord) {
    // Starting at GLFW_KEY_UNKNOWN (-1) checks that code too. Every result must lie in 0..255, the
    // range the input record indexes; 0, given to keys without a code, is one of the codes the
    // record ignores.
    for (int key = GLFW_KEY_UNKNOWN; key <= GLFW_KEY_LAST; ++key) {
        const int code = VirtualKeyFromGlfwKey(key);
        EXPECT_TRUE(code >= 0 && code <= 255) << "GLFW key " << key;
    }
}

}  // namespace
