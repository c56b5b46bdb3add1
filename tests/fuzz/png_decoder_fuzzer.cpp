// libFuzzer target for the PNG decoder alone, over a memory stream. A stream
// error (the data ends early) and a refused allocation are the decoder's
// documented ways out, which the chain turns into null; anything else that
// escapes is a finding.
#include <cstdint>

#include "base/error.h"
#include "image/png_loader.h"
#include "image/stream.h"
#include "tests/fuzz/decode_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TPixmapLoaderPNG decoder;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    LoadFailure failure;
    PixmapRef pixmap;
    try {
        pixmap = decoder.LoadPixmap(stream, failure);
    } catch (const TStreamError&) {
    } catch (const TAllocationError&) {
    }
    AbortOnBrokenPromise(pixmap, failure, /*require_reason=*/false);
    return 0;
}
