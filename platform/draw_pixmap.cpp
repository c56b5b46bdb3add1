// DrawPixmap: a pixmap 1:1 into the client area through one GL pixel transfer,
// exact colours, opaque, whatever the drawing colour and blend mode.
#include "platform/gl_headers.h"

#include "platform/graphics.h"
#include "platform/pixel_convert.h"
#include "platform/platform.h"

void DrawPixmap(const TPixmap& pixmap, int x, int y) {
    if (!GraphicsCurrent() || pixmap.width <= 0 || pixmap.height <= 0) return;
    TGraphics& graphics = *ActiveGraphics();
    const int saved_blend_mode = graphics.state.blend_mode;
    glDisable(GL_TEXTURE_2D);
    SetBlendMode(BLEND_SOLID);

    // The GL takes RGBA bytes; any other format goes through a temporary copy that
    // lives for this call only.
    PixmapRef converted;
    const TPixmap* rgba = &pixmap;
    if (pixmap.format != PIXEL_RGBA8888) {
        converted = TPixmap::Create(pixmap.width, pixmap.height, PIXEL_RGBA8888, kRowAlignment);
        ConvertToRgba(pixmap, *converted);
        rgba = converted.get();
    }

    // Raster position (0, 0) is the client area's top-left corner (y grows
    // downward); a zero-size bitmap moves it by window pixels, which stays valid
    // even outside the client area, and the zoom of -1 runs the rows downward.
    glPixelZoom(1.0f, -1.0f);
    glRasterPos2i(0, 0);
    glBitmap(0, 0, 0.0f, 0.0f, static_cast<float>(x), static_cast<float>(-y), nullptr);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glDrawPixels(rgba->width, rgba->height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelZoom(1.0f, 1.0f);

    SetBlendMode(saved_blend_mode);
}
