// The open graphics (window, GL context, 2D drawing state, pacing) as the
// platform's drawing files share them. Internal to platform/.
#pragma once

#include <memory>

#include "platform/font.h"
#include "platform/frame_pacing.h"

// The window system's window: GLFW's on Linux; on Windows the window, its device
// context and its GL context together (platform/win32/).
#if defined(_WIN32)
struct TWin32Window;
using TNativeWindow = TWin32Window;
#else
struct GLFWwindow;
using TNativeWindow = GLFWwindow;
#endif

// Blend modes of the 2D drawing layer.
enum BlendMode : int {
    BLEND_NONE_SET = 0,  // before the first mode is applied
    BLEND_MASK = 1,      // blending off; alpha test on, alpha >= 0.5 passes
    BLEND_SOLID = 2,     // blending and alpha test off
};

// The 2D drawing state; the values the window opens with are the program's.
struct T2DState {
    int color_red = 255, color_green = 255, color_blue = 255;
    float color_alpha = 1.0f;
    int clscolor_red = 0, clscolor_green = 0, clscolor_blue = 0;
    int blend_mode = BLEND_NONE_SET;
    float line_width = 1.0f;
    float tform_rot = 0.0f, tform_scale_x = 1.0f, tform_scale_y = 1.0f;
    float tform_ix = 1.0f, tform_iy = 0.0f, tform_jx = 0.0f, tform_jy = 1.0f;
    float origin_x = 0.0f, origin_y = 0.0f, handle_x = 0.0f, handle_y = 0.0f;
    int viewport_x = 0, viewport_y = 0, viewport_w = 0, viewport_h = 0;
    std::shared_ptr<TImageFont> image_font;
};

struct TGraphics {
    TNativeWindow* window = nullptr;
    int width = 0;  // the client size measured after creation: the drawing size
    int height = 0;
    T2DState state;
    TFramePacing pacing;
};

// The open graphics, or null when none are open.
TGraphics* ActiveGraphics();

// True when graphics are open and their context is current on this thread.
bool GraphicsCurrent();

// Stops input recording, destroys the context and the window (and ends GLFW on
// Linux). Nothing when no graphics are open. Registered as an exit handler by
// OpenGraphics.
void CloseGraphics();

// Opening's projection (one unit per client pixel, y downward) and 2D drawing
// state, on the context current now (drawing_state.cpp).
void SetUp2DState(TGraphics& graphics);

// Applies a blend mode; setting the mode already in force does nothing.
void SetBlendMode(int mode);
