// The frames of a raw video stream as ffmpeg pipes them: their colour model
// and chroma subsampling, the bits of a sample, and each plane's size, where
// its samples sit against the luma grid (chroma siting) and the value that
// stands for black in it. The stream formats (yuv4mpeg2, rgb24 and gbrp raw)
// read and write frames in this shape: planes one after another, each row by
// row, a sample one byte up to 8 bits and two (little-endian) above.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// How the frame's colour is held.
enum class FrameColour {
    kYuv420,  // Y at full size, U and V half across and half down
    kYuv422,  // U and V half across
    kYuv444,
    kMono,   // Y alone
    kRgb24,  // R G B interleaved in one plane (ffmpeg's rgb24), 8 bits
    kGbrp,   // G, B and R planes (ffmpeg's gbrp), 8 bits
};

// Where a subsampled plane's samples sit: at the centre of the luma samples
// they cover (JPEG's, ffmpeg's default for 4:2:0), co-sited with the left one
// (MPEG-2's), or with the top left one (PAL DV's).
enum class ChromaSiting { kCentre, kLeft, kTopLeft };

// One plane of a frame: its size, the shift of its samples from the centres
// of its own cells in its own texels (a left-sited 4:2:0 chroma sample sits a
// quarter of its texel left of its cell's centre), and black.
struct FramePlane {
    int width = 0;
    int height = 0;
    double shift_x = 0;
    double shift_y = 0;
    int black = 0;
};

struct FrameFormat {
    FrameColour colour = FrameColour::kYuv420;
    int width = 0;
    int height = 0;
    int bits = 8;  // 8 to 16
    ChromaSiting siting = ChromaSiting::kCentre;
    bool full_range = false;  // of YUV: black is 0, not 16 (scaled to the bits)

    int SampleBytes() const { return bits > 8 ? 2 : 1; }
    int PlaneCount() const;
    FramePlane Plane(int index) const;
    size_t PlaneBytes(int index) const;
    size_t FrameBytes() const;
    // The same format at another size (the output of a conversion).
    FrameFormat Resized(int new_width, int new_height) const;
};

// The raw formats ffmpeg's -f rawvideo gives, by ffmpeg's pixel format name
// (rgb24, gbrp); nothing for another name.
std::optional<FrameColour> RawColourNamed(std::string_view name);
const char* RawColourName(FrameColour colour);

// Why a frame of width x height in format cannot be taken (a subsampled
// plane needs even sides, the image limits), or "".
std::string FrameSizeMistake(const FrameFormat& format);
