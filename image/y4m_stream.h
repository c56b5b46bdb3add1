// Frames of video as a stream of bytes, read and written one at a time:
// yuv4mpeg2 (a header line naming the size, the colour and the siting, then
// "FRAME" and each frame's planes) and raw frames as ffmpeg's -f rawvideo
// gives them (rgb24, gbrp: no header, the size told by the caller). A frame
// in memory is its planes one after another (rgb24's channels taken apart
// into three planes). Parameters of the header this code does not use (the
// frame rate, the pixel aspect, the interlacing, ffmpeg's X tags) are kept
// and written again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/frame_format.h"
#include "image/stream.h"

// The longest header line taken: ffmpeg's are under 100 bytes.
constexpr size_t kMaxY4mHeaderBytes = 4096;

// A stream's frames and how they are framed.
struct FrameStreamFormat {
    bool y4m = true;  // else raw frames, one after another
    FrameFormat frame;
    std::string kept;          // the y4m header's parameters kept as they are, each after a space
    bool range_named = false;  // the header says XCOLORRANGE (else the range is the default)
};

// The format a y4m header line names (without its "YUV4MPEG2" and line end),
// or the reason it is refused in one phrase: a size or colour not described,
// a size beyond the image limits.
std::string ParseY4mHeader(std::string_view line, FrameStreamFormat& format);
// The header line of format, its line end included.
std::string Y4mHeaderLine(const FrameStreamFormat& format);

// Reads a y4m stream's header from in; "" or the reason it is refused.
std::string ReadY4mHeader(TStream& in, FrameStreamFormat& format);

enum class FrameRead {
    kWhole,    // a frame arrived whole
    kEnded,    // the stream ended between frames
    kCut,      // it ended inside a frame
    kDamaged,  // a y4m frame without its FRAME header
};

// Reads the next frame of format into frame (resized to its planes' bytes);
// with kDamaged, error says what was found.
FrameRead ReadFrame(TStream& in, const FrameStreamFormat& format, std::vector<uint8_t>& frame,
                    std::string& error);

// Writes frame (its planes as ReadFrame gives them) in format's framing;
// false when the stream took less.
bool WriteFrame(TStream& out, const FrameStreamFormat& format, const std::vector<uint8_t>& frame);
