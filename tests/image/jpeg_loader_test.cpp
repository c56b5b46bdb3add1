// The JPEG decoder: grey and colour images (within JPEG's tolerance), data
// under a PNG name, truncated data, CMYK refusal and oversized frame headers.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "image/loader.h"
#include "tests/support/image_fixtures.h"

namespace {

constexpr int kWidth = 61;
constexpr int kHeight = 37;

// Smooth content, which JPEG at quality 95 keeps within a few levels.
Bytes SmoothSamples(int components) {
    Bytes samples;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 0; c < components; ++c) {
                samples.push_back(static_cast<uint8_t>(20 + x + y * (c + 1) + c * 20));
            }
        }
    }
    return samples;
}

class JpegLoading : public ::testing::Test {
  protected:
    void SetUp() override { InstallPixmapLoaders(); }

    PixmapRef Load(const Bytes& bytes, LoadFailure* failure = nullptr,
                   const std::string& name = "cubemap1.jpg") {
        WriteFile(dir_ / name, bytes);
        return LoadPixmapFromUrl(dir_ / name, failure);
    }

    // Largest difference of any sample in rows [0, rows) from the source.
    static int LargestError(const TPixmap& pixmap, const Bytes& samples, int components, int rows) {
        int worst = 0;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = PixelPtr(pixmap, x, y);
                for (int c = 0; c < components; ++c) {
                    const int source = samples[(y * kWidth + x) * components + c];
                    worst = std::max(worst, std::abs(p[c] - source));
                }
            }
        }
        return worst;
    }

    ScratchDir dir_;
};

TEST_F(JpegLoading, GreyAndColourGiveFormatsOneAndFour) {
    struct {
        const char* name;
        int components;
        J_COLOR_SPACE space;
        int format;
    } const cases[] = {
        {"grey", 1, JCS_GRAYSCALE, PIXEL_GREY8},
        {"colour", 3, JCS_RGB, PIXEL_RGB888},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes samples = SmoothSamples(c.components);
        LoadFailure failure;
        PixmapRef pixmap =
            Load(EncodeJpeg(kWidth, kHeight, c.components, c.space, samples), &failure);
        ASSERT_NE(pixmap, nullptr) << DescribeLoadFailure("cubemap1.jpg", failure);
        EXPECT_EQ(pixmap->format, c.format);
        EXPECT_EQ(pixmap->width, kWidth);
        EXPECT_EQ(pixmap->height, kHeight);
        EXPECT_EQ(pixmap->pitch, (kWidth * c.components + 3) / 4 * 4);
        // Top row first: the rows come out in the order they were encoded.
        EXPECT_LE(LargestError(*pixmap, samples, c.components, kHeight), 8);
    }
}

TEST_F(JpegLoading, JpegDataUnderAPngNameLoadsByContent) {
    const Bytes samples = SmoothSamples(3);
    PixmapRef pixmap =
        Load(EncodeJpeg(kWidth, kHeight, 3, JCS_RGB, samples), nullptr, "cubemap1.png");
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->format, PIXEL_RGB888);
}

TEST_F(JpegLoading, TruncatedDataStillGivesTheFullImage) {
    const Bytes samples = SmoothSamples(3);
    Bytes jpeg = EncodeJpeg(kWidth, kHeight, 3, JCS_RGB, samples);
    // Cut two thirds into the entropy-coded data after the start-of-scan marker.
    size_t scan = 2;
    while (scan + 1 < jpeg.size() && !(jpeg[scan] == 0xFF && jpeg[scan + 1] == 0xDA)) ++scan;
    ASSERT_LT(scan + 1, jpeg.size());
    jpeg.erase(jpeg.begin() + scan + (jpeg.size() - scan) * 2 / 3, jpeg.end());
    LoadFailure failure;
    PixmapRef pixmap = Load(jpeg, &failure);
    ASSERT_NE(pixmap, nullptr) << DescribeLoadFailure("cubemap1.jpg", failure);
    EXPECT_EQ(pixmap->width, kWidth);
    EXPECT_EQ(pixmap->height, kHeight);
    // The rows the data still covered decode as usual.
    EXPECT_LE(LargestError(*pixmap, samples, 3, 8), 8);
    // The load says how much of the image the file held: whole rows of MCUs
    // (16 rows each at 4:2:0), fewer than all.
    const std::string prefix = "the JPEG data ends early: the file held ";
    ASSERT_EQ(failure.notice.rfind(prefix, 0), 0u) << failure.notice;
    const int rows = std::stoi(failure.notice.substr(prefix.size()));
    EXPECT_LT(rows, kHeight);
    EXPECT_EQ(failure.notice, prefix + std::to_string(rows) + " of " + std::to_string(kHeight) +
                                  " rows, the rest is filled in");
    // A whole file carries no notice.
    LoadFailure whole;
    ASSERT_NE(Load(EncodeJpeg(kWidth, kHeight, 3, JCS_RGB, samples), &whole), nullptr);
    EXPECT_EQ(whole.notice, "");
}

