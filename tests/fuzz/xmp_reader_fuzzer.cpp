// libFuzzer target for the reading of a panorama's GPano XMP: the packet found
// in the file (JPEG, PNG, WebP or TIFF), its fields, and the crop it gives
// checked and read as the converter reads a cropped panorama. A broken
// promise (tests/fuzz/xmp_check.h) aborts, so the input is kept.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/xmp_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string broken = BrokenGPanoPromise(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "broken promise: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
