// The RGBE codec. A value v of a pixel whose largest channel is m is held as
// the byte floor(v x 256 / 2^e) with m = f x 2^e, 0.5 <= f < 1, and the shared
// exponent byte e + 128; a byte b of exponent byte E reads back as b x 2^(E - 136).
// We read and write the format ourselves rather than through a general image
// library: the reader must check each size before it allocates and refuse a
// cut file, which general readers fill in with zeros instead.
#include "image/hdr_codec.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The header (magic, variables, blank line, resolution) is text of at most this
// much; more is not a Radiance file a tool wrote.
constexpr size_t kMaxHeaderBytes = 64 << 10;

// Scanlines of this width run-length encode (the format's own bounds).
constexpr int kMinRunLengthWidth = 8;
constexpr int kMaxRunLengthWidth = 0x7FFF;

bool Refuse(LoadFailure& failure, LoadFailure::Kind kind, const std::string& why) {
    failure = {kind, (kind == LoadFailure::kDamaged ? "damaged Radiance HDR data (" : "") + why +
                         (kind == LoadFailure::kDamaged ? ")" : "")};
    return false;
}

// Reads one header line (without its newline) from data at position; false
// when no newline comes within the header's bound.
bool NextLine(const uint8_t* data, size_t size, size_t& position, std::string& line) {
    const size_t end = size < kMaxHeaderBytes ? size : kMaxHeaderBytes;
    const void* newline =
        position < end ? std::memchr(data + position, '\n', end - position) : nullptr;
    if (newline == nullptr) {
        return false;
    }
    const size_t stop = static_cast<size_t>(static_cast<const uint8_t*>(newline) - data);
    line.assign(reinterpret_cast<const char*>(data + position), stop - position);
    position = stop + 1;
    return true;
}

// "-Y H +X W" with H and W decimal numbers of at most 9 digits (the limits are
// checked after).
bool ParseResolution(const std::string& line, long long& width, long long& height) {
    char y_sign = 0, x_sign = 0, rest = 0;
    long long h = 0, w = 0;
    if (std::sscanf(line.c_str(), "%cY %9lld %cX %9lld%c", &y_sign, &h, &x_sign, &w, &rest) != 4) {
        return false;
    }
    if (y_sign != '-' || x_sign != '+') {
        return false;
    }
    width = w;
    height = h;
    return true;
}

float ChannelValue(uint8_t byte, uint8_t exponent) {
    return exponent == 0 ? 0.0f : std::ldexp(static_cast<float>(byte), exponent - 136);
}

// One run-length scanline of width pixels (after its 4-byte marker) into
// rgbe (4 x width bytes, channel-planar); false when the data ends (ended set)
// or a run overruns the scanline.
bool ReadRunLengthLine(const uint8_t* data, size_t size, size_t& position, int width,
                       uint8_t* planes, bool& ended) {
    ended = false;
    for (int channel = 0; channel < 4; ++channel) {
        uint8_t* plane = planes + static_cast<size_t>(channel) * width;
        int x = 0;
        while (x < width) {
            if (position >= size) {
                ended = true;
                return false;
            }
            int count = data[position++];
            if (count > 128) {
                count -= 128;
                if (position >= size) {
                    ended = true;
                    return false;
                }
                if (count > width - x) {
                    return false;
                }
                std::memset(plane + x, data[position++], static_cast<size_t>(count));
            } else {
                if (count == 0 || count > width - x) {
                    return false;
                }
                if (size - position < static_cast<size_t>(count)) {
                    ended = true;
                    return false;
                }
                std::memcpy(plane + x, data + position, static_cast<size_t>(count));
                position += static_cast<size_t>(count);
            }
            x += count;
        }
    }
    return true;
}

}  // namespace

bool IsHdrData(const uint8_t* data, size_t size) {
    return size >= 2 && data[0] == '#' && data[1] == '?';
}

