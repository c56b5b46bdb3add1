// yuv4mpeg2 and raw frames: the header's parameters read and written, each
// frame's bytes read whole or said to be cut.
#include "image/y4m_stream.h"

#include <cstring>

namespace {

constexpr std::string_view kSignature = "YUV4MPEG2";
constexpr std::string_view kFrameTag = "FRAME";

// A y4m colour tag ("420jpeg", "444p16", "mono10") and what it says.
struct ColourTag {
    std::string_view name;
    FrameColour colour;
    ChromaSiting siting;
};

// ParseColour takes the first tag the value starts with, so the longer 4:2:0 tags come before
// "420". Otherwise "420paldv" would match "420", read "aldv" as bits after the "p", and be
// refused.
constexpr ColourTag kColourTags[] = {
    {"420jpeg", FrameColour::kYuv420, ChromaSiting::kCentre},
    {"420mpeg2", FrameColour::kYuv420, ChromaSiting::kLeft},
    {"420paldv", FrameColour::kYuv420, ChromaSiting::kTopLeft},
    {"420", FrameColour::kYuv420, ChromaSiting::kCentre},
    // 4:2:2 as ITU-R BT.601 samples it: chroma co-sited with the left luma sample.
    {"422", FrameColour::kYuv422, ChromaSiting::kLeft},
    {"444", FrameColour::kYuv444, ChromaSiting::kCentre},
    {"mono", FrameColour::kMono, ChromaSiting::kCentre},
};

// A positive decimal number of at most 9 digits, or -1.
int HeaderNumber(std::string_view text) {
    // Nine digits at most keep the value under 10^9, within int; "0" gives 0, which the callers'
    // checks (width under 1, bits under 9) refuse.
    if (text.empty() || text.size() > 9) {
        return -1;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// The colour of a C parameter's value: a tag, with "p" and the bits after it
// for deeper samples ("420p10", "444p16"), "mono" with the bits alone.
bool ParseColour(std::string_view value, FrameFormat& frame) {
    for (const ColourTag& tag : kColourTags) {
        if (!value.starts_with(tag.name)) {
            continue;
        }
        std::string_view rest = value.substr(tag.name.size());
        // With nothing after the tag, samples are 8 bits.
        int bits = 8;
        if (!rest.empty()) {
            // Deeper samples follow the plain tags only ("420p10", "mono16").
            const bool plain = tag.name == "420" || tag.name == "422" || tag.name == "444";
            // For mono the digits follow the tag directly, as in "mono10".
            if (tag.colour == FrameColour::kMono) {
                bits = HeaderNumber(rest);
            } else if (plain && rest[0] == 'p') {
                bits = HeaderNumber(rest.substr(1));
            } else {
                continue;  // "420jpeg" is its own tag, not "420" and more
            }
            // Deeper samples run from 9 to 16 bits; "420p8" is refused, since 8 bits are written
            // "420".
            if (bits < 9 || bits > 16) {
                return false;
            }
        }
        frame.colour = tag.colour;
        frame.siting = tag.siting;
        frame.bits = bits;
        return true;
    }
    return false;
}

// This is the inverse of ParseColour. 8-bit 4:2:0 picks its tag by siting, deeper 4:2:0 writes
// "420p<bits>" with no siting, and kYuv444, kRgb24 and kGbrp all fall to the 4:4:4 tags.
std::string ColourText(const FrameFormat& frame) {
    const bool deep = frame.bits > 8;
    const std::string bits = std::to_string(frame.bits);
    switch (frame.colour) {
        case FrameColour::kYuv420:
            if (deep) {
                return "420p" + bits;
            }
            return frame.siting == ChromaSiting::kLeft      ? "420mpeg2"
                   : frame.siting == ChromaSiting::kTopLeft ? "420paldv"
                                                            : "420jpeg";
        case FrameColour::kYuv422:
            return deep ? "422p" + bits : "422";
        case FrameColour::kMono:
            return deep ? "mono" + bits : "mono";
        case FrameColour::kYuv444:
        case FrameColour::kRgb24:
        case FrameColour::kGbrp:
            break;
    }
    return deep ? "444p" + bits : "444";
}

// The line is read one byte at a time, so nothing past the newline is taken from the stream, where
// frame data follows. The newline is not stored; ended marks a stream that ended first, and false
// without ended means more than most bytes came with no newline.
bool ReadLine(TStream& in, std::string& line, size_t most, bool& ended) {
    line.clear();
    ended = false;
    char c = 0;
    while (line.size() <= most) {
        if (in.Read(&c, 1) != 1) {
            ended = true;
            return false;
        }
        if (c == '\n') {
            return true;
        }
        line.push_back(c);
    }
    return false;
}

// Read may return fewer bytes than asked, so it is called again until the count is reached or it
// returns 0; the count lets callers tell no bytes (an end) from some (a cut).
size_t ReadAll(TStream& in, uint8_t* data, size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
        const size_t got = in.Read(data + done, bytes - done);
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

}  // namespace

std::string ParseY4mHeader(std::string_view line, FrameStreamFormat& format) {
    format = FrameStreamFormat{};
    FrameFormat& frame = format.frame;
    // −1 marks a width or height not yet given; both are required after the loop.
    frame.width = -1;
    frame.height = -1;
    bool range_given = false;
    while (!line.empty()) {
        const size_t space = line.find(' ');
        const std::string_view word = line.substr(0, space);
        line = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
        // Doubled spaces give empty words, which are skipped; each other word is a parameter
        // letter followed by its value.
        if (word.empty()) {
            continue;
        }
        const std::string_view value = word.substr(1);
        switch (word[0]) {
            case 'W':
                frame.width = HeaderNumber(value);
                if (frame.width < 1) {
                    return "the header's width W" + std::string(value) + " is no frame width";
                }
                break;
            case 'H':
                frame.height = HeaderNumber(value);
                if (frame.height < 1) {
                    return "the header's height H" + std::string(value) + " is no frame height";
                }
                break;
            case 'C':
                if (!ParseColour(value, frame)) {
                    return "the header's chroma format C" + std::string(value) +
                           " is not one this reads (420jpeg, 420mpeg2, 420paldv, 420, 422, 444, "
                           "mono; 420p10 to 420p16 and the like for deeper samples)";
                }
                break;
            case 'I':
                if (value == "m") {
                    return "the header says its frames mix interlacings (Im); frames are "
                           "converted as whole pictures";
                }
                // Parameters this does not interpret are kept word for word, each with a leading
                // space, for Y4mHeaderLine to write back.
                format.kept.append(" ").append(word);
                break;
            case 'X':
                if (value == "COLORRANGE=FULL" || value == "COLORRANGE=LIMITED") {
                    frame.full_range = value == "COLORRANGE=FULL";
                    range_given = true;
                } else if (!value.starts_with("YSCSS=")) {  // written again from C
                    format.kept.append(" ").append(word);
                }
                break;
            default:
                format.kept.append(" ").append(word);
                break;
        }
    }
    if (frame.width < 0 || frame.height < 0) {
        return std::string("the header names no frame ") +
               (frame.width < 0 ? "width (W)" : "height (H)");
    }
    // ffmpeg writes grey as full range.
    format.range_named = range_given;
    if (!range_given) {
        frame.full_range = frame.colour == FrameColour::kMono;
    }
    // The size is checked only after the colour is known, since that colour decides how large a
    // frame is.
    return FrameSizeMistake(frame);
}

// Width 640, height 480, 4:2:0 with left siting and kept " F25:1" gives "YUV4MPEG2 W640 H480 F25:1
// C420mpeg2 XYSCSS=420MPEG2\n"; mono gets no XYSCSS.
std::string Y4mHeaderLine(const FrameStreamFormat& format) {
    const FrameFormat& frame = format.frame;
    std::string line(kSignature);
    line += " W" + std::to_string(frame.width) + " H" + std::to_string(frame.height);
    const std::string colour = ColourText(frame);
    line += format.kept + " C" + colour;
    if (frame.colour != FrameColour::kMono) {
        std::string upper = colour;
        for (char& c : upper) {
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        line += " XYSCSS=" + upper;
    }
    if (format.range_named) {
        line += frame.full_range ? " XCOLORRANGE=FULL" : " XCOLORRANGE=LIMITED";
    }
    return line + "\n";
}

std::string ReadY4mHeader(TStream& in, FrameStreamFormat& format) {
    std::string line;
    bool ended = false;
    if (!ReadLine(in, line, kMaxY4mHeaderBytes, ended)) {
        // An empty stream, a stream cut inside the header and an overlong header each get their
        // own message.
        if (ended && line.empty()) {
            return "the stream is empty (no yuv4mpeg2 header)";
        }
        return ended ? "the stream ends inside its yuv4mpeg2 header"
                     : "the yuv4mpeg2 header runs past " + std::to_string(kMaxY4mHeaderBytes) +
                           " bytes";
    }
    // The signature must be followed by a space or the line end, so "YUV4MPEG2X" is refused.
    if (!line.starts_with(kSignature) ||
        (line.size() > kSignature.size() && line[kSignature.size()] != ' ')) {
        return "not a yuv4mpeg2 stream (it starts with no YUV4MPEG2 header)";
    }
    return ParseY4mHeader(std::string_view(line).substr(kSignature.size()), format);
}

FrameRead ReadFrame(TStream& in, const FrameStreamFormat& format, std::vector<uint8_t>& frame,
                    std::string& error) {
    const FrameFormat& f = format.frame;
    const size_t bytes = f.FrameBytes();
    if (format.y4m) {
        char tag[kFrameTag.size()];
        const size_t got = ReadAll(in, reinterpret_cast<uint8_t*>(tag), sizeof tag);
        // No bytes at a frame's start is a clean end; some but fewer than five means the stream is
        // cut.
        if (got == 0) {
            return FrameRead::kEnded;
        }
        if (got < sizeof tag) {
            return FrameRead::kCut;
        }
        std::string line;
        bool ended = false;
        if (std::string_view(tag, sizeof tag) != kFrameTag) {
            std::string found(tag, sizeof tag);
            for (char& c : found) {
                // Bytes outside printable ASCII are shown as '.', so the message stays readable.
                c = c >= ' ' && c <= '~' ? c : '.';
            }
            error = "a frame starts with \"" + found +
                    "\", not FRAME: the data does not fit the "
                    "header's " +
                    std::to_string(f.width) + " x " + std::to_string(f.height) + " frames";
            return FrameRead::kDamaged;
        }
        // The frame's own parameters, if any, up to its line end.
        if (!ReadLine(in, line, kMaxY4mHeaderBytes, ended)) {
            if (ended) {
                return FrameRead::kCut;
            }
            error = "a frame's header runs past " + std::to_string(kMaxY4mHeaderBytes) + " bytes";
            return FrameRead::kDamaged;
        }
        // After FRAME may come only a line end or parameters led by a space.
        if (!line.empty() && line[0] != ' ') {
            error =
                "a frame starts with FRAME" + line.substr(0, 8) + ", not FRAME and its line end";
            return FrameRead::kDamaged;
        }
    }
    // A stream of known length too short for the frame is cut, without the frame's memory.
    const long size = in.Size();
    const long position = size >= 0 ? in.Position() : -1;
    // When the stream's length is known, a remainder shorter than a frame is caught before frame
    // is resized, so a header naming huge frames costs no memory on a short file; size < 0 skips
    // this check.
    if (size >= 0 && position >= 0 && static_cast<unsigned long>(size - position) < bytes) {
        // A raw stream exactly at its end has ended, but a y4m stream has already read FRAME and
        // is cut.
        return size == position && !format.y4m ? FrameRead::kEnded : FrameRead::kCut;
    }
    frame.resize(bytes);
    if (f.colour != FrameColour::kRgb24) {
        const size_t got = ReadAll(in, frame.data(), bytes);
        // In y4m, FRAME has already been read, so even 0 bytes after it means a cut.
        return got == bytes              ? FrameRead::kWhole
               : got == 0 && !format.y4m ? FrameRead::kEnded
                                         : FrameRead::kCut;
    }
    // rgb24: the channels taken apart into planes.
    std::vector<uint8_t> packed(bytes);
    const size_t got = ReadAll(in, packed.data(), bytes);
    if (got != bytes) {
        return got == 0 ? FrameRead::kEnded : FrameRead::kCut;
    }
    const size_t pixels = bytes / 3;
    // Packed RGB becomes three planes: pixel i's bytes 3i, 3i + 1 and 3i + 2 go to frame[i],
    // frame[pixels + i] and frame[2·pixels + i].
    for (size_t i = 0; i < pixels; ++i) {
        frame[i] = packed[3 * i];
        frame[pixels + i] = packed[3 * i + 1];
        frame[2 * pixels + i] = packed[3 * i + 2];
    }
    return FrameRead::kWhole;
}

bool WriteFrame(TStream& out, const FrameStreamFormat& format, const std::vector<uint8_t>& frame) {
    // Each frame gets a bare "FRAME\n" with no parameters of its own.
    if (format.y4m && out.Write("FRAME\n", 6) != 6) {
        return false;
    }
    if (format.frame.colour != FrameColour::kRgb24) {
        return out.Write(frame.data(), frame.size()) == frame.size();
    }
    const size_t pixels = frame.size() / 3;
    std::vector<uint8_t> packed(frame.size());
    // This reverses ReadFrame's split, interleaving the three planes back into packed RGB.
    for (size_t i = 0; i < pixels; ++i) {
        packed[3 * i] = frame[i];
        packed[3 * i + 1] = frame[pixels + i];
        packed[3 * i + 2] = frame[2 * pixels + i];
    }
    return out.Write(packed.data(), packed.size()) == packed.size();
}
