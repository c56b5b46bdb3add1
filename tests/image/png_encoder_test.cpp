// The one PNG encoder (EncodePng): a table of sources (each 8-bit format,
// floats) and encodings (8 or 16 bits, the pixmap's channels, RGB, RGBA), in
// one stream and in strips on one thread or several, each file read back with
// libpng's own reader, untransformed, sample by sample; the files from floats
// byte for byte those of libpng's adaptive write of the same samples (the
// deep encoder's former recipe: 16-bit rows in the machine's order and
// png_set_swap); stored files the same on any threads; refusals; and the row
// feed, which strips too ask before they read.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "image/deep_png.h"
#include "image/png_writer.h"
#include "image/stream.h"
#include "tests/support/collecting_stream.h"

namespace {

// A PNG as libpng reads it with no transforms: samples as the file holds them
// (16-bit ones big-endian).
struct RawPng {
    // read is set only once the whole image has been read, so any libpng error leaves it false.
    bool read = false;
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = -1;
    std::vector<std::vector<uint8_t>> rows;

    // A sample is at index x times channels plus channel. At 16 bits it is two bytes, high byte
    // first, so 0x12 0x34 gives 0x1234.
    unsigned Sample(int x, int y, int channel, int channels) const {
        const size_t i = static_cast<size_t>(x) * channels + channel;
        const std::vector<uint8_t>& row = rows[y];
        return bit_depth == 16 ? (row[2 * i] << 8) | row[2 * i + 1] : row[i];
    }
};

struct MemoryRead {
    const std::string* bytes;
    size_t at;
};

// png_error does not return, so a request past the end makes the read fail instead of reading
// beyond the string.
void ReadFromMemory(png_structp png, png_bytep data, size_t length) {
    auto* read = static_cast<MemoryRead*>(png_get_io_ptr(png));
    if (read->at + length > read->bytes->size()) png_error(png, "short");
    std::memcpy(data, read->bytes->data() + read->at, length);
    read->at += length;
}

// No error callback is given, so libpng's default one jumps back to this setjmp, and an
// undecodable file returns with read false. No transforms are set, so the rows hold the samples
// exactly as stored.
RawPng ReadWithLibpng(const std::string& bytes) {
    RawPng raw;
    MemoryRead source{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> pointers;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &source, ReadFromMemory);
        png_read_info(png, info);
        raw.width = png_get_image_width(png, info);
        raw.height = png_get_image_height(png, info);
        raw.bit_depth = png_get_bit_depth(png, info);
        raw.colour_type = png_get_color_type(png, info);
        raw.rows.assign(raw.height, std::vector<uint8_t>(png_get_rowbytes(png, info)));
        for (auto& row : raw.rows) pointers.push_back(row.data());
        png_read_image(png, pointers.data());
        png_read_end(png, nullptr);
        raw.read = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return raw;
}

// The write callback appends each piece of output to the string passed as the I/O pointer.
void AppendBytes(png_structp png, png_bytep data, size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// libpng's own adaptive write of rows of samples in the machine's byte order,
// swapped to PNG's at 16 bits: what EncodeDeepPng wrote before the encoders
// were one.
std::string LibpngAdaptiveWrite(int width, int height, int bits, int colour_type,
                                std::vector<std::vector<uint8_t>>& rows, int level) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &bytes, AppendBytes, nullptr);
        png_set_compression_level(png, level);
        png_set_IHDR(png, info, width, height, bits, colour_type, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // png_set_swap swaps the two bytes of each 16-bit sample, because the rows hold them in
        // the machine's order. On a little-endian machine that gives PNG's big-endian order.
        if (bits == 16) png_set_swap(png);
        for (auto& row : rows) png_write_row(png, row.data());
        png_write_end(png, nullptr);
    } else {
        bytes = "libpng failed";
    }
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// Floats round the encoder's way: held to [0, 1], times 2^bits - 1, plus a half, truncated.
unsigned Rounded(float f, int bits) {
    const float top = bits == 16 ? 65535.0f : 255.0f;
    const float held = f > 1.0f ? 1.0f : (f >= 0.0f ? f : 0.0f);
    return static_cast<unsigned>(held * top + 0.5f);
}

// Values that reach every corner: in range, beyond it, and not numbers.
float SomeFloat(std::mt19937& random) {
    // Five of the sixteen residues pick a fixed value; the other eleven give a value in [0, 1] in
    // steps of 1/100000.
    switch (random() % 16) {
        case 0:
            return -0.25f;
        case 1:
            return 1.75f;
        case 2:
            return std::numeric_limits<float>::quiet_NaN();
        case 3:
            return std::numeric_limits<float>::infinity();
        case 4:
            return 0.5f / 255.0f;  // on a rounding edge at 8 bits
        default:
            return static_cast<float>(random() % 100001) / 100000.0f;
    }
}

// Floats are set channel by channel. The 8-bit formats get a random ARGB value through WritePixel,
// so the source holds only what that format's packing kept; grey, for example, keeps the mean.
PixmapRef MakeSource(int format, int width, int height, unsigned seed) {
    PixmapRef pixmap = TPixmap::Create(width, height, format, kRowAlignment);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (format == PIXEL_RGBA_FLOAT) {
                float* pixel = reinterpret_cast<float*>(PixelPtr(*pixmap, x, y));
                for (int c = 0; c < 4; ++c) pixel[c] = SomeFloat(random);
            } else {
                WritePixel(*pixmap, x, y, static_cast<uint32_t>(random()));
            }
        }
    }
    return pixmap;
}