bool DecodeHdr(const uint8_t* data, size_t size, TDeepImage& image, LoadFailure& failure) {
    size_t position = 0;
    std::string line;
    if (!NextLine(data, size, position, line) || line.rfind("#?", 0) != 0) {
        return Refuse(failure, LoadFailure::kDamaged, "no header");
    }
    for (;;) {
        if (!NextLine(data, size, position, line)) {
            return Refuse(failure, LoadFailure::kDamaged, "the header does not end");
        }
        if (line.empty()) {
            break;
        }
        if (line.rfind("FORMAT=", 0) == 0 && line != "FORMAT=32-bit_rle_rgbe") {
            return Refuse(failure, LoadFailure::kUnsupported,
                          "unsupported Radiance HDR format \"" + line.substr(7) + "\"");
        }
    }
    long long width = 0, height = 0;
    if (!NextLine(data, size, position, line)) {
        return Refuse(failure, LoadFailure::kDamaged, "no resolution line");
    }
    if (!ParseResolution(line, width, height)) {
        return Refuse(failure, LoadFailure::kUnsupported,
                      "unsupported Radiance HDR orientation \"" + line + "\" (not -Y H +X W)");
    }
    if (width < 1 || height < 1) {
        return Refuse(failure, LoadFailure::kDamaged, "an image of no pixels");
    }
    if (!WithinImageLimits(width, height, BytesPerPixel(PIXEL_RGBA_FLOAT), failure)) {
        return false;
    }
    // The smallest encoding of a scanline is 4 marker bytes and 4 runs of 128
    // per channel, about 4 + width / 16 bytes: fewer bytes than that cannot hold it.
    const long long least_bytes = height * (4 + width / 16);
    if (least_bytes > static_cast<long long>(size - position)) {
        return Refuse(failure, LoadFailure::kDamaged,
                      "the file is too short for a " + std::to_string(width) + " x " +
                          std::to_string(height) + " image");
    }
    image.pixels = TPixmap::Create(static_cast<int>(width), static_cast<int>(height),
                                   PIXEL_RGBA_FLOAT, kRowAlignment);
    image.bits = 32;
    image.alpha = false;
    image.linear = true;
    const int w = static_cast<int>(width);
    std::vector<uint8_t> planes(static_cast<size_t>(w) * 4);
    for (int y = 0; y < height; ++y) {
        float* out = FloatPixel(*image.pixels, 0, y);
        const bool run_length = w >= kMinRunLengthWidth && w <= kMaxRunLengthWidth &&
                                size - position >= 4 && data[position] == 2 &&
                                data[position + 1] == 2 && (data[position + 2] & 0x80) == 0;
        if (run_length) {
            if (((data[position + 2] << 8) | data[position + 3]) != w) {
                image.pixels.reset();
                return Refuse(failure, LoadFailure::kDamaged,
                              "scanline " + std::to_string(y) + " is not " + std::to_string(w) +
                                  " pixels wide");
            }
            position += 4;
            bool ended = false;
            if (!ReadRunLengthLine(data, size, position, w, planes.data(), ended)) {
                image.pixels.reset();
                return Refuse(
                    failure, LoadFailure::kDamaged,
                    ended ? "the file ends early" : "a run overruns scanline " + std::to_string(y));
            }
            for (int x = 0; x < w; ++x) {
                const uint8_t e = planes[3 * static_cast<size_t>(w) + x];
                out[4 * x] = ChannelValue(planes[x], e);
                out[4 * x + 1] = ChannelValue(planes[static_cast<size_t>(w) + x], e);
                out[4 * x + 2] = ChannelValue(planes[2 * static_cast<size_t>(w) + x], e);
                out[4 * x + 3] = 1.0f;
            }
        } else {
            if ((size - position) / 4 < static_cast<size_t>(w)) {
                image.pixels.reset();
                return Refuse(failure, LoadFailure::kDamaged, "the file ends early");
            }
            for (int x = 0; x < w; ++x, position += 4) {
                const uint8_t* p = data + position;
                out[4 * x] = ChannelValue(p[0], p[3]);
                out[4 * x + 1] = ChannelValue(p[1], p[3]);
                out[4 * x + 2] = ChannelValue(p[2], p[3]);
                out[4 * x + 3] = 1.0f;
            }
        }
    }
    return true;
}