// Gives the first bytes of a file, then fails as a disk that cannot be read.
class FailingStream : public TMemoryStream {
  public:
    FailingStream(const Bytes& bytes, size_t readable)
        : TMemoryStream(std::string(bytes.begin(), bytes.begin() + readable)) {}
    size_t Read(void* buffer, size_t size) override {
        const size_t got = TMemoryStream::Read(buffer, size);
        if (got < size) error_ = EIO;
        return got;
    }
    int ReadError() override { return error_; }

  private:
    int error_ = 0;
};

TEST_F(JpegLoading, ReadErrorIsAFailureNotAnEarlyEnd) {
    const Bytes jpeg = EncodeJpeg(kWidth, kHeight, 3, JCS_RGB, SmoothSamples(3));
    for (const size_t readable : {size_t{0}, size_t{300}, jpeg.size() * 2 / 3}) {
        SCOPED_TRACE(readable);
        FailingStream stream(jpeg, readable);
        LoadFailure failure;
        EXPECT_EQ(LoadPixmapFromStream(stream, &failure), nullptr);
        EXPECT_EQ(failure.kind, LoadFailure::kCannotOpen);
        EXPECT_EQ(DescribeLoadFailure("cubemap1.png", failure),
                  "cubemap1.png: cannot read (Input/output error)");
    }
}

TEST_F(JpegLoading, CmykIsRefusedAsUnsupported) {
    const Bytes samples = SmoothSamples(4);
    LoadFailure failure;
    EXPECT_EQ(Load(EncodeJpeg(kWidth, kHeight, 4, JCS_CMYK, samples), &failure), nullptr);
    EXPECT_EQ(failure.kind, LoadFailure::kUnsupported);
    EXPECT_EQ(DescribeLoadFailure("cubemap1.png", failure),
              "cubemap1.png: CMYK JPEG is not supported (4 colour components)");
}

// Offset of the frame header (SOF0) marker in a baseline JPEG.
size_t FrameHeader(const Bytes& jpeg) {
    for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i;
    }
    throw std::runtime_error("no SOF0");
}

TEST_F(JpegLoading, OversizedFrameHeaderIsRefusedBeforeDecoding) {
    Bytes jpeg = EncodeJpeg(kWidth, kHeight, 3, JCS_RGB, SmoothSamples(3));
    const size_t sof = FrameHeader(jpeg);
    // Marker, length (2), precision (1), height (2), width (2).
    jpeg[sof + 5] = 65500 >> 8;
    jpeg[sof + 6] = 65500 & 0xFF;
    jpeg[sof + 7] = 65500 >> 8;
    jpeg[sof + 8] = 65500 & 0xFF;
    LoadFailure failure;
    EXPECT_EQ(Load(jpeg, &failure), nullptr);
    EXPECT_EQ(failure.kind, LoadFailure::kTooLarge);
    EXPECT_NE(failure.detail.find("65500 x 65500; the limit is"), std::string::npos)
        << failure.detail;
}

TEST_F(JpegLoading, BrokenDataGivesNullWithItsReason) {
    const Bytes good = EncodeJpeg(kWidth, kHeight, 3, JCS_RGB, SmoothSamples(3));
    struct {
        const char* name;
        Bytes bytes;
        LoadFailure::Kind kind;
    } const cases[] = {
        {"start-of-image marker only", {0xFF, 0xD8}, LoadFailure::kDamaged},
        {"header cut short", Bytes(good.begin(), good.begin() + 40), LoadFailure::kDamaged},
        {"zero width",
         [&] {
             Bytes jpeg = good;
             const size_t sof = FrameHeader(jpeg);
             jpeg[sof + 7] = jpeg[sof + 8] = 0;
             return jpeg;
         }(),
         LoadFailure::kDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadFailure failure;
        EXPECT_EQ(Load(c.bytes, &failure), nullptr);
        EXPECT_EQ(failure.kind, c.kind) << DescribeLoadFailure("cubemap1.jpg", failure);
    }
}

// Textured samples (smooth ramps with noise), so that each row of blocks
// takes many bytes of data.
Bytes TexturedSamples(int width, int height, int components) {
    Bytes samples;
    uint32_t state = 7;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c) {
                state = state * 1664525u + 1013904223u;
                samples.push_back(static_cast<uint8_t>((x * 3 + y + c * 70) % 200 + (state >> 28)));
            }
        }
    }
    return samples;
}

