// libFuzzer target for the KTX 2.0 reader, on bytes in memory: every level of
// the texture, then the top level as the converter's source image. A refused
// allocation is the reader's one documented way out besides false with a
// reason; anything else that escapes is a finding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/error.h"
#include "image/ktx2_reader.h"
#include "tests/fuzz/decode_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        Ktx2Texture texture;
        LoadFailure failure;
        if (DecodeKtx2(data, size, texture, failure)) {
            // Each level as its header says: halving sizes, faces x size^2 texels of four floats.
            const int top = texture.chain.levels.empty() ? 0 : texture.chain.levels[0].face_size;
            for (size_t k = 0; k < texture.chain.levels.size(); ++k) {
                const TCubeMipLevel& level = texture.chain.levels[k];
                const int meant_size = std::max(top >> k, 1);
                const size_t meant =
                    static_cast<size_t>(texture.chain.faces) * meant_size * meant_size * 4;
                if (level.face_size != meant_size || level.texels.size() != meant) {
                    std::fprintf(stderr, "level %zu of the wrong size\n", k);
                    std::abort();
                }
            }
        } else if (failure.kind == LoadFailure::kNone || failure.detail.empty()) {
            std::fprintf(stderr, "refused without a reason\n");
            std::abort();
        }
        TDeepImage image;
        const bool decoded = DecodeKtx2Image(data, size, image, failure);
        AbortOnBrokenPromise(decoded ? image.pixels : nullptr, failure, /*require_reason=*/true);
    } catch (const TAllocationError&) {
        return 0;
    }
    return 0;
}
