// Where the window's client area goes: centred on the desktop with the program's
// truncating arithmetic. Plain code.
#pragma once

struct TWindowOrigin {
    int left = 0;
    int top = 0;
};

// left = desktop_right / 2 - width / 2, top = desktop_bottom / 2 - height / 2, each
// halving truncating toward zero; negative when the desktop is smaller than the window.
inline TWindowOrigin CentredWindowOrigin(int desktop_right, int desktop_bottom, int width,
                                         int height) {
    return {desktop_right / 2 - width / 2, desktop_bottom / 2 - height / 2};
}
