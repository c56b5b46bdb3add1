// The writer's own filter choice against libpng's: every file SavePixmapAsPng
// writes must be byte for byte the file libpng's one-call adaptive write makes of
// the same pixels, over random, flat, smooth and photographic images, every
// format, odd sizes and single rows or columns; and the AVX2 and scalar scores
// must agree on every row, so either path makes the same file (the files are
// made once per path through CUBE2LATLON_CPU).
#include "image/png_filter_choice.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/loader.h"
#include "image/png_writer.h"
#include "image/stream.h"
#include "tests/support/collecting_stream.h"
#include "tests/support/cpu_path_skip.h"

namespace {

void AppendBytes(png_structp png, png_bytep data, size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// libpng's own one-call write with its default (adaptive) filters.
std::string LibpngAdaptiveWrite(const TPixmap& pixmap, int colour_type, bool bgr, int level) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(pixmap.height);
    for (int y = 0; y < pixmap.height; ++y) rows[y] = PixelPtr(pixmap, 0, y);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &bytes, AppendBytes, nullptr);
        png_set_compression_level(png, level);
        png_set_IHDR(png, info, pixmap.width, pixmap.height, 8, colour_type, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_rows(png, info, rows.data());
        png_write_png(png, info, bgr ? PNG_TRANSFORM_BGR : PNG_TRANSFORM_IDENTITY, nullptr);
    } else {
        bytes = "libpng failed";
    }
    png_destroy_write_struct(&png, &info);
    return bytes;
}

struct FormatCase {
    PixelFormat format;
    int colour_type;
    bool bgr;
};
constexpr FormatCase kFormats[] = {
    {PIXEL_GREY8, PNG_COLOR_TYPE_GRAY, false},
    {PIXEL_RGB888, PNG_COLOR_TYPE_RGB, false},
    {PIXEL_BGR888, PNG_COLOR_TYPE_RGB, true},
    {PIXEL_RGBA8888, PNG_COLOR_TYPE_RGB_ALPHA, false},
    {PIXEL_BGRA8888, PNG_COLOR_TYPE_RGB_ALPHA, true},
};

enum class Content { kRandom, kFlat, kSmooth, kNoisyEdges };

// Pixels that favour different filters from row to row: noise (None), flat
// (Up after the first row), gradients (Sub, Average, Paeth), and mixtures.
void Fill(TPixmap& pixmap, Content content, unsigned seed) {
    std::mt19937 random(seed);
    const int channels = BytesPerPixel(pixmap.format);
    for (int y = 0; y < pixmap.height; ++y) {
        uint8_t* row = PixelPtr(pixmap, 0, y);
        for (int i = 0; i < pixmap.width * channels; ++i) {
            const int x = i / channels;
            switch (content) {
                case Content::kRandom:
                    row[i] = static_cast<uint8_t>(random());
                    break;
                case Content::kFlat:
                    row[i] = static_cast<uint8_t>(seed * 37 + i % channels * 11);
                    break;
                case Content::kSmooth:
                    row[i] = static_cast<uint8_t>(x * (i % channels + 1) + y * 3 + (x * y) / 7);
                    break;
                case Content::kNoisyEdges:
                    row[i] = static_cast<uint8_t>(((x / 5 + y / 3) % 2 ? 200 : 20) +
                                                  (random() % 4 == 0 ? random() % 64 : 0));
                    break;
            }
        }
    }
}

// "" when the files are equal, else where they first differ (a whole file in a
// failure message would drown it).
std::string Difference(const std::string& ours, const std::string& libpng) {
    if (ours == libpng) return "";
    size_t at = 0;
    while (at < ours.size() && at < libpng.size() && ours[at] == libpng[at]) ++at;
    return "files of " + std::to_string(ours.size()) + " and " + std::to_string(libpng.size()) +
           " bytes differ from byte " + std::to_string(at);
}

std::string OurWrite(const TPixmap& pixmap, int level) {
    CollectingStream stream;
    EXPECT_EQ(SavePixmapAsPngToStream(pixmap, stream, level), 1);
    return stream.bytes;
}

