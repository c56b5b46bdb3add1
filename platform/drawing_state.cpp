// The 2D drawing state over OpenGL 1.1: the projection of one unit per client
// pixel, the colours, the transform, the viewport and the blend modes, as
// opening the graphics sets them. Shared by every window system.
#include <cmath>

#include "platform/gl_headers.h"
#include "platform/graphics.h"

namespace {

// Alpha 1.0 gives 255 and 0.5 gives 127, since 127.5 is truncated.
void ApplyColor(const T2DState& state) {
    // The alpha byte is the held value times 255, truncated.
    glColor4ub(static_cast<GLubyte>(state.color_red), static_cast<GLubyte>(state.color_green),
               static_cast<GLubyte>(state.color_blue),
               static_cast<GLubyte>(state.color_alpha * 255.0f));
}

void SetColor(T2DState& state, int red, int green, int blue) {
    // Each channel is clamped to 0 .. 255: 300 becomes 255 and -5 becomes 0.
    auto hold = [](int value) { return value < 0 ? 0 : value > 255 ? 255 : value; };
    state.color_red = hold(red);
    state.color_green = hold(green);
    state.color_blue = hold(blue);
    ApplyColor(state);
}

void SetAlpha(T2DState& state, float alpha) {
    state.color_alpha = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    ApplyColor(state);
}

void SetClearColor(T2DState& state, int red, int green, int blue) {
    state.clscolor_red = red;
    state.clscolor_green = green;
    state.clscolor_blue = blue;
    // Unlike SetColor, the held values are not clamped here; only GL clamps the float colour to
    // [0, 1].
    glClearColor(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
}

// Only stores the transform, without touching GL. Rotation is in degrees; 90 degrees at scale 1
// gives ix 0, iy -1, jx 1, jy 0. Zero rotation skips cos and sin, so the unrotated matrix is
// exact.
void SetTransform(T2DState& state, float rotation, float scale_x, float scale_y) {
    state.tform_rot = rotation;
    state.tform_scale_x = scale_x;
    state.tform_scale_y = scale_y;
    const float radians = rotation * 3.14159265358979f / 180.0f;
    const float c = rotation == 0.0f ? 1.0f : std::cos(radians);
    const float s = rotation == 0.0f ? 0.0f : std::sin(radians);
    state.tform_ix = c * scale_x;
    state.tform_iy = -s * scale_y;
    state.tform_jx = s * scale_x;
    state.tform_jy = c * scale_y;
}

void SetViewport(TGraphics& graphics, int x, int y, int width, int height) {
    T2DState& state = graphics.state;
    state.viewport_x = x;
    state.viewport_y = y;
    state.viewport_w = width;
    state.viewport_h = height;
    if (x == 0 && y == 0 && width == graphics.width && height == graphics.height) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        // GL counts window rows from the bottom.
        glScissor(x, graphics.height - y - height, width, height);
        glEnable(GL_SCISSOR_TEST);
    }
}

}  // namespace

void SetUp2DState(TGraphics& graphics) {
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one client pixel, y grows downward.
    glOrtho(0, graphics.width, graphics.height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, graphics.width, graphics.height);

    T2DState& state = graphics.state;
    // SetBlendMode works on ActiveGraphics, not on graphics, so graphics must already be the
    // active one.
    SetBlendMode(BLEND_MASK);
    SetColor(state, 255, 255, 255);
    SetAlpha(state, 1.0f);
    SetClearColor(state, 0, 0, 0);
    state.line_width = 1.0f;
    glLineWidth(1.0f);
    SetTransform(state, 0.0f, 1.0f, 1.0f);
    SetViewport(graphics, 0, 0, graphics.width, graphics.height);
    state.origin_x = state.origin_y = 0.0f;
    state.handle_x = state.handle_y = 0.0f;
    // The default font is built here; a failure to allocate it is what OpenGraphics catches.
    state.image_font = TImageFont::CreateDefault();
}

void SetBlendMode(int mode) {
    TGraphics* graphics = ActiveGraphics();
    // Nothing happens when there is no graphics or when the mode is unchanged, so GL follows
    // blend_mode only as long as modes are switched here.
    if (graphics == nullptr || graphics->state.blend_mode == mode) return;
    graphics->state.blend_mode = mode;
    switch (mode) {
        case BLEND_MASK:
            glDisable(GL_BLEND);
            // Mask mode draws without blending, but drops fragments whose alpha is under 0.5, so a
            // glyph's transparent texels leave the background as it was.
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GEQUAL, 0.5f);
            break;
        // Any mode other than BLEND_MASK is treated as solid.
        default:  // BLEND_SOLID
            glDisable(GL_BLEND);
            glDisable(GL_ALPHA_TEST);
            break;
    }
}