// What sample channel (red, green, blue, alpha; grey is red) of pixel x, y
// must be at bits.
unsigned Expected(const TPixmap& source, int x, int y, int channel, int bits) {
    // A float is rounded at the target depth. For other formats the ARGB from ReadPixel is split
    // into red, green, blue and alpha, and since a grey pixel reads with equal colour bytes, red
    // serves for grey. At 16 bits a byte is multiplied by 257, so 0xAB becomes 0xABAB and 255
    // becomes 65535.
    if (source.format == PIXEL_RGBA_FLOAT) {
        return Rounded(reinterpret_cast<const float*>(PixelPtr(source, x, y))[channel], bits);
    }
    const uint32_t argb = ReadPixel(source, x, y);
    const unsigned samples[4] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24};
    return samples[channel] * (bits == 16 ? 257 : 1);
}

struct EncoderCase {
    int format;
    int bits;
    PngChannels channels;
    int colour_type;  // the file's
};

// kAsPixmap keeps the source's channels: grey stays grey, three-byte formats become RGB, and
// four-byte formats and ALPHA8 become RGB with alpha. kRgb and kRgba force three or four channels
// whatever the source.
const EncoderCase kCases[] = {
    {PIXEL_GREY8, 8, PngChannels::kAsPixmap, PNG_COLOR_TYPE_GRAY},
    {PIXEL_RGB888, 8, PngChannels::kAsPixmap, PNG_COLOR_TYPE_RGB},
    {PIXEL_BGR888, 8, PngChannels::kAsPixmap, PNG_COLOR_TYPE_RGB},
    {PIXEL_RGBA8888, 8, PngChannels::kAsPixmap, PNG_COLOR_TYPE_RGB_ALPHA},
    {PIXEL_BGRA8888, 8, PngChannels::kAsPixmap, PNG_COLOR_TYPE_RGB_ALPHA},
    {PIXEL_ALPHA8, 8, PngChannels::kAsPixmap, PNG_COLOR_TYPE_RGB_ALPHA},
    {PIXEL_RGBA8888, 8, PngChannels::kRgb, PNG_COLOR_TYPE_RGB},
    {PIXEL_RGB888, 8, PngChannels::kRgba, PNG_COLOR_TYPE_RGB_ALPHA},
    {PIXEL_GREY8, 8, PngChannels::kRgb, PNG_COLOR_TYPE_RGB},
    {PIXEL_GREY8, 16, PngChannels::kAsPixmap, PNG_COLOR_TYPE_GRAY},
    {PIXEL_RGB888, 16, PngChannels::kAsPixmap, PNG_COLOR_TYPE_RGB},
    {PIXEL_BGRA8888, 16, PngChannels::kAsPixmap, PNG_COLOR_TYPE_RGB_ALPHA},
    {PIXEL_RGBA8888, 16, PngChannels::kRgb, PNG_COLOR_TYPE_RGB},
    {PIXEL_RGBA_FLOAT, 8, PngChannels::kAsPixmap, PNG_COLOR_TYPE_RGB_ALPHA},
    {PIXEL_RGBA_FLOAT, 8, PngChannels::kRgb, PNG_COLOR_TYPE_RGB},
    {PIXEL_RGBA_FLOAT, 8, PngChannels::kRgba, PNG_COLOR_TYPE_RGB_ALPHA},
    {PIXEL_RGBA_FLOAT, 16, PngChannels::kRgb, PNG_COLOR_TYPE_RGB},
    {PIXEL_RGBA_FLOAT, 16, PngChannels::kRgba, PNG_COLOR_TYPE_RGB_ALPHA},
};

