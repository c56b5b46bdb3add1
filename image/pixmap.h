// TPixmap: a block of pixels with a row pitch and a pixel format, plus the
// packed-ARGB accessors that move pixels between pixmaps of any format (the
// per-format table behind them is image/pixel_format.h).
// Pixel memory is released when the last PixmapRef to it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/pixel_format.h"

// Bytes per pixel of a format; 0 for a number that names no format.
inline int BytesPerPixel(int format) {
    return VisitPixelFormat(
        format, []<int Format>() { return TPixelFormat<Format>::kBytes; }, 0);
}

// Every pixmap the system makes starts its rows on this many bytes: the
// decoders write rows so, the writer reads them so, and the drawing hands them
// to OpenGL with its default unpack alignment of 4.
constexpr int kRowAlignment = 4;

// Bytes from one row to the next: width * bytes_per_pixel rounded up to a
// multiple of align.
constexpr long long PixmapPitch(long long width, int bytes_per_pixel, int align = kRowAlignment) {
    return (width * bytes_per_pixel + align - 1) / align * align;
}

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

    // pitch = PixmapPitch(width, bytes per pixel, align), capacity = pitch * height,
    // pixels uncleared. Large blocks come already backed by resident pages, so the
    // first write into them costs no page fault, unless kFaultOnUse asks for the
    // pages to fault in as they are first used (another thread faults them in
    // meanwhile, or the writers are many). Raises TAllocationError (with the size
    // in its text) when the memory cannot be had or the size overflows.
    enum PageFaulting { kFaultNow, kFaultOnUse };
    static PixmapRef Create(int width, int height, int format, int align,
                            PageFaulting faulting = kFaultNow);

    // A pixmap over pixels someone else holds, without a copy: owner is kept
    // while the pixmap lives and the pixels are never freed by it. pitch is at
    // least width * bytes per pixel; the memory must stay valid meanwhile.
    static PixmapRef Borrow(uint8_t* pixels, int width, int height, int pitch, int format,
                            std::shared_ptr<void> owner);

    TPixmap(const TPixmap&) = delete;
    TPixmap& operator=(const TPixmap&) = delete;
    ~TPixmap();

  private:
    TPixmap() = default;
    bool mapped_ = false;          // pixels came from MapResident rather than operator new
    bool borrowed_ = false;        // pixels are another's: not freed here
    std::shared_ptr<void> owner_;  // kept while borrowed pixels are in use
};

inline uint8_t* PixelPtr(const TPixmap& pixmap, int x, int y) {
    return pixmap.pixels + static_cast<ptrdiff_t>(y) * pixmap.pitch +
           static_cast<ptrdiff_t>(x) * BytesPerPixel(pixmap.format);
}

// Packed ARGB: alpha bits 24-31, red 16-23, green 8-15, blue 0-7.
// Neither call checks its coordinates: the caller keeps 0 <= x < width, 0 <= y < height.
uint32_t ReadPixel(const TPixmap& pixmap, int x, int y);
void WritePixel(TPixmap& pixmap, int x, int y, uint32_t argb);
