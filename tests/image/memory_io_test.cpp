// Decoding from and encoding onto streams the caller holds: TMemoryStream, the
// decoder chain through LoadPixmapFromStream (same pixmaps and reasons as from a
// file) and SavePixmapAsPngToStream (the same bytes SavePixmapAsPng writes).
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/error.h"
#include "image/loader.h"
#include "image/png_writer.h"
#include "image/stream.h"
#include "tests/support/image_fixtures.h"

namespace {

// Copies the bytes into a std::string, so they can be joined with text and compared with what a
// CollectingStream gathered.
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Keeps what is written, up to limit bytes; a write beyond takes only what fits.
class CollectingStream : public TStream {
  public:
    // The default limit, npos, never binds. Read always gives 0 and Seek always refuses.
    explicit CollectingStream(size_t limit = std::string::npos) : limit_(limit) {}
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void* buffer, size_t size) override {
        // bytes never grows past limit_, so the subtraction cannot wrap. With limit 8 and 5 bytes
        // held, a 10-byte write takes 3 and reports 3.
        const size_t taken = std::min(size, limit_ - bytes.size());
        bytes.append(static_cast<const char*>(buffer), taken);
        return taken;
    }
    long Position() override { return static_cast<long>(bytes.size()); }
    bool Seek(long) override { return false; }
    bool Flush() override { return true; }
    std::string bytes;

  private:
    size_t limit_;
};

// Pixels are compared through ReadPixel, so the padding at row ends plays no part.
bool SamePixels(const TPixmap& a, const TPixmap& b) {
    if (a.width != b.width || a.height != b.height || a.format != b.format) {
        return false;
    }
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (ReadPixel(a, x, y) != ReadPixel(b, x, y)) {
                return false;
            }
        }
    }
    return true;
}

TEST(MemoryStream, ReadsSeeksAndRefusesWrites) {
    TMemoryStream stream("abcdef");
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(stream.Position(), 4);
    EXPECT_EQ(stream.Read(buffer, 8), 2u);  // only what is left
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(stream.Read(buffer, 8), 0u);  // at the end
    // ReadFully raises TStreamError when the stream cannot give the full count, here one byte at
    // the end.
    EXPECT_THROW(ReadFully(stream, buffer, 1), TStreamError);

    EXPECT_TRUE(stream.Seek(1));
    EXPECT_EQ(stream.Read(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "bc");
    // Seeking to the size itself is allowed. Seeking past it or before 0 is refused and leaves the
    // position unchanged.
    EXPECT_TRUE(stream.Seek(6));  // the end itself
    EXPECT_FALSE(stream.Seek(7));
    EXPECT_FALSE(stream.Seek(-1));
    EXPECT_EQ(stream.Position(), 6);

    // The memory stream takes no writes, yet Flush still reports success.
    EXPECT_EQ(stream.Write("x", 1), 0u);
    EXPECT_TRUE(stream.Flush());
    TMemoryStream empty("");
    EXPECT_EQ(empty.Read(buffer, 1), 0u);
}

// Each case is loaded from a file and from a memory stream whose first six bytes have already been
// read, so the decoders must start at the stream's current position and not at 0. Damaged, CMYK,
// text and empty inputs must also agree: the same null or pixmap, the same kind and the same
// message.
TEST(LoadFromStream, GivesWhatTheFileGives) {
    InstallPixmapLoaders();
    ScratchDir dir;
    PngImage grey;
    grey.width = 3;
    grey.height = 2;
    grey.rows = {{1, 2, 3}, {4, 5, 6}};
    const Bytes png = EncodePng(grey);
    Bytes samples(8 * 8 * 3);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<uint8_t>(i * 7);
    }
    const Bytes jpeg = EncodeJpeg(8, 8, 3, JCS_RGB, samples);
    const Bytes cmyk = EncodeJpeg(8, 8, 4, JCS_CMYK, Bytes(8 * 8 * 4, 0x80));
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"grey PNG", AsText(png)},
        {"RGB JPEG", AsText(jpeg)},
        {"truncated PNG", AsText(png).substr(0, png.size() - 20)},
        {"CMYK JPEG", AsText(cmyk)},
        {"text", "hello, panorama\n"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "image", Bytes(c.bytes.begin(), c.bytes.end()));
        LoadFailure from_file;
        PixmapRef expected = LoadPixmapFromUrl(dir / "image", &from_file);

        // The same bytes after a prefix the caller has already read past.
        TMemoryStream stream("prefix" + c.bytes);
        // Six bytes, the length of 'prefix', leave the stream exactly where the image starts.
        char prefix[6];
        ReadFully(stream, prefix, sizeof prefix);
        LoadFailure from_stream;
        PixmapRef loaded = LoadPixmapFromStream(stream, &from_stream);
        // ASSERT ends the case on a mismatch before a null pixmap could be dereferenced.
        ASSERT_EQ(loaded != nullptr, expected != nullptr);
        if (loaded) {
            EXPECT_TRUE(SamePixels(*loaded, *expected));
        }
        EXPECT_EQ(from_stream.kind, from_file.kind);
        EXPECT_EQ(DescribeLoadFailure("x", from_stream), DescribeLoadFailure("x", from_file));
    }
}

