// The GLFW key number -> virtual-key code table. Left and right modifier keys
// share one code (Shift 16, Control 17, Alt 18), as the program's key tests expect.
#include "platform/key_map.h"

#include <GLFW/glfw3.h>

// Ranges are tested before the switch because their GLFW numbers run in order and convert by an
// offset; every nonzero result lies in 8 to 226, inside the 1 to 255 that TInputRecord records,
// and OnKey drops a key whose result is 0.
int VirtualKeyFromGlfwKey(int glfw_key) {
    // Printable keys whose GLFW number already is their code.
    if ((glfw_key >= GLFW_KEY_0 && glfw_key <= GLFW_KEY_9) ||
        (glfw_key >= GLFW_KEY_A && glfw_key <= GLFW_KEY_Z) || glfw_key == GLFW_KEY_SPACE) {
        return glfw_key;
    }
    if (glfw_key >= GLFW_KEY_F1 && glfw_key <= GLFW_KEY_F24) {
        // F1 to F24 map onto 112 to 135: F5, four past F1, gives 116.
        return 112 + (glfw_key - GLFW_KEY_F1);
    }
    if (glfw_key >= GLFW_KEY_KP_0 && glfw_key <= GLFW_KEY_KP_9) {
        // Keypad digits map onto 96 to 105: keypad 7 gives 103.
        return 96 + (glfw_key - GLFW_KEY_KP_0);
    }
    // Single keys whose GLFW numbers are scattered, each with its own code.
    switch (glfw_key) {
        case GLFW_KEY_ESCAPE:
            return 27;
        // Enter shares 13 with keypad Enter below, so a test of 13 counts presses of either.
        case GLFW_KEY_ENTER:
            return 13;
        case GLFW_KEY_TAB:
            return 9;
        case GLFW_KEY_BACKSPACE:
            return 8;
        case GLFW_KEY_INSERT:
            return 45;
        case GLFW_KEY_DELETE:
            return 46;
        case GLFW_KEY_RIGHT:
            return 39;
        case GLFW_KEY_LEFT:
            return 37;
        case GLFW_KEY_DOWN:
            return 40;
        case GLFW_KEY_UP:
            return 38;
        case GLFW_KEY_PAGE_UP:
            return 33;
        case GLFW_KEY_PAGE_DOWN:
            return 34;
        case GLFW_KEY_HOME:
            return 36;
        case GLFW_KEY_END:
            return 35;
        case GLFW_KEY_CAPS_LOCK:
            return 20;
        case GLFW_KEY_SCROLL_LOCK:
            return 145;
        case GLFW_KEY_NUM_LOCK:
            return 144;
        case GLFW_KEY_PRINT_SCREEN:
            return 44;
        case GLFW_KEY_PAUSE:
            return 19;
        // Keypad punctuation keeps codes apart from the main keys: the keypad minus is 109 while
        // the main minus is 0xBD.
        case GLFW_KEY_KP_DECIMAL:
            return 110;
        case GLFW_KEY_KP_DIVIDE:
            return 111;
        case GLFW_KEY_KP_MULTIPLY:
            return 106;
        case GLFW_KEY_KP_SUBTRACT:
            return 109;
        case GLFW_KEY_KP_ADD:
            return 107;
        case GLFW_KEY_KP_ENTER:
            return 13;
        case GLFW_KEY_LEFT_SHIFT:
        case GLFW_KEY_RIGHT_SHIFT:
            return 16;
        case GLFW_KEY_LEFT_CONTROL:
        case GLFW_KEY_RIGHT_CONTROL:
            return 17;
        case GLFW_KEY_LEFT_ALT:
        case GLFW_KEY_RIGHT_ALT:
            return 18;
        // The two Super keys keep codes of their own, 91 and 92, unlike Shift, Control and Alt.
        case GLFW_KEY_LEFT_SUPER:
            return 91;
        case GLFW_KEY_RIGHT_SUPER:
            return 92;
        case GLFW_KEY_MENU:
            return 93;
        // The punctuation keys of a US layout, by their OEM codes.
        case GLFW_KEY_SEMICOLON:
            return 0xBA;
        case GLFW_KEY_EQUAL:
            return 0xBB;
        case GLFW_KEY_COMMA:
            return 0xBC;
        case GLFW_KEY_MINUS:
            return 0xBD;
        case GLFW_KEY_PERIOD:
            return 0xBE;
        case GLFW_KEY_SLASH:
            return 0xBF;
        case GLFW_KEY_GRAVE_ACCENT:
            return 0xC0;
        case GLFW_KEY_LEFT_BRACKET:
            return 0xDB;
        case GLFW_KEY_BACKSLASH:
            return 0xDC;
        case GLFW_KEY_RIGHT_BRACKET:
            return 0xDD;
        case GLFW_KEY_APOSTROPHE:
            return 0xDE;
        // GLFW_KEY_WORLD_1 is the one non-US key given a code.
        case GLFW_KEY_WORLD_1:
            return 0xE2;
        default:
            // Any other key, such as keypad Equal, World 2 or F25, has no code and is never
            // recorded.
            return 0;
    }
}