// Gives the samples per pixel for the three colour types the cases use.
int ChannelsOf(int colour_type) {
    return colour_type == PNG_COLOR_TYPE_GRAY ? 1 : colour_type == PNG_COLOR_TYPE_RGB ? 3 : 4;
}

// Every source and encoding, on one thread in one stream and in strips on one
// thread and on three; a size of several strips (its rows primed by those
// before, its stream's check over all of them) in each.
TEST(PngEncoder, EverySourceAndEncodingRoundTripsThroughLibpng) {
    unsigned seed = 7;
    for (const EncoderCase& c : kCases) {
        for (const auto& [width, height] : {std::pair{1, 1}, {1, 7}, {7, 1}, {23, 9}, {517, 203}}) {
            // Each size gets a fresh seed, so every source differs.
            const PixmapRef source = MakeSource(c.format, width, height, ++seed);
            std::string strips_on_one_thread;
            // 0 encodes in one stream, while 1 and 3 encode in strips. 1 runs before 3 so that its
            // bytes are kept for the comparison.
            for (int threads : {0, 1, 3}) {
                SCOPED_TRACE("format " + std::to_string(c.format) + ", " + std::to_string(c.bits) +
                             " bits, channels " + std::to_string(static_cast<int>(c.channels)) +
                             ", " + std::to_string(width) + " x " + std::to_string(height) + ", " +
                             std::to_string(threads) + " threads");
                CollectingStream stream;
                SaveFailure failure;
                ASSERT_TRUE(
                    EncodePng(*source, {c.bits, c.channels, 6, nullptr, threads}, stream, failure));
                EXPECT_EQ(failure.kind, SaveFailure::kNone);
                if (threads == 1) {
                    strips_on_one_thread = stream.bytes;
                } else if (threads > 1) {
                    EXPECT_TRUE(stream.bytes == strips_on_one_thread) << "bytes hang on threads";
                }
                const RawPng raw = ReadWithLibpng(stream.bytes);
                ASSERT_TRUE(raw.read);
                EXPECT_EQ(raw.width, static_cast<png_uint_32>(width));
                EXPECT_EQ(raw.height, static_cast<png_uint_32>(height));
                EXPECT_EQ(raw.bit_depth, c.bits);
                // ASSERT is used because both the channel count and Sample depend on the colour
                // type.
                ASSERT_EQ(raw.colour_type, c.colour_type);
                const int channels = ChannelsOf(c.colour_type);
                int wrong = 0;
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        for (int channel = 0; channel < channels; ++channel) {
                            wrong += raw.Sample(x, y, channel, channels) !=
                                     Expected(*source, x, y, channel, c.bits);
                        }
                    }
                }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

// Level 0 stores the rows in libpng's one stream whatever the threads: the
// stored files (the window program's, --exact's) keep their bytes.
TEST(PngEncoder, StoredFilesAreTheOneStreamsOnAnyThreads) {
    const PixmapRef source = MakeSource(PIXEL_RGB888, 517, 301, 3);
    std::string one_stream;
    // threads 0 comes first and sets the bytes the other counts must match.
    for (int threads : {0, 1, 4}) {
        CollectingStream stream;
        SaveFailure failure;
        ASSERT_TRUE(
            EncodePng(*source, {8, PngChannels::kAsPixmap, 0, nullptr, threads}, stream, failure));
        if (threads == 0) {
            one_stream = stream.bytes;
        }
        EXPECT_TRUE(stream.bytes == one_stream) << threads << " threads";
    }
}

// Float pixels that favour different filters: noise, flat, smooth ramps.
PixmapRef MakeFloats(int width, int height, int content, unsigned seed) {
    PixmapRef pixmap = TPixmap::Create(width, height, PIXEL_RGBA_FLOAT, kRowAlignment);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float* pixel = reinterpret_cast<float*>(PixelPtr(*pixmap, x, y));
            for (int c = 0; c < 4; ++c) {
                switch (content) {
                    case 0:
                        pixel[c] = SomeFloat(random);
                        break;
                    case 1:
                        pixel[c] = 0.25f * static_cast<float>(c);
                        break;
                    default:
                        pixel[c] = static_cast<float>((x * (c + 1) + y * 3) % 97) / 96.0f;
                        break;
                }
            }
        }
    }
    return pixmap;
}

