// Pixmap allocation (large blocks on huge pages, resident from the start) and
// the generic accessors over the per-format pixel table.
#include "image/pixmap.h"

#include <limits>
#include <new>
#include <string>
#include <utility>

#include "base/error.h"
#include "image/resident_memory.h"

namespace {

// Below this size a plain heap block is cheaper than a mapping of its own.
constexpr size_t kMappedThreshold = 1 << 20;

// Puts the request into words for each of Create's three failure messages, for example "640 x 480
// pixmap of format " followed by the format number.
std::string DescribeRequest(int width, int height, int format) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixmap of format " +
           std::to_string(format);
}

}  // namespace

PixmapRef TPixmap::Create(int width, int height, int format, int align, PageFaulting faulting) {
    // These are refused before PixmapPitch is called, since PixmapPitch divides by align.
    if (width < 0 || height < 0 || align < 1) {
        throw TAllocationError("Invalid pixmap request: " + DescribeRequest(width, height, format));
    }
    // Example: width 3 at 3 bytes per pixel with align 4 gives 9 bytes, rounded up to a pitch of
    // 12; height 2 then gives a capacity of 24. A format number that names no format has 0 bytes
    // per pixel, so its pitch and capacity are 0.
    const long long pitch = PixmapPitch(width, BytesPerPixel(format), align);
    const long long capacity = pitch * height;
    // The pitch must fit the int field it is stored in, and the capacity is held to at most half
    // of size_t's range.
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
    // Blocks of 1 MiB or more are mapped. With kFaultNow, MapResident is asked to bring their
    // pages in at once.
    if (pixmap->capacity >= kMappedThreshold) {
        pixmap->pixels = MapResident(pixmap->capacity, faulting == kFaultNow);
        // If the mapping fails, mapped_ stays false. The destructor that runs as the throw drops
        // the pixmap then calls delete[] on null, which does nothing.
        pixmap->mapped_ = pixmap->pixels != nullptr;
    } else {
        // nothrow makes a failure show up as null for the single check below. A capacity of 0
        // still gets a 1-byte block, so pixels is never null for a 0-pixel pixmap.
        pixmap->pixels = new (std::nothrow) uint8_t[pixmap->capacity > 0 ? pixmap->capacity : 1];
    }
    if (pixmap->pixels == nullptr) {
        throw TAllocationError("Out of memory: cannot allocate " +
                               std::to_string(pixmap->capacity) + " bytes for a " +
                               DescribeRequest(width, height, format));
    }
    return pixmap;
}

PixmapRef TPixmap::Borrow(uint8_t* pixels, int width, int height, int pitch, int format,
                          std::shared_ptr<void> owner) {
    PixmapRef pixmap(new TPixmap());
    pixmap->pixels = pixels;
    pixmap->width = width;
    pixmap->height = height;
    pixmap->pitch = pitch;
    pixmap->format = format;
    // The capacity comes from the caller's pitch. Nothing here checks that pitch against width.
    pixmap->capacity = static_cast<size_t>(pitch) * static_cast<size_t>(height);
    pixmap->borrowed_ = true;
    pixmap->owner_ = std::move(owner);
    return pixmap;
}

TPixmap::~TPixmap() {
    // owner_ is still released afterwards by the member destructors, which may free the pixels.
    if (borrowed_) {
        return;  // the owner frees the pixels
    }
    if (mapped_) {
        UnmapResident(pixels, capacity);
    } else {
        delete[] pixels;
    }
}

uint32_t ReadPixel(const TPixmap& pixmap, int x, int y) {
    const uint8_t* p = PixelPtr(pixmap, x, y);
    // VisitPixelFormat turns the runtime format into a template argument. A format number it does
    // not know yields the fallback 0.
    return VisitPixelFormat(
        pixmap.format, [p]<int Format>() { return TPixelFormat<Format>::Read(p); }, 0u);
}

void WritePixel(TPixmap& pixmap, int x, int y, uint32_t argb) {
    uint8_t* p = PixelPtr(pixmap, x, y);
    // The lambda's true only matches the false fallback. For an unknown format nothing is written.
    VisitPixelFormat(
        pixmap.format,
        [p, argb]<int Format>() {
            TPixelFormat<Format>::Write(p, argb);
            return true;
        },
        false);
}
