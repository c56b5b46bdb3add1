// libFuzzer target for the WebP decoder of the converter's deep chain, on bytes
// in memory. A refused allocation is the decoder's one documented way out
// besides false with a reason; anything else that escapes is a finding.
#include <cstdint>

#include "base/error.h"
#include "image/webp_codec.h"
#include "tests/fuzz/decode_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
