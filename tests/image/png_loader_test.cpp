// The PNG decoder over every colour type and bit depth (with and without tRNS,
// plain and interlaced), checked pixel by pixel against the samples encoded,
// and its refusal of damaged, truncated and oversized files; the deep decode
// (full depth, RGBA floats) over the same files, refusing with the same words.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "image/deep_png.h"
#include "image/loader.h"
#include "tests/support/image_fixtures.h"

namespace {

// For RGB888, 13 pixels take 39 bytes, which round up to a pitch of 40; the pitch check in the
// first test computes this the same way.
constexpr int kWidth = 13;  // odd, so rows carry padding up to the 4-byte pitch
constexpr int kHeight = 7;  // not a multiple of 8, so every interlace pass is partial

// A deterministic sample in [0, 2^depth) for pixel (x, y), channel c.
int Sample(int x, int y, int c, int depth) {
    // Each coordinate is multiplied by its own constant and the three products are XORed, so
    // changing x, y or c alone changes the hash; the unsigned arithmetic wraps, so large products
    // cannot overflow.
    const uint32_t h = (x * 73856093u) ^ (y * 19349663u) ^ (c * 83492791u) ^ 0x9E3779B9u;
    // Folding in the bits from 13 up before masking lets high bits of the products reach the kept
    // bits; the mask keeps the low depth bits, so depth 2 gives 0..3 and depth 16 gives 0..65535.
    return static_cast<int>((h ^ (h >> 13)) & ((1u << depth) - 1));
}

// The sample scaled to 8 bits the way the decoder must: replicated low depths,
// the high byte of 16-bit samples.
int ToEightBits(int v, int depth) {
    // For depths 1, 2 and 4, 255 divides exactly by 1, 3 and 15, so the scaling equals bit
    // replication: 2-bit 2 gives 2 * 255 / 3 = 170, and 4-bit 5 gives 85; 16-bit 0x1234 keeps
    // 0x12.
    return depth == 16 ? v >> 8 : depth == 8 ? v : v * 255 / ((1 << depth) - 1);
}

// A palette pixel counts as one sample, its index; any colour type not listed, including RGB with
// alpha, counts as four.
int ChannelsOf(int colour_type) {
    switch (colour_type) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
    }
}

// expected_format is the pixmap format the 8-bit loader must choose; with_trns adds a tRNS chunk,
// which is a key colour for grey and RGB and per-entry alphas for palettes.
struct PngCase {
    const char* name;
    int colour_type;
    int bit_depth;
    bool with_trns;
    int expected_format;
};

constexpr int kPaletteSize = 11;  // fewer entries than indices at depth 4 and 8
// Only palette entries 0 to 4 get a tRNS alpha; indices 5 to 10 stay opaque in both expectation
// functions.
constexpr int kPaletteAlphaEntries = 5;

// The samples of the test image: for palette images the index (kept inside
// the palette), otherwise one value per channel.
std::vector<int> PixelSamples(const PngCase& c, int x, int y) {
    std::vector<int> samples;
    for (int ch = 0; ch < ChannelsOf(c.colour_type); ++ch) {
        int v = Sample(x, y, ch, c.bit_depth);
        if (c.colour_type == PNG_COLOR_TYPE_PALETTE) {
            // Reducing modulo min(11, 2^depth) keeps every index inside the palette: 1-bit indices
            // stay 0..1, while 4-bit and 8-bit indices fall in 0..10.
            v %= std::min(kPaletteSize, 1 << c.bit_depth);
        }
        samples.push_back(v);
    }
    // Make some pixels hit the tRNS colour exactly, and one miss it in blue only.
    if (c.with_trns && c.colour_type != PNG_COLOR_TYPE_PALETTE && (x + y) % 5 == 0) {
        // The samples of pixel (0, 0) from the same case without tRNS are the key colour, and
        // passing false stops the recursion; pixel (0, 0) itself meets (x + y) % 5 == 0, so it
        // stays keyed.
        samples = PixelSamples({c.name, c.colour_type, c.bit_depth, false, 0}, 0, 0);
        // Pixel (5, 0) is one of the keyed pixels; in RGB its blue sample loses or gains its
        // lowest bit, so it must stay opaque because a key needs every channel to match.
        if (x == 5 && y == 0 && samples.size() == 3) {
            samples[2] ^= 1;
        }
    }
    return samples;
}

