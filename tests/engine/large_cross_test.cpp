// A cross with 8192-pixel faces: a 32768 x 24576 RGB PNG of a few MiB, made
// here, that decodes to 2.25 GiB. It loads with its faces where they belong,
// and cube2latlon-convert turns it into a panorama. Slow and large, so it runs
// under its own label (ctest -C large -L large), outside the default suite.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/loader.h"
#include "tests/support/child_process.h"
#include "tests/support/image_fixtures.h"

namespace {

constexpr int kFace = 8192;
constexpr int kWidth = 4 * kFace;
constexpr int kHeight = 3 * kFace;
constexpr long long kDecodedBytes = 3LL * kWidth * kHeight;

// The colour of the cross cell (column, row), 0 where the cross has no face.
uint32_t CellColour(int column, int row) {
    if (row == 1) {
        const uint32_t middle[] = {0x00C03010, 0x0010C030, 0x003010C0, 0x00C0C010};
        return middle[column];
    }
    if (column != 1) return 0;
    return row == 0 ? 0x0020E0E0 : 0x00E020E0;
}

// One band of face rows as the file stores it: filter type Sub, so a row of
// flat faces is zero but where a face begins.
Bytes BandRow(int row) {
    Bytes raw(1 + 3 * static_cast<size_t>(kWidth), 0);
    raw[0] = 1;
    uint32_t previous = 0;
    for (int column = 0; column < 4; ++column) {
        const uint32_t colour = CellColour(column, row);
        for (int channel = 0; channel < 3; ++channel) {
            const int shift = 16 - 8 * channel;
            raw[1 + 3 * static_cast<size_t>(column) * kFace + channel] =
                static_cast<uint8_t>((colour >> shift) - (previous >> shift));
        }
        previous = colour;
    }
    return raw;
}

// The row compressed on its own (raw deflate ending in a full flush), so
// copies of it can follow one another in one stream.
Bytes CompressedPiece(const Bytes& raw) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_RLE);
    Bytes out(deflateBound(&z, raw.size()) + 64);
    z.next_in = const_cast<uint8_t*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FULL_FLUSH);
    // Cut with erase: a shrinking resize trips the optimiser's bounds warning.
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(z.total_out), out.end());
    deflateEnd(&z);
    return out;
}

Bytes LargeCrossPng() {
    Bytes stream = {0x78, 0xDA};
    uLong adler = adler32(0, nullptr, 0);
    for (int band = 0; band < 3; ++band) {
        const Bytes raw = BandRow(band);
        const Bytes piece = CompressedPiece(raw);
        const uLong row_adler = adler32(1, raw.data(), static_cast<uInt>(raw.size()));
        for (int y = 0; y < kFace; ++y) {
            stream.insert(stream.end(), piece.begin(), piece.end());
            adler = adler32_combine(adler, row_adler, static_cast<z_off_t>(raw.size()));
        }
    }
    stream.push_back(0x03);  // final fixed-Huffman block holding only its end code
    stream.push_back(0x00);
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.push_back(static_cast<uint8_t>(adler >> shift));

    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header(13, 0);
    PutBigEndian32(&header[0], kWidth);
    PutBigEndian32(&header[4], kHeight);
    header[8] = 8;
    header[9] = 2;
    const Bytes ihdr = MakeChunk("IHDR", header);
    png.insert(png.end(), ihdr.begin(), ihdr.end());
    for (size_t at = 0; at < stream.size(); at += 1 << 20) {
        const size_t end = std::min(stream.size(), at + (1 << 20));
        const Bytes idat = MakeChunk("IDAT", Bytes(stream.begin() + at, stream.begin() + end));
        png.insert(png.end(), idat.begin(), idat.end());
    }
    const Bytes iend = MakeChunk("IEND", {});
    png.insert(png.end(), iend.begin(), iend.end());
    return png;
}

class LargeCross : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new ScratchDir();
        const Bytes png = LargeCrossPng();
        RecordProperty("file_bytes", static_cast<int>(png.size()));
        WriteFile(*folder_ / "cross.png", png);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        if (MaxImageBytes() < kDecodedBytes) {
            GTEST_SKIP() << "half of this machine's memory cannot hold a 2.25 GiB source";
        }
    }
    static ScratchDir* folder_;
};

ScratchDir* LargeCross::folder_ = nullptr;

TEST_F(LargeCross, LoadsWithEveryFaceInPlace) {
    LoadFailure failure;
    PixmapRef cross = LoadPixmapFromUrl(*folder_ / "cross.png", &failure);
    ASSERT_NE(cross, nullptr) << failure.detail;
    EXPECT_EQ(cross->width, kWidth);
    EXPECT_EQ(cross->height, kHeight);
    EXPECT_EQ(cross->format, PIXEL_RGB888);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            SCOPED_TRACE(std::to_string(column) + ", " + std::to_string(row));
            const uint32_t expected = 0xFF000000u | CellColour(column, row);
            EXPECT_EQ(ReadPixel(*cross, column * kFace, row * kFace), expected);
            EXPECT_EQ(ReadPixel(*cross, column * kFace + kFace - 1, row * kFace + kFace - 1),
                      expected);
        }
    }
}

TEST_F(LargeCross, ConvertsIntoAPanorama) {
    ChildProcess child({C2L_CONVERT_PATH, "cross.png", "latlon.png", "--exact"}, folder_->Path());
    const std::optional<ChildResult> result = child.Wait(600000);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->exited);
    EXPECT_EQ(result->status, 0) << result->err;
    EXPECT_EQ(result->err, "");
    PixmapRef panorama = LoadPixmapFromUrl(*folder_ / "latlon.png");
    ASSERT_NE(panorama, nullptr);
    EXPECT_EQ(panorama->width, 2048);
    // The centre of the panorama looks at the centre face of the cross, its
    // top row at the top face.
    EXPECT_EQ(ReadPixel(*panorama, 1024, 512), 0xFF000000u | CellColour(1, 1));
    EXPECT_EQ(ReadPixel(*panorama, 1024, 0), 0xFF000000u | CellColour(1, 0));
}

}  // namespace
