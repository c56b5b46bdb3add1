// libFuzzer target for the WebP decoder of the converter's deep chain, on bytes
// in memory. A refused allocation is the decoder's one documented way out
// besides false with a reason; anything else that escapes is a finding.
#include <cstdint>

#include "base/error.h"
#include "image/image_limits_scope.h"
#include "image/webp_codec.h"
#include "tests/fuzz/decode_check.h"

// A 30-byte header may name 16383 x 16383 pixels, which the machine's limit
// (up to 4 GiB an image) lets through; decoded, with libwebp's own picture
// beside it, that is past the run's 2 GiB. A quarter of a GiB an image keeps
// every input inside it and still decodes the headers' sizes that matter.
constexpr long long kLargestFuzzedImage = 256LL << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ImageLimitsScope limits(kLargestFuzzedImage, 0.5);
    TDeepImage image;
    LoadFailure failure;
    bool decoded = false;
    try {
        decoded = DecodeWebp(data, size, image, failure);
    } catch (const TAllocationError&) {
        return 0;
    }
    AbortOnBrokenPromise(decoded ? image.pixels : nullptr, failure, /*require_reason=*/true);
    return 0;
}