// png_byte wraps, and blue is reduced modulo 256 explicitly: entry 10 is (237, 65, 154), since 410
// % 256 = 154.
png_color PaletteEntry(int i) {
    return {static_cast<png_byte>(i * 23 + 7), static_cast<png_byte>(255 - i * 19),
            static_cast<png_byte>(i * 41 % 256)};
}

PngImage MakeImage(const PngCase& c, bool interlaced) {
    PngImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.colour_type = c.colour_type;
    image.bit_depth = c.bit_depth;
    image.interlaced = interlaced;
    const int channels = ChannelsOf(c.colour_type);
    for (int y = 0; y < kHeight; ++y) {
        // Rows are packed to whole bytes: 1-bit grey needs 13 bits, so 2 bytes; 16-bit RGB needs
        // 13 * 3 * 2 = 78 bytes.
        Bytes row((kWidth * channels * c.bit_depth + 7) / 8, 0);
        int bit = 0;
        for (int x = 0; x < kWidth; ++x) {
            for (int v : PixelSamples(c, x, y)) {
                // 16-bit samples are big-endian, high byte first, as PNG requires.
                if (c.bit_depth == 16) {
                    row[bit / 8] = v >> 8;
                    row[bit / 8 + 1] = v & 0xFF;
                } else {
                    // Sub-byte samples fill each byte from its high bits down: a 2-bit sample at
                    // bit 2 shifts left by 4; at depth 8 the shift is 0 and the OR writes the
                    // whole zeroed byte.
                    row[bit / 8] |= v << (8 - c.bit_depth - bit % 8);
                }
                bit += c.bit_depth;
            }
        }
        image.rows.push_back(row);
    }
    if (c.colour_type == PNG_COLOR_TYPE_PALETTE) {
        // The palette holds only as many entries as indices can reach, at most 11: two at 1 bit,
        // and 11 at 4 and 8 bits.
        for (int i = 0; i < std::min(kPaletteSize, 1 << c.bit_depth); ++i) {
            image.palette.push_back(PaletteEntry(i));
        }
        if (c.with_trns) {
            for (int i = 0; i < kPaletteAlphaEntries; ++i) {
                // Alphas run 0, 60, 120, 180, 240, so entry 0 is fully transparent.
                image.palette_alpha.push_back(static_cast<uint8_t>(i * 60));
            }
        }
    } else if (c.with_trns) {
        // The key is the same pixel (0, 0) sample set that PixelSamples substitutes into the keyed
        // pixels, so those pixels match it exactly.
        const std::vector<int> key =
            PixelSamples({c.name, c.colour_type, c.bit_depth, false, 0}, 0, 0);
        png_color_16 colour{};
        // A single sample means grey, so only the gray field is set; the RGB fields stay zero.
        if (key.size() == 1) {
            colour.gray = static_cast<png_uint_16>(key[0]);
        } else {
            colour.red = static_cast<png_uint_16>(key[0]);
            colour.green = static_cast<png_uint_16>(key[1]);
            colour.blue = static_cast<png_uint_16>(key[2]);
        }
        image.transparent = colour;
    }
    return image;
}

// The ARGB value the decoded pixmap must give for a pixel, worked out from the
// samples alone.
uint32_t ExpectedPixel(const PngCase& c, int x, int y) {
    const std::vector<int> s = PixelSamples(c, x, y);
    const int d = c.bit_depth;
    auto argb = [](int a, int r, int g, int b) {
        return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    };
    // Without tRNS the key stays empty, and the checks below test with_trns first, so it is never
    // compared.
    const std::vector<int> key =
        c.with_trns ? PixelSamples({c.name, c.colour_type, c.bit_depth, false, 0}, 0, 0)
                    : std::vector<int>();
    switch (c.colour_type) {
        case PNG_COLOR_TYPE_GRAY: {
            const int g = ToEightBits(s[0], d);
            // Grey with tRNS is expected as transparent black-to-white: alpha 0 only where the
            // sample equals the key, otherwise 255.
            return argb(c.with_trns && s == key ? 0 : 255, g, g, g);
        }
        case PNG_COLOR_TYPE_GRAY_ALPHA: {
            const int g = ToEightBits(s[0], d);
            return argb(ToEightBits(s[1], d), g, g, g);
        }
        case PNG_COLOR_TYPE_RGB:
            return argb(c.with_trns && s == key ? 0 : 255, ToEightBits(s[0], d),
                        ToEightBits(s[1], d), ToEightBits(s[2], d));
        case PNG_COLOR_TYPE_PALETTE: {
            const png_color e = PaletteEntry(s[0]);
            // This matches the alphas given in MakeImage: index i below 5 gets i * 60, and every
            // other index is opaque.
            const int alpha = c.with_trns && s[0] < kPaletteAlphaEntries ? s[0] * 60 : 255;
            return argb(alpha, e.red, e.green, e.blue);
        }
        // The remaining case is RGBA, whose fourth sample becomes the alpha in the top byte.
        default:
            return argb(ToEightBits(s[3], d), ToEightBits(s[0], d), ToEightBits(s[1], d),
                        ToEightBits(s[2], d));
    }
}

