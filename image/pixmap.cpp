// Pixmap allocation (large blocks mapped and resident from the start) and
// the per-format pixel packing table.
#include "image/pixmap.h"

#include <limits>
#include <new>
#include <string>

#include "image/error.h"
#include "image/resident_memory.h"

namespace {

// Below this size a plain heap block is cheaper than a mapping of its own.
constexpr size_t kMappedThreshold = 1 << 20;

std::string DescribeRequest(int width, int height, int format) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixmap of format " +
           std::to_string(format);
}

}  // namespace

int BytesPerPixel(int format) {
    switch (format) {
        case PIXEL_GREY8:
        case PIXEL_ALPHA8:
            return 1;
        case PIXEL_BGR888:
        case PIXEL_RGB888:
            return 3;
        case PIXEL_BGRA8888:
        case PIXEL_RGBA8888:
            return 4;
        default:
            return 0;
    }
}

PixmapRef TPixmap::Create(int width, int height, int format, int align) {
    if (width < 0 || height < 0 || align < 1) {
        throw TAllocationError("Invalid pixmap request: " + DescribeRequest(width, height, format));
    }
    const long long row_bytes = static_cast<long long>(width) * BytesPerPixel(format);
    const long long pitch = (row_bytes + align - 1) / align * align;
    const long long capacity = pitch * height;
    if (pitch > std::numeric_limits<int>::max() ||
        static_cast<unsigned long long>(capacity) > std::numeric_limits<size_t>::max() / 2) {
        throw TAllocationError("Pixmap too large: " + DescribeRequest(width, height, format));
    }

    PixmapRef pixmap(new TPixmap());
    pixmap->width = width;
    pixmap->height = height;
    pixmap->pitch = static_cast<int>(pitch);
    pixmap->format = format;
    pixmap->capacity = static_cast<size_t>(capacity);
    if (pixmap->capacity >= kMappedThreshold) {
        pixmap->pixels = MapResident(pixmap->capacity);
        pixmap->mapped_ = pixmap->pixels != nullptr;
    } else {
        pixmap->pixels = new (std::nothrow) uint8_t[pixmap->capacity > 0 ? pixmap->capacity : 1];
    }
    if (pixmap->pixels == nullptr) {
        throw TAllocationError("Out of memory: cannot allocate " +
                               std::to_string(pixmap->capacity) + " bytes for a " +
                               DescribeRequest(width, height, format));
    }
    return pixmap;
}

TPixmap::~TPixmap() {
    if (mapped_) {
        UnmapResident(pixels, capacity);
    } else {
        delete[] pixels;
    }
}

uint32_t ReadPixel(const TPixmap& pixmap, int x, int y) {
    const uint8_t* p = PixelPtr(pixmap, x, y);
    switch (pixmap.format) {
        case PIXEL_GREY8:
            return 0xFF000000u + p[0] * 0x10101u;
        case PIXEL_ALPHA8:
            return static_cast<uint32_t>(p[0]) * 0x1000000u + 0x00FFFFFFu;
        case PIXEL_BGR888:
            return 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        case PIXEL_RGB888:
            return 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        case PIXEL_BGRA8888:
            return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        case PIXEL_RGBA8888:
            return (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        default:
            return 0;
    }
}

void WritePixel(TPixmap& pixmap, int x, int y, uint32_t argb) {
    uint8_t* p = PixelPtr(pixmap, x, y);
    const uint8_t alpha = argb >> 24;
    const uint8_t red = argb >> 16;
    const uint8_t green = argb >> 8;
    const uint8_t blue = argb;
    switch (pixmap.format) {
        case PIXEL_GREY8:
            p[0] = static_cast<uint8_t>((red + green + blue) / 3);
            break;
        case PIXEL_ALPHA8:
            p[0] = alpha;
            break;
        case PIXEL_BGR888:
            p[0] = blue, p[1] = green, p[2] = red;
            break;
        case PIXEL_RGB888:
            p[0] = red, p[1] = green, p[2] = blue;
            break;
        case PIXEL_BGRA8888:
            p[0] = blue, p[1] = green, p[2] = red, p[3] = alpha;
            break;
        case PIXEL_RGBA8888:
            p[0] = red, p[1] = green, p[2] = blue, p[3] = alpha;
            break;
        default:
            break;
    }
}
