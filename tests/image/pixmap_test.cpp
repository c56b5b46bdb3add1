// TPixmap layout (pitch and capacity) and the per-format pixel packing of
// ReadPixel and WritePixel.
#include "image/pixmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "base/error.h"

namespace {

// One case: an ARGB value as 0xAARRGGBB, the bytes WritePixel must store for it, and what
// ReadPixel must give back.
struct PackingCase {
    int format;
    uint32_t written;
    std::vector<uint8_t> stored;  // bytes in memory order
    uint32_t read_back;
};

TEST(PixelPacking, EachFormatStoresAndReadsItsBytes) {
    // For example, 0x80112233 stores (0x11 + 0x22 + 0x33) / 3 = 0x22, and 0xFF010100 stores 2 / 3,
    // which truncates to 0. Grey drops alpha and reads back opaque; ALPHA8 keeps only alpha and
    // reads back white.
    const PackingCase cases[] = {
        // grey is the truncated mean of red, green and blue
        {PIXEL_GREY8, 0x80112233, {0x22}, 0xFF222222},
        {PIXEL_GREY8, 0x00FFFFFE, {0xFE}, 0xFFFEFEFE},
        {PIXEL_GREY8, 0xFF0000FF, {0x55}, 0xFF555555},
        {PIXEL_GREY8, 0xFF010100, {0x00}, 0xFF000000},
        {PIXEL_ALPHA8, 0x80112233, {0x80}, 0x80FFFFFF},
        {PIXEL_BGR888, 0x80112233, {0x33, 0x22, 0x11}, 0xFF112233},
        // alpha is dropped by the three-byte formats
        {PIXEL_RGB888, 0x80112233, {0x11, 0x22, 0x33}, 0xFF112233},
        {PIXEL_BGRA8888, 0x80112233, {0x33, 0x22, 0x11, 0x80}, 0x80112233},
        {PIXEL_RGBA8888, 0x80112233, {0x11, 0x22, 0x33, 0x80}, 0x80112233},
        {PIXEL_RGBA8888, 0x00000000, {0x00, 0x00, 0x00, 0x00}, 0x00000000},
    };
    for (const PackingCase& row : cases) {
        SCOPED_TRACE("format " + std::to_string(row.format) + ", value " +
                     std::to_string(row.written));
        PixmapRef pixmap = TPixmap::Create(3, 2, row.format, 4);
        // 0xA5 marks every byte as untouched before the write.
        std::memset(pixmap->pixels, 0xA5, pixmap->capacity);
        WritePixel(*pixmap, 2, 1, row.written);
        // Pixel (2, 1) starts one pitch in, plus two pixels of stored.size() bytes each.
        const uint8_t* at = pixmap->pixels + pixmap->pitch + 2 * row.stored.size();
        EXPECT_EQ(std::vector<uint8_t>(at, at + row.stored.size()), row.stored);
        EXPECT_EQ(ReadPixel(*pixmap, 2, 1), row.read_back);
        // Nothing else in the block changed.
        size_t touched = 0;
        for (size_t i = 0; i < pixmap->capacity; ++i) {
            touched += pixmap->pixels[i] != 0xA5;
        }
        // The bound is at most, not exactly, the pixel's size, because a stored byte may equal the
        // fill.
        EXPECT_LE(touched, row.stored.size());
    }
}

// For format values outside the known set, ReadPixel must give 0 and WritePixel must change no
// byte. The real format is restored before the scan.
TEST(PixelPacking, UnknownFormatReadsZeroAndWritesNothing) {
    for (int format : {0, 8, -1, 255}) {
        SCOPED_TRACE("format " + std::to_string(format));
        PixmapRef pixmap = TPixmap::Create(4, 4, PIXEL_RGBA8888, 4);
        std::memset(pixmap->pixels, 0x5A, pixmap->capacity);
        pixmap->format = format;
        WritePixel(*pixmap, 3, 3, 0x80112233);
        EXPECT_EQ(ReadPixel(*pixmap, 3, 3), 0u);
        pixmap->format = PIXEL_RGBA8888;
        for (size_t i = 0; i < pixmap->capacity; ++i) {
            ASSERT_EQ(pixmap->pixels[i], 0x5A) << "byte " << i;
        }
    }
}

TEST(PixelPacking, GreyReadsAsOpaqueGreyForEveryLevel) {
    PixmapRef pixmap = TPixmap::Create(256, 1, PIXEL_GREY8, 4);
    for (int v = 0; v < 256; ++v) {
        pixmap->pixels[v] = static_cast<uint8_t>(v);
    }
    for (int v = 0; v < 256; ++v) {
        // For example, grey 0x12 reads as 0xFF121212.
        ASSERT_EQ(ReadPixel(*pixmap, v, 0), 0xFF000000u + v * 0x10101u);
    }
}

struct LayoutCase {
    int width, height, format, align;
    int pitch;
    size_t capacity;
};

// Pitch is width times bytes per pixel, rounded up to the alignment, and capacity is pitch times
// height. For example, 13 RGB pixels are 39 bytes, rounded to 40 at alignment 4, and 7 rows give
// 280. Zero width gives pitch 0, while zero height keeps the pitch but gives capacity 0. 2049 x
// 1024 is 2 MiB plus 1,024 bytes, and 4096 x 1024 x 4 is 16 MiB, eight blocks of 2 MiB.
TEST(PixmapCreate, PitchRoundsRowBytesUpToTheAlignment) {
    const LayoutCase cases[] = {
        {2048, 1024, PIXEL_RGB888, 4, 6144, 6291456},  // the panorama
        {13, 7, PIXEL_RGB888, 4, 40, 280},
        {13, 7, PIXEL_GREY8, 4, 16, 112},
        {13, 7, PIXEL_RGBA8888, 4, 52, 364},
        {13, 7, PIXEL_BGR888, 1, 39, 273},
        {5, 3, PIXEL_RGB888, 8, 16, 48},
        {7, 2, PIXEL_ALPHA8, 1, 7, 14},
        {1, 1, PIXEL_GREY8, 4, 4, 4},
        {0, 5, PIXEL_RGB888, 4, 0, 0},
        {5, 0, PIXEL_RGB888, 4, 16, 0},
        // Mapped blocks: the smallest, one huge page with a tail of small pages,
        // eight whole huge pages.
        {1024, 1024, PIXEL_GREY8, 1, 1024, 1048576},
        {2049, 1024, PIXEL_GREY8, 1, 2049, 2098176},
        {4096, 1024, PIXEL_RGBA8888, 4, 16384, 16777216},
    };
    for (const LayoutCase& row : cases) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height) + " format " +
                     std::to_string(row.format) + " align " + std::to_string(row.align));
        PixmapRef pixmap = TPixmap::Create(row.width, row.height, row.format, row.align);
        EXPECT_EQ(pixmap->width, row.width);
        EXPECT_EQ(pixmap->height, row.height);
        EXPECT_EQ(pixmap->format, row.format);
        EXPECT_EQ(pixmap->pitch, row.pitch);
        EXPECT_EQ(pixmap->capacity, row.capacity);
        // Even an empty block must have a non-null pixels pointer.
        ASSERT_NE(pixmap->pixels, nullptr);
        if (row.capacity > 0) {
            // The whole block is ours to write (the sanitizer build checks it).
            std::memset(pixmap->pixels, 0x11, pixmap->capacity);
        }
    }
}

