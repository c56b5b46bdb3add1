// What a message box shows, for the fault box test under Wine: waits up to a
// minute for a top-level window with the title given, then prints its owner's
// title and each visible control, one line each ("owner: Quenrode Application",
// "Static: EXCEPTION_ACCESS_VIOLATION", "Button: OK", "Icon" when it shows one),
// and leaves the box open. Exit status 1 when no such window appeared.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string TextOf(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
    if (!IsWindowVisible(control)) return TRUE;
    char class_name[64] = {};
    GetClassNameA(control, class_name, sizeof class_name);
    const LONG style = GetWindowLongA(control, GWL_STYLE);
    if (lstrcmpiA(class_name, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
        // The box keeps its icon's place; an empty one shows nothing.
        if (SendMessageA(control, STM_GETICON, 0, 0) != 0) std::printf("Icon\n");
        return TRUE;
    }
    std::string text = TextOf(control);
    // The mnemonic's marker is not part of what the button says.
    std::string shown;
    for (char c : text) {
        if (c != '&') shown += c;
    }
    std::printf("%s: %s\n", class_name, shown.c_str());
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: message_box_facts TITLE\n");
        return 64;
    }
    // Lines end in "\n" alone, as the test reads them.
    _setmode(_fileno(stdout), _O_BINARY);
    HWND box = nullptr;
    for (int waited = 0; box == nullptr && waited < 60000; waited += 50) {
        box = FindWindowA(nullptr, argv[1]);
        if (box == nullptr || !IsWindowVisible(box)) {
            box = nullptr;
            Sleep(50);
        }
    }
    if (box == nullptr) {
        std::fprintf(stderr, "message_box_facts: no window titled %s\n", argv[1]);
        return 1;
    }
    const HWND owner = GetWindow(box, GW_OWNER);
    std::printf("owner: %s\n", owner != nullptr ? TextOf(owner).c_str() : "(none)");
    EnumChildWindows(box, PrintControl, 0);
    return 0;
}