// A sample as the deep decode holds it: v / (2^n - 1) for 16 bits, otherwise
// the 8-bit value libpng's expansion gives over 255.
float DeepSample(int v, int depth) {
    // Only 16-bit samples keep their full precision; lower depths go through ToEightBits first, so
    // 2-bit 2 becomes 170 / 255.
    return depth == 16 ? static_cast<float>(v) / 65535.0f
                       : static_cast<float>(ToEightBits(v, depth)) / 255.0f;
}

// The RGBA floats the deep decode must give for a pixel, from the samples alone.
std::array<float, 4> ExpectedDeepPixel(const PngCase& c, int x, int y) {
    const std::vector<int> s = PixelSamples(c, x, y);
    const int d = c.bit_depth;
    // Palette images are excluded because their transparency is per entry and is handled in the
    // palette case below.
    const bool keyed = c.with_trns && c.colour_type != PNG_COLOR_TYPE_PALETTE &&
                       s == PixelSamples({c.name, c.colour_type, c.bit_depth, false, 0}, 0, 0);
    const float opaque = keyed ? 0.0f : 1.0f;
    switch (c.colour_type) {
        case PNG_COLOR_TYPE_GRAY: {
            const float g = DeepSample(s[0], d);
            return {g, g, g, opaque};
        }
        case PNG_COLOR_TYPE_GRAY_ALPHA: {
            const float g = DeepSample(s[0], d);
            return {g, g, g, DeepSample(s[1], d)};
        }
        case PNG_COLOR_TYPE_RGB:
            return {DeepSample(s[0], d), DeepSample(s[1], d), DeepSample(s[2], d), opaque};
        case PNG_COLOR_TYPE_PALETTE: {
            const png_color e = PaletteEntry(s[0]);
            const int alpha = c.with_trns && s[0] < kPaletteAlphaEntries ? s[0] * 60 : 255;
            // Palette colours are 8-bit entries, so each is divided by 255 even when the index
            // depth is lower.
            return {e.red / 255.0f, e.green / 255.0f, e.blue / 255.0f, alpha / 255.0f};
        }
        default:
            return {DeepSample(s[0], d), DeepSample(s[1], d), DeepSample(s[2], d),
                    DeepSample(s[3], d)};
    }
}

// The deep decode's failure for the bytes (which it must refuse).
LoadFailure DeepFailure(const Bytes& png) {
    TDeepImage image;
    LoadFailure failure;
    // A refusal must leave no pixels behind; the failure is returned so callers can compare its
    // kind and words with the 8-bit loader's.
    EXPECT_FALSE(DecodeDeepPng(png.data(), png.size(), image, failure));
    EXPECT_EQ(image.pixels, nullptr);
    return failure;
}

class PngLoading : public ::testing::Test {
  protected:
    // Loaders are installed before each test, because Load goes through LoadPixmapFromUrl.
    void SetUp() override { InstallPixmapLoaders(); }

    // The bytes are written to a file in the scratch directory and loaded by path; each call under
    // the same name overwrites the last file, and failure may be null.
    PixmapRef Load(const Bytes& bytes, LoadFailure* failure = nullptr,
                   const std::string& name = "cubemap1.png") {
        WriteFile(dir_ / name, bytes);
        return LoadPixmapFromUrl(dir_ / name, failure);
    }

    ScratchDir dir_;
};