TEST(PixmapCreate, PixelPtrStepsByPitchAndBytesPerPixel) {
    PixmapRef pixmap = TPixmap::Create(13, 7, PIXEL_RGB888, 4);
    EXPECT_EQ(PixelPtr(*pixmap, 0, 0), pixmap->pixels);
    // Column 12 of RGB888 is 36 bytes in, and row 6 is 6 x 40 bytes down.
    EXPECT_EQ(PixelPtr(*pixmap, 12, 6), pixmap->pixels + 6 * 40 + 36);
}

// Returns the TAllocationError text from a Create call, or empty if Create succeeds; any other
// exception passes through.
std::string RaisedText(int width, int height, int format, int align) {
    try {
        TPixmap::Create(width, height, format, align);
    } catch (const TAllocationError& error) {
        return error.what();
    }
    return "";
}

// The requests are a negative width, zero alignment, and 1 << 30 RGBA pixels, whose single row is
// 4 GiB. Each must raise an error whose text names the requested size.
TEST(PixmapCreate, ImpossibleRequestsRaiseAllocationErrorNamingTheSize) {
    EXPECT_NE(RaisedText(-1, 5, PIXEL_RGB888, 4).find("-1 x 5"), std::string::npos);
    EXPECT_NE(RaisedText(5, 5, PIXEL_RGB888, 0).find("5 x 5"), std::string::npos);
    // The row pitch alone overflows.
    EXPECT_NE(RaisedText(1 << 30, 2, PIXEL_RGBA8888, 4).find("1073741824 x 2"), std::string::npos);
}

// Reads the process's virtual size in KiB from the VmSize line of /proc/self/status, or gives -1
// when that line is absent.
long VirtualMemoryKiB() {
    std::ifstream status("/proc/self/status");
    std::string field;
    long kib = -1;
    while (status >> field) {
        if (field == "VmSize:") {
            status >> kib;
            break;
        }
    }
    return kib;
}

// 200 blocks of 8 MiB would add about 1600 MiB if each kept its mapping, while growth must stay
// under 64 MiB. Writing the last byte touches each block's end.
TEST(PixmapCreate, ReleasedBlocksGiveBackAllTheirAddressSpace) {
    // The viewer creates and drops an 8 MiB copy every frame; a block that kept
    // any of its mapping would grow the process without bound.
    const long before = VirtualMemoryKiB();
    ASSERT_GT(before, 0);
    for (int frame = 0; frame < 200; ++frame) {
        PixmapRef copy = TPixmap::Create(2048, 1024, PIXEL_RGBA8888, 4);
        copy->pixels[copy->capacity - 1] = 1;
    }
    EXPECT_LT(VirtualMemoryKiB() - before, 64 * 1024);
}

TEST(PixmapCreate, MemoryThatCannotBeHadRaisesAllocationError) {
    // 80 TB: refused by the kernel unless it is set to promise any amount.
    std::ifstream policy("/proc/sys/vm/overcommit_memory");
    int mode = 1;
    // Mode 1 grants any request, so the test skips then, and also when the setting cannot be read.
    if (!(policy >> mode) || mode == 1) {
        GTEST_SKIP() << "the kernel overcommits without limit";
    }
    // 500,000,000 x 40,000 pixels at 4 bytes each is 8 x 10^13 bytes.
    const std::string text = RaisedText(500000000, 40000, PIXEL_RGBA8888, 4);
    EXPECT_NE(text.find("500000000 x 40000"), std::string::npos) << text;
}

}  // namespace
