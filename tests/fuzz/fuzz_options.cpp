// Settings built into every fuzz target. The decoders accept images up to the
// machine's limits (up to 4 GiB an image); a mutated header asks for that size
// often, and a decoded image beside its decoder's own picture is then past the
// run's 2 GiB. A quarter of a GiB an image keeps every input inside it and
// still decodes the headers' sizes that matter; the scope lives for the whole
// run on the thread libFuzzer calls the target on.
#include "image/image_limits_scope.h"

namespace {
constexpr long long kLargestFuzzedImage = 256LL << 20;
const ImageLimitsScope fuzzed_image_limits(kLargestFuzzedImage, 0.5);
}  // namespace

// libjpeg's working memory (all coefficients of a progressive image) comes
// from malloc: blocks above 256 MiB come back null, which libjpeg reports as
// out of memory and the decoder as "too large". A smaller quarantine keeps
// freed blocks from adding up to the run's limit.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=256:allocator_may_return_null=1:quarantine_size_mb=64";
}
