// The JPEG decoder: grey and colour images (within JPEG's tolerance), data
// under a PNG name, truncated data, CMYK refusal and oversized frame headers.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cerrno>
#include <cstdlib>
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

}  // namespace
