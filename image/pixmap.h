// TPixmap: a block of pixels with a row pitch and a pixel format, plus the
// packed-ARGB accessors that move pixels between pixmaps of any format.
// Pixel memory is released when the last PixmapRef to it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

enum PixelFormat : int {
    PIXEL_GREY8 = 1,
    PIXEL_ALPHA8 = 2,
    PIXEL_BGR888 = 3,
    PIXEL_RGB888 = 4,
    PIXEL_BGRA8888 = 5,
    PIXEL_RGBA8888 = 6,
};

// Bytes per pixel of a format; 0 for a number that names no format.
int BytesPerPixel(int format);

class TPixmap;
using PixmapRef = std::shared_ptr<TPixmap>;

class TPixmap {
  public:
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    int format = 0;
    size_t capacity = 0;

    // pitch = ceil(width * bytes per pixel / align) * align, capacity = pitch * height,
    // pixels uncleared. Large blocks come already backed by resident pages, so the
    // first write into them costs no page fault. Raises TAllocationError (with the
    // size in its text) when the memory cannot be had or the size overflows.
    static PixmapRef Create(int width, int height, int format, int align);

    TPixmap(const TPixmap&) = delete;
    TPixmap& operator=(const TPixmap&) = delete;
    virtual ~TPixmap();

  private:
    TPixmap() = default;
    bool mapped_ = false;  // pixels came from MapResident rather than operator new
};

inline uint8_t* PixelPtr(const TPixmap& pixmap, int x, int y) {
    return pixmap.pixels + static_cast<ptrdiff_t>(y) * pixmap.pitch +
           static_cast<ptrdiff_t>(x) * BytesPerPixel(pixmap.format);
}

// Packed ARGB: alpha bits 24-31, red 16-23, green 8-15, blue 0-7.
// Neither call checks its coordinates: the caller keeps 0 <= x < width, 0 <= y < height.
uint32_t ReadPixel(const TPixmap& pixmap, int x, int y);
void WritePixel(TPixmap& pixmap, int x, int y, uint32_t argb);