TEST(SaveToStream, WritesTheBytesOfTheFileSave) {
    ScratchDir dir;
    struct Case {
        int format;
        int level;
    };
    const Case cases[] = {{PIXEL_RGB888, 0},
                          {PIXEL_RGB888, 9},
                          {PIXEL_GREY8, 6},
                          {PIXEL_BGRA8888, 1},
                          {PIXEL_ALPHA8, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + ", level " + std::to_string(c.level));
        // At width 37 and alignment 4, the three-byte formats get pitch 112 for 111 bytes of
        // pixels, and the fill covers the whole capacity, padding included.
        PixmapRef pixmap = TPixmap::Create(37, 21, c.format, 4);
        for (size_t i = 0; i < pixmap->capacity; ++i) {
            pixmap->pixels[i] = static_cast<uint8_t>(i * 13 + i / 97);
        }
        ASSERT_EQ(SavePixmapAsPng(*pixmap, dir / "saved.png", c.level), 1);
        CollectingStream stream;
        ASSERT_EQ(SavePixmapAsPngToStream(*pixmap, stream, c.level), 1);
        EXPECT_TRUE(stream.bytes == AsText(ReadFile(dir / "saved.png")));
    }
}

// A zero-width pixmap is refused with kRefused. A stream that stops taking bytes gives
// kWriteFailed.
TEST(SaveToStream, RefusedImagesAndShortWrites) {
    PixmapRef empty = TPixmap::Create(0, 4, PIXEL_RGB888, 4);
    CollectingStream untouched;
    SaveFailure refused;
    EXPECT_EQ(SavePixmapAsPngToStream(*empty, untouched, 0, &refused), 0);
    EXPECT_EQ(refused.kind, SaveFailure::kRefused);

    PixmapRef pixmap = TPixmap::Create(64, 64, PIXEL_RGB888, 4);
    std::memset(pixmap->pixels, 0x55, pixmap->capacity);
    // Even stored at level 0, a 64 x 64 RGB image carries 12,288 bytes of samples, so limits of 0,
    // 8 and 100 bytes all cut the file short.
    for (const size_t limit : {size_t{0}, size_t{8}, size_t{100}}) {
        SCOPED_TRACE("stream takes " + std::to_string(limit) + " bytes");
        CollectingStream full(limit);
        SaveFailure failure;
        EXPECT_EQ(SavePixmapAsPngToStream(*pixmap, full, 0, &failure), 0);
        EXPECT_EQ(failure.kind, SaveFailure::kWriteFailed);
    }
}

}  // namespace
