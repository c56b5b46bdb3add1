// The planes of a raw frame, their sizes, sitings and black.
#include "image/frame_format.h"

#include "image/loader.h"

namespace {

// Both RGB layouts keep every plane at full size, unshifted, with black 0, whatever full_range
// says.
bool IsRgb(FrameColour colour) {
    return colour == FrameColour::kRgb24 || colour == FrameColour::kGbrp;
}

// Halved across and down for the chroma planes.
bool HalvedAcross(FrameColour colour) {
    return colour == FrameColour::kYuv420 || colour == FrameColour::kYuv422;
}
bool HalvedDown(FrameColour colour) { return colour == FrameColour::kYuv420; }

}  // namespace

// Only kMono has one plane; every other colour counts three, so rgb24's single interleaved plane
// is sized as three full planes of one-byte samples, which comes to the same bytes.
int FrameFormat::PlaneCount() const {
    switch (colour) {
        case FrameColour::kMono:
            return 1;
        case FrameColour::kRgb24:  // held as three planes once read
        case FrameColour::kGbrp:
        case FrameColour::kYuv420:
        case FrameColour::kYuv422:
        case FrameColour::kYuv444:
            break;
    }
    return 3;
}

FramePlane FrameFormat::Plane(int index) const {
    // Black and the chroma midpoint scale with the depth: 10 bits gives a scale of 4, so
    // limited-range luma black is 64 and chroma black 512.
    const int scale = 1 << (bits - 8);
    FramePlane plane{width, height, 0, 0, 0};
    if (IsRgb(colour)) {
        return plane;
    }
    if (index == 0) {
        plane.black = full_range ? 0 : 16 * scale;
        return plane;
    }
    plane.black = 128 * scale;
    if (HalvedAcross(colour)) {
        // Odd sides round up: a width of 5 gives 3 chroma columns.
        plane.width = (width + 1) / 2;
        // Co-sited with the left luma sample: half a luma texel, a quarter of its own.
        plane.shift_x = siting == ChromaSiting::kCentre ? 0 : -0.25;
    }
    if (HalvedDown(colour)) {
        plane.height = (height + 1) / 2;
        // Only top-left siting moves chroma up; left and centre siting keep it centred between its
        // two rows.
        plane.shift_y = siting == ChromaSiting::kTopLeft ? -0.25 : 0;
    }
    return plane;
}

size_t FrameFormat::PlaneBytes(int index) const {
    const FramePlane plane = Plane(index);
    // Widened before multiplying so that a large 16-bit plane cannot overflow int.
    return static_cast<size_t>(plane.width) * static_cast<size_t>(plane.height) *
           static_cast<size_t>(SampleBytes());
}

size_t FrameFormat::FrameBytes() const {
    size_t bytes = 0;
    // A 4 x 2 8-bit 4:2:0 frame has Y of 8 bytes and U and V of 2 x 1 each, 12 bytes in all.
    for (int i = 0; i < PlaneCount(); ++i) {
        bytes += PlaneBytes(i);
    }
    return bytes;
}

FrameFormat FrameFormat::Resized(int new_width, int new_height) const {
    FrameFormat resized = *this;
    resized.width = new_width;
    resized.height = new_height;
    return resized;
}

std::optional<FrameColour> RawColourNamed(std::string_view name) {
    if (name == "rgb24") {
        return FrameColour::kRgb24;
    }
    if (name == "gbrp") {
        return FrameColour::kGbrp;
    }
    return std::nullopt;
}

const char* RawColourName(FrameColour colour) {
    // Every colour but kGbrp, the YUV ones and mono included, is named rgb24.
    return colour == FrameColour::kGbrp ? "gbrp" : "rgb24";
}

std::string FrameSizeMistake(const FrameFormat& format) {
    if (format.width < 1 || format.height < 1) {
        return "frames of " + std::to_string(format.width) + " x " + std::to_string(format.height) +
               " pixels hold nothing";
    }
    // Odd sides are refused here even though Plane would round them up; the message names the
    // right edge whenever the width is odd.
    if ((HalvedAcross(format.colour) && format.width % 2 != 0) ||
        (HalvedDown(format.colour) && format.height % 2 != 0)) {
        return "a frame of " + std::to_string(format.width) + " x " +
               std::to_string(format.height) + " has no whole chroma samples at its " +
               (format.width % 2 != 0 ? "right edge" : "bottom edge") +
               " (subsampled planes need even sides)";
    }
    LoadFailure failure;
    // Three planes of samples, and the floats of a frame being converted beside them.
    if (!WithinImageLimits(format.width, format.height, 3 * format.SampleBytes(), failure)) {
        return failure.detail;
    }
    // Empty means the frame can be taken.
    return "";
}
