// BrokenDecodePromise: checks the decoded pixmap's layout against its format and
// the limits, and reads both ends of every row so a short buffer shows under
// the address sanitizer.
#include "tests/fuzz/decode_check.h"

#include <cstdio>
#include <cstdlib>

std::string BrokenDecodePromise(const PixmapRef& pixmap, const LoadFailure& failure,
                                bool require_reason) {
    if (pixmap == nullptr) {
        if (require_reason && failure.kind == LoadFailure::kNone) {
            return "null result without a reason";
        }
        if (failure.detail.find('\n') != std::string::npos) {
            return "reason spans more than one line: " + failure.detail;
        }
        return "";
    }
    if (failure.kind != LoadFailure::kNone) {
        return "a pixmap together with a failure: " + failure.detail;
    }
    const TPixmap& p = *pixmap;
    if (p.format != PIXEL_GREY8 && p.format != PIXEL_RGB888 && p.format != PIXEL_RGBA8888 &&
        p.format != PIXEL_RGBA_FLOAT) {
        return "format " + std::to_string(p.format) + " is not a source format";
    }
    if (p.width < 1 || p.height < 1 || p.width > kMaxImageSide || p.height > kMaxImageSide) {
        return "size " + std::to_string(p.width) + " x " + std::to_string(p.height) +
               " outside the limits";
    }
    const long long pitch = PixmapPitch(p.width, BytesPerPixel(p.format));
    if (p.pitch != pitch || p.capacity != static_cast<size_t>(pitch) * p.height ||
        static_cast<long long>(p.capacity) > MaxImageBytes()) {
        return "pitch " + std::to_string(p.pitch) + " or capacity " + std::to_string(p.capacity) +
               " does not fit the size";
    }
    // Reading both ends of every row lets the sanitizer see a buffer smaller
    // than promised; the volatile sum keeps the reads from being optimised away.
    volatile unsigned sum = 0;
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = p.pixels + static_cast<size_t>(y) * p.pitch;
        sum = sum + row[0] + row[p.pitch - 1];
    }
    return "";
}

void AbortOnBrokenPromise(const PixmapRef& pixmap, const LoadFailure& failure,
                          bool require_reason) {
    const std::string broken = BrokenDecodePromise(pixmap, failure, require_reason);
    if (!broken.empty()) {
        std::fprintf(stderr, "broken decode promise: %s\n", broken.c_str());
        std::abort();
    }
}
