// Nearest-neighbour enlargement of one rectangle of each image, laid side by side.
#include "tools/zoomed_crops.h"

#include <cstdint>

// The output is count panels wide plus count - 1 gaps; three images with a crop 10 wide, zoom 4
// and gap 2 give 3 * 40 + 2 * 2 = 124 columns.
PixmapRef ZoomedCrops(const std::vector<PixmapRef>& images, CropRectangle crop, int zoom, int gap) {
    const int count = static_cast<int>(images.size());
    const int panel = crop.width * zoom;
    PixmapRef out = TPixmap::Create(count * panel + (count - 1) * gap, crop.height * zoom,
                                    PIXEL_RGB888, kRowAlignment);
    // Everything starts white, so the gap columns keep that colour once the panels are drawn over
    // it.
    for (int y = 0; y < out->height; ++y) {
        for (int x = 0; x < out->width; ++x) {
            WritePixel(*out, x, y, 0xFFFFFFFFu);
        }
    }
    for (int i = 0; i < count; ++i) {
        const int left = i * (panel + gap);
        for (int y = 0; y < out->height; ++y) {
            for (int x = 0; x < panel; ++x) {
                // Integer division maps each zoom by zoom block onto one source pixel; with zoom
                // 4, x from 0 to 3 all read column crop.x.
                const uint32_t argb = ReadPixel(*images[i], crop.x + x / zoom, crop.y + y / zoom);
                WritePixel(*out, left + x, y, argb);
            }
        }
    }
    return out;
}
