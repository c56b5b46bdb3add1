// Pixmap allocation (large blocks on huge pages, resident from the start) and
// the generic accessors over the per-format pixel table.
#include "image/pixmap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <new>
#include <string>

#include "base/error.h"

namespace {

// Below this size a plain heap block is cheaper than a mapping of its own.
constexpr size_t kMappedThreshold = 1 << 20;

// The size of a transparent huge page on x86-64. A mapping that starts on such a
// boundary can be backed by them: one fault and one TLB entry per 2 MiB instead
// of 512, which makes creating the block several times cheaper and keeps the
// scattered reads of a large cross from waiting on page-table walks.
constexpr uintptr_t kHugePageBytes = 2 << 20;

// Maps bytes of fresh memory starting on a huge-page boundary, asks for huge
// pages and (unless fault_now is false) faults every page in now, before anyone
// times the writes. The tail past the last whole huge page gets ordinary pages,
// so nothing extra stays mapped. Null when the memory cannot be had.
uint8_t* MapResident(size_t bytes, bool fault_now) {
    const size_t reserve = bytes + kHugePageBytes;
    void* base = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        return nullptr;
    }
    const uintptr_t reserved = reinterpret_cast<uintptr_t>(base);
    const uintptr_t start = (reserved + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t end = (start + bytes + page - 1) & ~(page - 1);
    if (start > reserved) {
        munmap(base, start - reserved);
    }
    if (reserved + reserve > end) {
        munmap(reinterpret_cast<void*>(end), reserved + reserve - end);
    }
    auto* memory = reinterpret_cast<uint8_t*>(start);
    madvise(memory, bytes, MADV_HUGEPAGE);  // a hint: without huge pages, small ones serve
    if (!fault_now) {
        return memory;
    }
    if (madvise(memory, bytes, MADV_POPULATE_WRITE) != 0) {
        if (errno != EINVAL) {  // the memory is not there (ENOMEM and the like)
            munmap(memory, bytes);
            return nullptr;
        }
        // A kernel without MADV_POPULATE_WRITE: touch one byte per page instead.
        for (size_t offset = 0; offset < bytes; offset += page) {
            memory[offset] = 0;
        }
    }
    return memory;
}

std::string DescribeRequest(int width, int height, int format) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixmap of format " +
           std::to_string(format);
}

}  // namespace

PixmapRef TPixmap::Create(int width, int height, int format, int align, PageFaulting faulting) {
    if (width < 0 || height < 0 || align < 1) {
        throw TAllocationError("Invalid pixmap request: " + DescribeRequest(width, height, format));
    }
    const long long pitch = PixmapPitch(width, BytesPerPixel(format), align);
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
        pixmap->pixels = MapResident(pixmap->capacity, faulting == kFaultNow);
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
        munmap(pixels, capacity);
    } else {
        delete[] pixels;
    }
}

uint32_t ReadPixel(const TPixmap& pixmap, int x, int y) {
    const uint8_t* p = PixelPtr(pixmap, x, y);
    return VisitPixelFormat(
        pixmap.format, [p]<int Format>() { return TPixelFormat<Format>::Read(p); }, 0u);
}

void WritePixel(TPixmap& pixmap, int x, int y, uint32_t argb) {
    uint8_t* p = PixelPtr(pixmap, x, y);
    VisitPixelFormat(
        pixmap.format,
        [p, argb]<int Format>() {
            TPixelFormat<Format>::Write(p, argb);
            return true;
        },
        false);
}
