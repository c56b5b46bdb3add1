// The OpenEXR codec of a build without the OpenEXR library: files are still
// recognised by their magic number, so a person is told why one is refused
// instead of hearing that it is no image at all.
#include "image/exr_codec.h"

bool ExrSupported() { return false; }

bool IsExrData(const uint8_t* data, size_t size) {
    return size >= 4 && data[0] == 0x76 && data[1] == 0x2F && data[2] == 0x31 && data[3] == 0x01;
}

bool DecodeExr(const uint8_t*, size_t, TDeepImage&, LoadFailure& failure) {
    failure = {LoadFailure::kUnsupported, kExrUnsupportedReason};
    return false;
}

bool EncodeExr(const TPixmap&, bool, TStream&, SaveFailure& failure) {
    failure = {SaveFailure::kRefused, 0};
    return false;
}