TEST(PngEncoder, FilesFromFloatsAreLibpngsAdaptiveFilesByteForByte) {
    unsigned seed = 40;
    for (int bits : {8, 16}) {
        for (bool alpha : {false, true}) {
            for (const auto& [width, height] :
                 {std::pair{1, 1}, {1, 9}, {9, 1}, {2, 2}, {11, 13}, {257, 17}}) {
                for (int content : {0, 1, 2}) {
                    for (int level : {0, 6}) {
                        const PixmapRef pixels = MakeFloats(width, height, content, ++seed);
                        const int channels = alpha ? 4 : 3;
                        // Each row takes width times channels times bits / 8 bytes; 257 RGBA
                        // pixels at 16 bits, for example, take 2056.
                        std::vector<std::vector<uint8_t>> rows(
                            height, std::vector<uint8_t>(width * channels * bits / 8));
                        for (int y = 0; y < height; ++y) {
                            for (int x = 0; x < width; ++x) {
                                for (int c = 0; c < channels; ++c) {
                                    const float f =
                                        reinterpret_cast<const float*>(PixelPtr(*pixels, x, y))[c];
                                    const auto value = static_cast<uint16_t>(Rounded(f, bits));
                                    const size_t i = static_cast<size_t>(x) * channels + c;
                                    if (bits == 16) {
                                        std::memcpy(&rows[y][2 * i], &value, 2);  // native order
                                    } else {
                                        rows[y][i] = static_cast<uint8_t>(value);
                                    }
                                }
                            }
                        }
                        const std::string expected = LibpngAdaptiveWrite(
                            width, height, bits,
                            alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, rows, level);
                        CollectingStream stream;
                        SaveFailure failure;
                        // EncodeDeepPng takes the depth, whether to keep alpha, and the level. Its
                        // output must equal libpng's write byte for byte at both levels.
                        ASSERT_TRUE(EncodeDeepPng(*pixels, bits, alpha, level, stream, failure));
                        EXPECT_TRUE(stream.bytes == expected)
                            << bits << " bits, alpha " << alpha << ", " << width << " x " << height
                            << ", content " << content << ", level " << level;
                    }
                }
            }
        }
    }
}

TEST(PngEncoder, RefusesWhatPngCannotHold) {
    const PixmapRef pixels = MakeFloats(4, 4, 2, 1);
    // Only 8 and 16 bits are accepted. Any other depth is refused before a byte reaches the
    // stream, and the options leave threads at its default.
    for (int bits : {0, 1, 4, 12, 32}) {
        CollectingStream stream;
        SaveFailure failure;
        EXPECT_FALSE(EncodePng(*pixels, {bits, PngChannels::kRgb, 6, nullptr}, stream, failure))
            << bits;
        EXPECT_EQ(failure.kind, SaveFailure::kRefused);
        EXPECT_TRUE(stream.bytes.empty());
    }
    for (int threads : {0, 2}) {
        // Empty images are refused on both the one-stream path and the strip path.
        for (const auto& [width, height] : {std::pair{0, 3}, {3, 0}}) {
            const PixmapRef empty = TPixmap::Create(width, height, PIXEL_RGBA_FLOAT, kRowAlignment);
            CollectingStream stream;
            SaveFailure failure;
            EXPECT_FALSE(
                EncodePng(*empty, {16, PngChannels::kRgba, 6, nullptr, threads}, stream, failure));
            EXPECT_EQ(failure.kind, SaveFailure::kRefused) << threads << " threads";
        }
    }
}

// A stream that takes only so many bytes.
class ShortStream : public CollectingStream {
  public:
    // A write that would take the total past 100 bytes is refused in full: nothing is taken and
    // errno is set to ENOSPC, which the test expects to find in system_error.
    size_t Write(const void* buffer, size_t size) override {
        if (bytes.size() + size > 100) {
            errno = ENOSPC;
            return 0;
        }
        return CollectingStream::Write(buffer, size);
    }
};

TEST(PngEncoder, AStreamThatStopsTakingBytesIsAWriteFailure) {
    // 300 x 300 noise at 16-bit RGBA is 720,000 bytes of samples, so every path passes the
    // 100-byte limit long before the end.
    const PixmapRef pixels = MakeFloats(300, 300, 0, 3);
    // The paths are level 0 in one stream, and level 6 in strips on one thread and on three.
    for (const auto& [level, threads] : {std::pair{0, 0}, {6, 1}, {6, 3}}) {
        ShortStream stream;
        SaveFailure failure;
        EXPECT_FALSE(
            EncodePng(*pixels, {16, PngChannels::kRgba, level, nullptr, threads}, stream, failure));
        EXPECT_EQ(failure.kind, SaveFailure::kWriteFailed) << threads << " threads";
        EXPECT_EQ(failure.system_error, ENOSPC);
    }
}

