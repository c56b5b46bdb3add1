// RGBA conversion of pixmaps for drawing.
#include "platform/pixel_convert.h"

#include <cstring>

// __restrict promises the rows do not overlap, which lets the compiler vectorise the loop; rgb
// holds 3 bytes and rgba 4 bytes per pixel.
void ConvertRowRgbToRgba(const uint8_t* __restrict rgb, uint8_t* __restrict rgba, int count) {
    for (int i = 0; i < count; ++i) {
        rgba[4 * i + 0] = rgb[3 * i + 0];
        rgba[4 * i + 1] = rgb[3 * i + 1];
        rgba[4 * i + 2] = rgb[3 * i + 2];
        rgba[4 * i + 3] = 255;
    }
}

void ConvertToRgba(const TPixmap& source, TPixmap& destination) {
    // Each row starts from PixelPtr, so the two pitches may differ.
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* from = PixelPtr(source, 0, y);
        uint8_t* to = PixelPtr(destination, 0, y);
        switch (source.format) {
            case PIXEL_RGB888:
                ConvertRowRgbToRgba(from, to, source.width);
                break;
            case PIXEL_RGBA8888:
                std::memcpy(to, from, static_cast<size_t>(source.width) * 4);
                break;
            default:
                // Other formats go pixel by pixel through their packed value, the slow path.
                for (int x = 0; x < source.width; ++x) {
                    TPixelFormat<PIXEL_RGBA8888>::Write(to + 4 * x, ReadPixel(source, x, y));
                }
                break;
        }
    }
}