// The files, once per path through CUBE2LATLON_CPU.
TEST(EachCpuPathPngFilterChoice, FilesAreLibpngsAdaptiveFilesByteForByte) {
    C2L_SKIP_UNLESS_CPU_PATH_RUNS();
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {7, 5}, {11, 13}, {33, 4}, {257, 31}};
    unsigned seed = 1;
    for (const FormatCase& format : kFormats) {
        for (const Size& size : sizes) {
            for (Content content :
                 {Content::kRandom, Content::kFlat, Content::kSmooth, Content::kNoisyEdges}) {
                for (int level : {0, 6}) {
                    PixmapRef pixmap =
                        TPixmap::Create(size.width, size.height, format.format, kRowAlignment);
                    Fill(*pixmap, content, ++seed);
                    EXPECT_EQ(Difference(OurWrite(*pixmap, level),
                                         LibpngAdaptiveWrite(*pixmap, format.colour_type,
                                                             format.bgr, level)),
                              "")
                        << "format " << format.format << ", " << size.width << " x " << size.height
                        << ", content " << static_cast<int>(content) << ", level " << level;
                }
            }
        }
    }
}

TEST(EachCpuPathPngFilterChoice, PhotographicCrossIsLibpngsFileByteForByte) {
    C2L_SKIP_UNLESS_CPU_PATH_RUNS();
    InstallPixmapLoaders();
    PixmapRef cross = LoadPixmapFromUrl(C2L_TEST_SAMPLE_CROSS);
    ASSERT_TRUE(cross) << C2L_TEST_SAMPLE_CROSS;
    ASSERT_EQ(cross->format, PIXEL_RGB888);
    for (int level : {0, 1}) {
        EXPECT_EQ(Difference(OurWrite(*cross, level),
                             LibpngAdaptiveWrite(*cross, PNG_COLOR_TYPE_RGB, false, level)),
                  "")
            << "level " << level;
    }
}

TEST(PngFilterChoice, Avx2AndScalarScoresAgree) {
    if (!PngFilterAvx2Runs()) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(7);
    for (unsigned bytes_per_pixel : {1u, 3u, 4u}) {
        for (size_t row_bytes : {size_t{1}, size_t{3}, size_t{4}, size_t{31}, size_t{32},
                                 size_t{33}, size_t{36}, size_t{100}, size_t{6144}}) {
            for (int trial = 0; trial < 20; ++trial) {
                std::vector<uint8_t> row(row_bytes), above(row_bytes);
                // Narrow ranges as well as full ones, so ties and near-ties occur.
                const unsigned range = trial % 3 == 0 ? 256 : (trial % 3 == 1 ? 3 : 40);
                const unsigned base = random() % 256;
                for (size_t i = 0; i < row_bytes; ++i) {
                    row[i] = static_cast<uint8_t>(base + random() % range);
                    above[i] = static_cast<uint8_t>(base + random() % range);
                }
                const PngFilterScores scalar =
                    ScorePngRowFiltersScalar(row.data(), above.data(), row_bytes, bytes_per_pixel);
                const PngFilterScores avx2 =
                    ScorePngRowFiltersAvx2(row.data(), above.data(), row_bytes, bytes_per_pixel);
                for (int filter = 0; filter < 5; ++filter) {
                    EXPECT_EQ(avx2.score[filter], scalar.score[filter])
                        << "filter " << filter << ", " << row_bytes << " bytes, " << bytes_per_pixel
                        << " per pixel";
                }
            }
        }
    }
}

TEST(PngFilterChoice, LaterFilterWinsOnlyWhenStrictlySmaller) {
    struct Case {
        PngFilterScores scores;
        unsigned allowed;
        PngRowFilter expected;
    };
    const Case cases[] = {
        {{{5, 5, 5, 5, 5}}, 0x1f, PngRowFilter::kNone},
        {{{9, 4, 4, 3, 3}}, 0x1f, PngRowFilter::kAverage},
        {{{9, 4, 1, 3, 0}}, 0x03, PngRowFilter::kSub},  // a single row: None and Sub only
        {{{9, 4, 1, 3, 0}}, 0x05, PngRowFilter::kUp},   // a single column: None and Up only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PickPngRowFilter(c.scores, c.allowed), c.expected);
    }
    EXPECT_EQ(PngFiltersAllowed(5, 1), 0x03u);
    EXPECT_EQ(PngFiltersAllowed(1, 5), 0x05u);
    EXPECT_EQ(PngFiltersAllowed(1, 1), 0x01u);
    EXPECT_EQ(PngFiltersAllowed(5, 5), 0x1fu);
}

}  // namespace