// Every tRNS case expects RGBA8888, 16-bit samples still give 8-bit formats, and palettes without
// tRNS give RGB888; later tests pick entry 0 (1-bit grey) and entry 10 (8-bit RGB) by index.
const PngCase kPngCases[] = {
    {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, false, PIXEL_GREY8},
    {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2, false, PIXEL_GREY8},
    {"grey 4-bit", PNG_COLOR_TYPE_GRAY, 4, false, PIXEL_GREY8},
    {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8, false, PIXEL_GREY8},
    {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, false, PIXEL_GREY8},
    {"grey 2-bit + tRNS", PNG_COLOR_TYPE_GRAY, 2, true, PIXEL_RGBA8888},
    {"grey 8-bit + tRNS", PNG_COLOR_TYPE_GRAY, 8, true, PIXEL_RGBA8888},
    {"grey 16-bit + tRNS", PNG_COLOR_TYPE_GRAY, 16, true, PIXEL_RGBA8888},
    {"grey + alpha 8-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, PIXEL_RGBA8888},
    {"grey + alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, PIXEL_RGBA8888},
    {"RGB 8-bit", PNG_COLOR_TYPE_RGB, 8, false, PIXEL_RGB888},
    {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, false, PIXEL_RGB888},
    {"RGB 8-bit + tRNS", PNG_COLOR_TYPE_RGB, 8, true, PIXEL_RGBA8888},
    {"RGB 16-bit + tRNS", PNG_COLOR_TYPE_RGB, 16, true, PIXEL_RGBA8888},
    {"RGBA 8-bit", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, PIXEL_RGBA8888},
    {"RGBA 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, PIXEL_RGBA8888},
    {"palette 1-bit", PNG_COLOR_TYPE_PALETTE, 1, false, PIXEL_RGB888},
    {"palette 4-bit", PNG_COLOR_TYPE_PALETTE, 4, false, PIXEL_RGB888},
    {"palette 8-bit", PNG_COLOR_TYPE_PALETTE, 8, false, PIXEL_RGB888},
    {"palette 4-bit + tRNS", PNG_COLOR_TYPE_PALETTE, 4, true, PIXEL_RGBA8888},
    {"palette 8-bit + tRNS", PNG_COLOR_TYPE_PALETTE, 8, true, PIXEL_RGBA8888},
};

TEST_F(PngLoading, EveryColourTypeAndDepthGivesItsFormatAndPixels) {
    for (const PngCase& c : kPngCases) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (interlaced ? ", interlaced" : ""));
            LoadFailure failure;
            PixmapRef pixmap = Load(EncodePng(MakeImage(c, interlaced)), &failure);
            ASSERT_NE(pixmap, nullptr) << DescribeLoadFailure("cubemap1.png", failure);
            EXPECT_EQ(failure.kind, LoadFailure::kNone);
            EXPECT_EQ(pixmap->format, c.expected_format);
            EXPECT_EQ(pixmap->width, kWidth);
            EXPECT_EQ(pixmap->height, kHeight);
            // The pitch is the row size rounded up to a multiple of 4: GREY8 needs 13 bytes, so
            // 16, while RGBA8888 needs 52, which is already a multiple.
            EXPECT_EQ(pixmap->pitch, (kWidth * BytesPerPixel(c.expected_format) + 3) / 4 * 4);
            int wrong = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const uint32_t expected = ExpectedPixel(c, x, y);
                    const uint32_t actual = ReadPixel(*pixmap, x, y);
                    // Every mismatch is counted, but only the first three are reported, so one bad
                    // case cannot flood the output.
                    if (actual != expected && wrong++ < 3) {
                        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << actual
                                      << " instead of " << expected;
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST_F(PngLoading, InterlacedTwinGivesTheSameBytes) {
    for (const PngCase& c : kPngCases) {
        SCOPED_TRACE(c.name);
        PixmapRef plain = Load(EncodePng(MakeImage(c, false)));
        PixmapRef interlaced = Load(EncodePng(MakeImage(c, true)));
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(interlaced, nullptr);
        ASSERT_EQ(plain->format, interlaced->format);
        ASSERT_EQ(plain->pitch, interlaced->pitch);
        // Only the pixel bytes are compared, not the padding up to the pitch, since nothing here
        // requires the padding to match.
        const int row_bytes = plain->width * BytesPerPixel(plain->format);
        for (int y = 0; y < plain->height; ++y) {
            EXPECT_EQ(0,
                      std::memcmp(PixelPtr(*plain, 0, y), PixelPtr(*interlaced, 0, y), row_bytes))
                << "row " << y;
        }
    }
}

TEST(DeepPngDecoding, EveryColourTypeAndDepthKeepsItsFullSamples) {
    for (const PngCase& c : kPngCases) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (interlaced ? ", interlaced" : ""));
            const Bytes png = EncodePng(MakeImage(c, interlaced));
            TDeepImage image;
            LoadFailure failure;
            ASSERT_TRUE(DecodeDeepPng(png.data(), png.size(), image, failure)) << failure.detail;
            ASSERT_NE(image.pixels, nullptr);
            EXPECT_EQ(image.pixels->format, PIXEL_RGBA_FLOAT);
            EXPECT_EQ(image.pixels->width, kWidth);
            EXPECT_EQ(image.pixels->height, kHeight);
            // The deep decode reports 16 bits only for 16-bit files; every lower depth reports 8.
            EXPECT_EQ(image.bits, c.bit_depth == 16 ? 16 : 8);
            // Alpha is expected for tRNS cases and for colour types with the alpha bit set, grey
            // with alpha and RGBA.
            EXPECT_EQ(image.alpha, c.with_trns || (c.colour_type & PNG_COLOR_MASK_ALPHA) != 0);
            EXPECT_FALSE(image.linear);
            int wrong = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const std::array<float, 4> expected = ExpectedDeepPixel(c, x, y);
                    const float* actual = FloatPixel(*image.pixels, x, y);
                    // Floats are compared exactly, which holds because the expected values use the
                    // same divisions by 255 or 65535.
                    if (!std::equal(expected.begin(), expected.end(), actual) && wrong++ < 3) {
                        ADD_FAILURE()
                            << "pixel (" << x << ", " << y << "): " << actual[0] << " " << actual[1]
                            << " " << actual[2] << " " << actual[3] << " instead of " << expected[0]
                            << " " << expected[1] << " " << expected[2] << " " << expected[3];
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST_F(PngLoading, OneBitGreyReadsBackAsBlackOrWhiteOnly) {
    PixmapRef pixmap = Load(EncodePng(MakeImage(kPngCases[0], false)));
    ASSERT_NE(pixmap, nullptr);
    int white = 0, black = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t v = ReadPixel(*pixmap, x, y);
            // ToEightBits maps 1-bit samples to 0 or 255 only, so every pixel must be opaque black
            // or opaque white.
            ASSERT_TRUE(v == 0xFF000000u || v == 0xFFFFFFFFu) << std::hex << v;
            (v == 0xFF000000u ? black : white)++;
        }
    }
    // Both colours must appear, which shows that the sample hash gives a mix of values at 1 bit.
    EXPECT_GT(white, 0);
    EXPECT_GT(black, 0);
}

TEST_F(PngLoading, OpaqueGreyAlphaPixelKeepsItsGrey) {
    PngImage image;
    image.width = 1;
    image.height = 1;
    image.colour_type = PNG_COLOR_TYPE_GRAY_ALPHA;
    image.rows = {{0x40, 0xFF}};
    PixmapRef pixmap = Load(EncodePng(image));
    ASSERT_NE(pixmap, nullptr);
    // Grey 0x40 with alpha 0xFF must read back as opaque 0x404040, with the grey copied into red,
    // green and blue.
    EXPECT_EQ(ReadPixel(*pixmap, 0, 0), 0xFF404040u);
}

// A small valid RGB PNG to damage in the tests below.
Bytes SmallRgbPng() { return EncodePng(MakeImage(kPngCases[10], false)); }

const Chunk& FindChunk(const std::vector<Chunk>& chunks, const std::string& type) {
    for (const Chunk& chunk : chunks) {
        if (chunk.type == type) return chunk;
    }
    // A missing chunk throws, which gtest reports as a failure of the test that asked.
    throw std::runtime_error("no " + type + " chunk");
}

struct DamageCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    LoadFailure::Kind kind;
};

TEST_F(PngLoading, DamagedFilesGiveNullWithTheirReason) {
    const DamageCase cases[] = {
        {"bad IDAT CRC",
         [](Bytes& png) {
             const Chunk idat = FindChunk(ParseChunks(png), "IDAT");
             // After the chunk data come its four CRC bytes, so flipping the first of them breaks
             // the CRC and leaves the data intact.
             png[idat.data + idat.length] ^= 0x01;
         },
         LoadFailure::kDamaged},
        {"bad IHDR CRC", [](Bytes& png) { png[29] ^= 0x80; }, LoadFailure::kDamaged},
        {"corrupt deflate data with a valid CRC",
         [](Bytes& png) {
             const Chunk idat = FindChunk(ParseChunks(png), "IDAT");
             // A zlib stream's first byte names its compression method, and 0 names none, so
             // inflating fails even though the chunk CRC is then made valid again.
             png[idat.data] = 0x00;  // not a zlib header
             FixCrc(png, idat);
         },
         LoadFailure::kDamaged},
        {"bit depth 3 in IHDR",
         [](Bytes& png) {
             // Byte 24 is the IHDR bit depth, after the 8-byte signature, the length and type
             // fields, width and height; 3 is not a depth PNG allows.
             png[24] = 3;
             // The IHDR CRC is recomputed, so the depth is the only fault found.
             FixCrc(png, ParseChunks(png).front());
         },
         LoadFailure::kDamaged},
        {"IHDR claims a row more than the data holds",
         [](Bytes& png) {
             // Bytes 20 to 23 hold the height, big-endian.
             PutBigEndian32(&png[20], kHeight + 1);
             FixCrc(png, ParseChunks(png).front());
         },
         LoadFailure::kDamaged},
        {"missing IEND", [](Bytes& png) { png.erase(png.end() - 12, png.end()); },
         LoadFailure::kDamaged},
        {"IEND cut short", [](Bytes& png) { png.erase(png.end() - 3, png.end()); },
         LoadFailure::kDamaged},
        {"ends inside IDAT",
         [](Bytes& png) {
             const Chunk idat = FindChunk(ParseChunks(png), "IDAT");
             // The file stops halfway through the IDAT data, before its CRC.
             png.erase(png.begin() + idat.data + idat.length / 2, png.end());
         },
         LoadFailure::kDamaged},
        {"ends after IHDR", [](Bytes& png) { png.erase(png.begin() + 33, png.end()); },
         LoadFailure::kDamaged},
        {"ends inside the signature", [](Bytes& png) { png.erase(png.begin() + 7, png.end()); },
         LoadFailure::kDamaged},
        {"signature only", [](Bytes& png) { png.erase(png.begin() + 8, png.end()); },
         LoadFailure::kDamaged},
        {"wrong signature byte", [](Bytes& png) { png[1] = 'Q'; }, LoadFailure::kUnrecognised},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy of the same file, so the cases never affect one another.
        Bytes png = SmallRgbPng();
        c.damage(png);
        LoadFailure failure;
        EXPECT_EQ(Load(png, &failure), nullptr);
        EXPECT_EQ(failure.kind, c.kind) << DescribeLoadFailure("cubemap1.png", failure);
        const LoadFailure deep = DeepFailure(png);
        // Both decoders must refuse with the same kind and the same words.
        EXPECT_EQ(deep.kind, failure.kind);
        EXPECT_EQ(deep.detail, failure.detail);
    }
}

TEST_F(PngLoading, LibraryMessageIsKeptInTheReason) {
    Bytes png = SmallRgbPng();
    const Chunk idat = FindChunk(ParseChunks(png), "IDAT");
    png[idat.data + idat.length] ^= 0x01;
    LoadFailure failure;
    ASSERT_EQ(Load(png, &failure), nullptr);
    // The library's own message, a chunk name and its complaint, is kept inside the parentheses.
    EXPECT_EQ(DescribeLoadFailure("cubemap1.png", failure),
              "cubemap1.png: damaged PNG data (IDAT: CRC error)");
}

TEST_F(PngLoading, DamagedAncillaryChunkDoesNotStopTheImage) {
    // A text chunk with a wrong CRC before IDAT: not needed for the pixels.
    Bytes png = SmallRgbPng();
    Bytes text = MakeChunk("tEXt", {'a', 0, 'b', 'c'});
    text.back() ^= 0xFF;
    // Offset 33 is just past IHDR: 8 signature bytes plus the 25 bytes of IHDR's length, type,
    // data and CRC.
    png.insert(png.begin() + 33, text.begin(), text.end());
    LoadFailure failure;
    PixmapRef pixmap = Load(png, &failure);
    ASSERT_NE(pixmap, nullptr) << DescribeLoadFailure("cubemap1.png", failure);
    // Pixel (3, 2) is checked against 8-bit RGB, the format of SmallRgbPng.
    EXPECT_EQ(ReadPixel(*pixmap, 3, 2), ExpectedPixel(kPngCases[10], 3, 2));
}

// A PNG whose IHDR (valid CRC) claims width x height, followed by a tiny IDAT.
Bytes ClaimedSizePng(uint32_t width, uint32_t height) {
    Bytes png = SmallRgbPng();
    // Width sits at bytes 16 to 19 and height at bytes 20 to 23; the IDAT stays the small one.
    PutBigEndian32(&png[16], width);
    PutBigEndian32(&png[20], height);
    // The first chunk is IHDR, so its CRC is recomputed and the header passes its own check.
    FixCrc(png, ParseChunks(png).front());
    return png;
}

TEST_F(PngLoading, HostileHeaderSizesAreRefusedBeforeAllocating) {
    struct {
        uint32_t width, height;
    } const cases[] = {
        {1000000, 1000000},  // what libpng itself would still accept
        {2000000, 3},        // beyond libpng's own limit
        {65537, 1},          // one past our side limit
        {3, 0x7FFFFFFF},     // the largest height a PNG can state
        {40000, 40000},      // sides within the limit, 4.8 GB of pixels
    };
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        SCOPED_TRACE(size);
        LoadFailure failure;
        EXPECT_EQ(Load(ClaimedSizePng(c.width, c.height), &failure), nullptr);
        EXPECT_EQ(failure.kind, LoadFailure::kTooLarge);
        // The words must name the claimed size exactly as the test builds it, followed by the
        // limit.
        EXPECT_NE(failure.detail.find(size + "; the limit is"), std::string::npos)
            << failure.detail;
        const LoadFailure deep = DeepFailure(ClaimedSizePng(c.width, c.height));
        EXPECT_EQ(deep.kind, LoadFailure::kTooLarge);
        // The deep decode must refuse with the same kind and detail, before allocating anything.
        EXPECT_EQ(deep.detail, failure.detail);
    }
}

TEST_F(PngLoading, ClaimedSizeWithinLimitsButNoDataIsDamaged) {
    // 4096 x 4096 RGB is allowed; its IDAT is far too short, so the rows run out.
    LoadFailure failure;
    // 4096 x 4096 passes the size checks, so the refusal must come from the missing rows and not
    // from the size.
    EXPECT_EQ(Load(ClaimedSizePng(4096, 4096), &failure), nullptr);
    EXPECT_EQ(failure.kind, LoadFailure::kDamaged);
    EXPECT_EQ(failure.detail, "damaged PNG data (the file is too short for a 4096 x 4096 image)");
    EXPECT_EQ(DeepFailure(ClaimedSizePng(4096, 4096)).detail, failure.detail);
}

TEST_F(PngLoading, LargeTextChunksAreSkippedAndTheImageLoads) {
    // Chunks that do not change the pixels are passed over unread: a zTXt
    // chunk that would inflate to 64 MB and a 4 MB tEXt chunk.
    Bytes inflated(64 << 20, 'a');
    // compressBound gives the largest output that compress2 can make, so the buffer is large
    // enough.
    uLongf size = compressBound(inflated.size());
    // The keyword is "k" with its terminator, and the third byte stays 0, the compression method.
    Bytes ztxt(3 + size, 0);  // keyword "k", its terminator, method 0
    ztxt[0] = 'k';
    // compress2 sets size to the length it actually wrote, and the next line trims the buffer to
    // that length.
    compress2(ztxt.data() + 3, &size, inflated.data(), inflated.size(), 9);
    ztxt.erase(ztxt.begin() + 3 + size, ztxt.end());
    Bytes text(2 + (4 << 20), 'b');
    text[0] = 'k';
    text[1] = 0;

    Bytes png = SmallRgbPng();
    // Each chunk is inserted at offset 33, so the tEXt chunk ends up before the zTXt chunk, and
    // both come between IHDR and IDAT.
    for (const Bytes& chunk : {MakeChunk("zTXt", ztxt), MakeChunk("tEXt", text)}) {
        png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    }
    LoadFailure failure;
    PixmapRef pixmap = Load(png, &failure);
    ASSERT_NE(pixmap, nullptr) << DescribeLoadFailure("cubemap1.png", failure);
    // The pixels must be untouched by the skipped chunks, checked at pixel (3, 2).
    EXPECT_EQ(ReadPixel(*pixmap, 3, 2), ExpectedPixel(kPngCases[10], 3, 2));
}

}  // namespace
