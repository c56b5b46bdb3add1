// libFuzzer target for the yuv4mpeg2 reader, on bytes in memory: the header
// and then every frame, as the stream job reads them. A header it takes must
// name frames within the image limits and be written again as a header that
// reads back the same; any crash, leak or broken promise is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/loader.h"
#include "image/stream.h"
#include "image/y4m_stream.h"

namespace {

// Frames read of one input: enough to reach every way a frame ends.
constexpr int kMostFrames = 16;

bool SameFormat(const FrameStreamFormat& a, const FrameStreamFormat& b) {
    return a.frame.colour == b.frame.colour && a.frame.width == b.frame.width &&
           a.frame.height == b.frame.height && a.frame.bits == b.frame.bits &&
           a.frame.siting == b.frame.siting && a.frame.full_range == b.frame.full_range &&
           a.kept == b.kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryView in(data, size);
    FrameStreamFormat format;
    if (!ReadY4mHeader(in, format).empty()) {
        return 0;
    }
    LoadFailure failure;
    if (!WithinImageLimits(format.frame.width, format.frame.height, 3, failure)) {
        std::abort();  // a header past the limits was taken
    }
    // A header read near the length limit may be written longer (the chroma
    // words are spelled out), so only one within the limit must read back.
    const std::string line = Y4mHeaderLine(format);
    FrameStreamFormat again;
    TMemoryView written(line.data(), line.size());
    if (line.size() <= kMaxY4mHeaderBytes &&
        (!ReadY4mHeader(written, again).empty() || !SameFormat(format, again))) {
        std::abort();  // what is written is not what was read
    }
    std::vector<uint8_t> frame;
    std::string error;
    for (int i = 0; i < kMostFrames; ++i) {
        const FrameRead read = ReadFrame(in, format, frame, error);
        if (read != FrameRead::kWhole) {
            if (read == FrameRead::kDamaged && error.empty()) {
                std::abort();  // a refusal without its reason
            }
            break;
        }
        if (frame.size() != format.frame.FrameBytes()) {
            std::abort();
        }
    }
    return 0;
}
