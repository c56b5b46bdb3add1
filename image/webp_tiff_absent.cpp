// A build without libwebp and libtiff (the Windows cross-build): the formats'
// sniffs still tell their files, so a refusal names what this build lacks;
// the registry never calls a decoder or encoder of a row not in this build.
#include <cstring>

#include "image/tiff_codec.h"
#include "image/webp_codec.h"

namespace {

bool NotInThisBuild(LoadFailure& failure, const char* title) {
    failure = {LoadFailure::kUnsupported, std::string("this build does not read ") + title};
    return false;
}

}  // namespace

bool IsWebpData(const uint8_t* data, size_t size) {
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

bool IsTiffData(const uint8_t* data, size_t size) {
    return size >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0 ||
                         std::memcmp(data, "II+\0", 4) == 0 || std::memcmp(data, "MM\0+", 4) == 0);
}

bool DecodeWebp(const uint8_t*, size_t, TDeepImage&, LoadFailure& failure) {
    return NotInThisBuild(failure, "WebP");
}

bool DecodeTiff(const uint8_t*, size_t, TDeepImage&, LoadFailure& failure) {
    return NotInThisBuild(failure, "TIFF");
}

bool DecodeTiffEightBit(const uint8_t*, size_t, TDeepImage&, LoadFailure& failure) {
    return NotInThisBuild(failure, "TIFF");
}

bool TiffHoldsDeepSamples(const uint8_t*, size_t) { return false; }

bool EncodeWebpImage(const TPixmap&, const TEncodeRequest&, TStream&, SaveFailure& failure) {
    failure = {SaveFailure::kRefused, 0};
    return false;
}

bool EncodeTiffImage(const TPixmap&, const TEncodeRequest&, TStream&, SaveFailure& failure) {
    failure = {SaveFailure::kRefused, 0};
    return false;
}
