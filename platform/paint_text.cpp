// PaintText: a string in the current font, one textured quad per glyph, in the
// drawing colour and blend mode (the mask mode shows only the ink). Glyph
// textures are made on a glyph's first draw and reused.
#include "platform/gl_headers.h"

#include <cstdlib>
#include <cstring>

#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/texture_size.h"

namespace {

// GL_CLAMP_TO_EDGE came with GL 1.2; a 1.1 implementation clamps with GL_CLAMP.
GLint EdgeClampMode() {
    // 0 marks the mode as not yet found (neither clamp value is 0); the version is read once, at
    // the first call.
    static GLint mode = 0;
    if (mode == 0) {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        int major = 1, minor = 1;
        if (version != nullptr) {
            char* end = nullptr;
            // The string starts with major.minor: "2.1 ..." gives major 2, minor 1 and so
            // GL_CLAMP_TO_EDGE, while "1.1 ..." gives GL_CLAMP.
            major = static_cast<int>(std::strtol(version, &end, 10));
            if (end != nullptr && *end == '.')
                minor = static_cast<int>(std::strtol(end + 1, nullptr, 10));
        }
        mode = major > 1 || minor >= 2 ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    }
    return mode;
}

bool TextureSizeAccepted(int width, int height) {
    // The proxy target only asks whether this size could be made; nothing is stored, and a refused
    // size reads back width 0.
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    GLint accepted_width = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &accepted_width);
    return accepted_width != 0;
}

// A glyph image shrunk to the accepted size by picking the nearest pixels.
PixmapRef ResampleNearest(const TPixmap& image, int width, int height) {
    PixmapRef resampled = TPixmap::Create(width, height, PIXEL_RGBA8888, kRowAlignment);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Four bytes are copied per pixel, so the glyph image is read as RGBA8888; shrinking
            // width 8 to 4 takes source columns 0, 2, 4 and 6.
            std::memcpy(PixelPtr(*resampled, x, y),
                        PixelPtr(image, x * image.width / width, y * image.height / height), 4);
        }
    }
    return resampled;
}

void MakeGlyphTexture(TImageGlyph& glyph) {
    const TTextureSize size = FindTextureSize(glyph._w, glyph._h, TextureSizeAccepted);
    PixmapRef image = glyph.image;
    if (size.width != image->width || size.height != image->height) {
        image = ResampleNearest(*image, size.width, size.height);
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Nearest filtering keeps each glyph pixel's alpha as it is, so the mask mode's alpha test at
    // 0.5 cuts sharp edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, EdgeClampMode());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, EdgeClampMode());
    // Rows are given in pixels, so a pitch wider than the row (32 bytes for 7 pixels) uploads
    // correctly; 0 afterwards restores packed rows for later uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glyph.texture = texture;
}

}  // namespace

void PaintText(const std::string& text, float x, float y) {
    if (!GraphicsCurrent()) return;
    const T2DState& state = ActiveGraphics()->state;
    if (state.image_font == nullptr) return;
    TImageFont& font = *state.image_font;
    // The handle offset is turned by the same columns as the glyph corners.
    float pen_x =
        x + state.origin_x + state.handle_x * state.tform_ix + state.handle_y * state.tform_iy;
    float pen_y =
        y + state.origin_y + state.handle_x * state.tform_jx + state.handle_y * state.tform_jy;

    glEnable(GL_TEXTURE_2D);
    for (const char c : text) {
        const int index = CharToGlyph(static_cast<unsigned char>(c));
        // A character with no glyph draws nothing and does not move the pen.
        if (index < 0) continue;
        TImageGlyph& glyph = font.glyphs[index];
        if (glyph.texture == 0) MakeGlyphTexture(glyph);
        glBindTexture(GL_TEXTURE_2D, glyph.texture);

        const float left = static_cast<float>(glyph._x);
        const float top = static_cast<float>(glyph._y);
        const float right = left + static_cast<float>(glyph._w);
        const float bottom = top + static_cast<float>(glyph._h);
        const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        const float texture_corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        glBegin(GL_QUADS);
        for (int k = 0; k < 4; ++k) {
            const float cx = corners[k][0];
            const float cy = corners[k][1];
            glTexCoord2f(texture_corners[k][0], texture_corners[k][1]);
            // Each corner goes through the 2 x 2 transform, then onto the pen: the identity
            // transform, pen (10, 20) and a glyph at 1, 2 of 8 by 16 give a quad from (11, 22) to
            // (19, 38).
            glVertex2f(cx * state.tform_ix + cy * state.tform_iy + pen_x,
                       cx * state.tform_jx + cy * state.tform_jy + pen_y);
        }
        glEnd();

        // The pen moves along the transform's x axis, by _advance units when tform_ix is 1 and
        // tform_jx 0.
        pen_x += glyph._advance * state.tform_ix;
        pen_y += glyph._advance * state.tform_jx;
    }
}