// The feed is asked for each row before it is read, made rows included.
class CountingFeed : public PngRowFeed {
  public:
    // Records the argument of every AwaitRows call, in order.
    void AwaitRows(int rows) override { asked.push_back(rows); }
    std::vector<int> asked;
};

TEST(PngEncoder, EveryRowIsAwaitedBeforeItIsRead) {
    for (int format : {PIXEL_RGB888, PIXEL_ALPHA8, PIXEL_RGBA_FLOAT}) {
        const PixmapRef pixels = MakeSource(format, 5, 6, 9);
        CountingFeed feed;
        CollectingStream stream;
        SaveFailure failure;
        ASSERT_TRUE(EncodePng(
            *pixels, {format == PIXEL_RGBA_FLOAT ? 16 : 8, PngChannels::kAsPixmap, 6, &feed},
            stream, failure));
        // For 6 rows the feed must be asked for 1 through 6, each once and in order, for every
        // format, floats included.
        EXPECT_EQ(feed.asked, (std::vector<int>{1, 2, 3, 4, 5, 6})) << "format " << format;
    }
}

// Rows made only once the encoder asks for them, copied from a finished
// image: an encoder that read a row before asking would write it unmade.
// Asking past stop_after throws, as a cancelled job's feed does.
class MakingFeed : public PngRowFeed {
  public:
    // making starts without the image, and each request copies rows from finished up to the count
    // asked, width times 3 bytes a row (RGB888). made_ keeps it to one copy per row. The request
    // is recorded before the stop check, so even the request that throws appears in asked.
    MakingFeed(const TPixmap& finished, TPixmap& making, int stop_after)
        : finished_(finished), making_(making), stop_after_(stop_after) {}
    void AwaitRows(int rows) override {
        asked.push_back(rows);
        if (rows > stop_after_) throw std::runtime_error("stopped");
        for (; made_ < rows; ++made_) {
            std::memcpy(PixelPtr(making_, 0, made_), PixelPtr(finished_, 0, made_),
                        static_cast<size_t>(finished_.width) * 3);
        }
    }
    std::vector<int> asked;

  private:
    const TPixmap& finished_;
    TPixmap& making_;
    const int stop_after_;
    int made_ = 0;
};

TEST(PngEncoder, StripsReadOnlyTheRowsAwaitedAndStopWhenTheFeedThrows) {
    // 1201 rows at width 517 span several strips.
    const int width = 517, height = 1201;  // several strips
    const PixmapRef finished = MakeSource(PIXEL_RGB888, width, height, 11);
    CollectingStream expected;
    SaveFailure failure;
    // These are the bytes wanted: the finished image in strips on one thread at level 1.
    ASSERT_TRUE(
        EncodePng(*finished, {8, PngChannels::kAsPixmap, 1, nullptr, 1}, expected, failure));
    for (int threads : {1, 4}) {
        const PixmapRef making = TPixmap::Create(width, height, PIXEL_RGB888, kRowAlignment);
        MakingFeed feed(*finished, *making, height);
        CollectingStream stream;
        ASSERT_TRUE(
            EncodePng(*making, {8, PngChannels::kAsPixmap, 1, &feed, threads}, stream, failure));
        // Equal bytes show that no row was read before the feed had made it.
        EXPECT_TRUE(stream.bytes == expected.bytes) << threads << " threads";
        // There must be more than two requests, never decreasing, ending at the full height.
        ASSERT_GT(feed.asked.size(), 2u);
        EXPECT_TRUE(std::is_sorted(feed.asked.begin(), feed.asked.end()));
        EXPECT_EQ(feed.asked.back(), height);

        const PixmapRef stopped = TPixmap::Create(width, height, PIXEL_RGB888, kRowAlignment);
        // A request past row 600 (1201 / 2) throws, and the exception must come out of EncodePng
        // on one thread and on four.
        MakingFeed stopping(*finished, *stopped, height / 2);
        CollectingStream partial;
        EXPECT_THROW(EncodePng(*stopped, {8, PngChannels::kAsPixmap, 1, &stopping, threads},
                               partial, failure),
                     std::runtime_error);
    }
}

}  // namespace