namespace {

void ToRgbe(const float* pixel, uint8_t* rgbe) {
    float channel[3];
    for (int c = 0; c < 3; ++c) {
        channel[c] = std::isfinite(pixel[c]) && pixel[c] > 0 ? pixel[c] : 0.0f;
    }
    const float largest = std::fmax(channel[0], std::fmax(channel[1], channel[2]));
    if (largest < 1e-32f) {
        std::memset(rgbe, 0, 4);
        return;
    }
    int exponent = 0;
    std::frexp(largest, &exponent);
    if (exponent > 127) {  // beyond what RGBE holds: the largest value it has
        rgbe[0] = rgbe[1] = rgbe[2] = 255;
        rgbe[3] = 255;
        return;
    }
    const float scale = std::ldexp(1.0f, 8 - exponent);
    for (int c = 0; c < 3; ++c) {
        const float scaled = channel[c] * scale;
        rgbe[c] = static_cast<uint8_t>(scaled >= 255.0f ? 255.0f : scaled);
    }
    rgbe[3] = static_cast<uint8_t>(exponent + 128);
}

// One channel plane as runs: a run of 4 or more equal bytes as (128 + n, byte),
// anything else as literal stretches of up to 128 bytes.
void EncodePlane(const uint8_t* plane, int width, std::vector<uint8_t>& out) {
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < 127 && plane[x + run] == plane[x]) {
            ++run;
        }
        if (run >= 4) {
            out.push_back(static_cast<uint8_t>(128 + run));
            out.push_back(plane[x]);
            x += run;
            continue;
        }
        int literal = 0;
        while (x + literal < width && literal < 128) {
            const int at = x + literal;
            if (at + 3 < width && plane[at] == plane[at + 1] && plane[at] == plane[at + 2] &&
                plane[at] == plane[at + 3]) {
                break;
            }
            ++literal;
        }
        out.push_back(static_cast<uint8_t>(literal));
        out.insert(out.end(), plane + x, plane + x + literal);
        x += literal;
    }
}

}  // namespace

bool EncodeHdr(const TPixmap& pixels, TStream& stream, SaveFailure& failure) {
    failure = {};
    if (pixels.width < 1 || pixels.height < 1) {
        failure = {SaveFailure::kRefused, 0};
        return false;
    }
    const int w = pixels.width;
    const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " +
                               std::to_string(pixels.height) + " +X " + std::to_string(w) + "\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    std::vector<uint8_t> rgbe(static_cast<size_t>(w) * 4);
    std::vector<uint8_t> plane(static_cast<size_t>(w));
    const bool run_length = w >= kMinRunLengthWidth && w <= kMaxRunLengthWidth;
    for (int y = 0; y < pixels.height; ++y) {
        const float* row = FloatPixel(pixels, 0, y);
        for (int x = 0; x < w; ++x) {
            ToRgbe(row + 4 * x, &rgbe[4 * static_cast<size_t>(x)]);
        }
        if (run_length) {
            out.insert(out.end(), {2, 2, static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)});
            for (int c = 0; c < 4; ++c) {
                for (int x = 0; x < w; ++x) {
                    plane[x] = rgbe[4 * static_cast<size_t>(x) + c];
                }
                EncodePlane(plane.data(), w, out);
            }
        } else {
            out.insert(out.end(), rgbe.begin(), rgbe.end());
        }
        if (out.size() >= (1 << 20) || y + 1 == pixels.height) {
            if (stream.Write(out.data(), out.size()) != out.size()) {
                failure = {SaveFailure::kWriteFailed, errno};
                return false;
            }
            out.clear();
        }
    }
    return true;
}

bool EncodeHdrImage(const TPixmap& pixels, const TEncodeRequest&, TStream& stream,
                    SaveFailure& failure) {
    return EncodeHdr(pixels, stream, failure);
}