// The same data through plain libjpeg reading every row: what the rows past
// the end of the data decode to there.
Bytes DecodedByLibjpeg(const Bytes& jpeg) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.emit_message = [](j_common_ptr, int) {};
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    const size_t row_bytes = size_t{info.output_width} * info.output_components;
    Bytes samples(row_bytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = samples.data() + info.output_scanline * row_bytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_destroy_decompress(&info);
    return samples;
}

// Offset of the nth start-of-scan marker (from 1).
size_t ScanHeader(const Bytes& jpeg, int nth) {
    for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA && --nth == 0) return i;
    }
    throw std::runtime_error("no such scan");
}

TEST_F(JpegLoading, RowsPastTheEndOfTheDataAreFilledAsLibjpegDecodesThem) {
    // Cut a third of the way into the first scan's data: the rows from a few
    // rows of blocks past the end are filled in, not decoded, and come out as
    // libjpeg decodes them; a cut in a later scan of a progressive image
    // still decodes every row.
    struct Case {
        const char* what;
        int components;
        bool progressive;
        int cut_in_scan;
    } const cases[] = {
        {"colour, 4:2:0", 3, false, 1},
        {"grey", 1, false, 1},
        {"progressive colour, cut in its DC scan", 3, true, 1},
        {"progressive colour, cut in its third scan", 3, true, 3},
    };
    constexpr int kTall = 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes jpeg =
            EncodeJpeg(kWidth, kTall, c.components, c.components == 1 ? JCS_GRAYSCALE : JCS_RGB,
                       TexturedSamples(kWidth, kTall, c.components), 90, c.progressive);
        const size_t scan = ScanHeader(jpeg, c.cut_in_scan);
        const size_t next = c.progressive ? ScanHeader(jpeg, c.cut_in_scan + 1) : jpeg.size();
        jpeg.resize(scan + (next - scan) / 3);
        LoadFailure failure;
        PixmapRef pixmap = Load(jpeg, &failure);
        ASSERT_NE(pixmap, nullptr) << failure.detail;
        EXPECT_NE(failure.notice, "");
        const Bytes expected = DecodedByLibjpeg(jpeg);
        const size_t row_bytes = size_t{kWidth} * c.components;
        int rows_differing = 0;
        for (int y = 0; y < kTall; ++y) {
            rows_differing +=
                std::memcmp(PixelPtr(*pixmap, 0, y), &expected[y * row_bytes], row_bytes) != 0;
        }
        EXPECT_EQ(rows_differing, 0);
        // Not a flat picture: the rows the data held are there.
        EXPECT_NE(ReadPixel(*pixmap, 5, 5), ReadPixel(*pixmap, 5, kTall - 1));
    }
}

TEST_F(JpegLoading, DataHoldingUnderOnePercentOfTheRowsIsRefused) {
    // 61 x 4000: a file cut in its first row of blocks holds under 1% of its
    // rows, refused in one line; one cut further down keeps the notice.
    constexpr int kTall = 4000;
    const Bytes whole =
        EncodeJpeg(kWidth, kTall, 1, JCS_GRAYSCALE, TexturedSamples(kWidth, kTall, 1), 90);
    const size_t scan = ScanHeader(whole, 1);
    LoadFailure failure;
    EXPECT_EQ(Load(Bytes(whole.begin(), whole.begin() + scan + 100), &failure), nullptr);
    EXPECT_EQ(DescribeLoadFailure("cubemap1.jpg", failure),
              "cubemap1.jpg: damaged JPEG data (the file holds data for at most 0 of its 4000 "
              "rows)");
    ASSERT_NE(
        Load(Bytes(whole.begin(), whole.begin() + scan + (whole.size() - scan) / 10), &failure),
        nullptr)
        << failure.detail;
    EXPECT_NE(failure.notice.find(" of 4000 rows, the rest is filled in"), std::string::npos)
        << failure.notice;
}

}  // namespace
