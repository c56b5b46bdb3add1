// SavePixmapAsPng: the exact panorama file (chunks, IDAT sizes, stored deflate
// blocks, filter choice per row), round trips for every pixel format, saves
// that must fail (with their reason) while leaving the old file exactly as it
// was, and devices and FIFOs written to directly.
#include "image/png_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "image/loader.h"
#include "image/output_file.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/unprivileged_run.h"

namespace {

constexpr int kPanoramaWidth = 2048;
constexpr int kPanoramaHeight = 1024;
constexpr int kRowBytes = kPanoramaWidth * 3;

// A format-4 panorama in bands that favour each filter in turn: noise, a
// pattern repeated down the rows (Up), a colour constant along each row (Sub),
// a plane (Paeth), the running mean of left and up plus a little noise
// (Average), and gradients mixed with noise.
PixmapRef MakePanorama() {
    // Each row of 2048 pixels is 6144 bytes. The band index y / 128 gives eight bands of 128 rows:
    // bands 0 to 4 each get their own case, and bands 5 to 7 share the default.
    PixmapRef pixmap = TPixmap::Create(kPanoramaWidth, kPanoramaHeight, PIXEL_RGB888, 4);
    std::mt19937 random(1234);
    for (int y = 0; y < kPanoramaHeight; ++y) {
        uint8_t* row = PixelPtr(*pixmap, 0, y);
        const uint8_t* up = y > 0 ? PixelPtr(*pixmap, 0, y - 1) : nullptr;
        const int band = y / 128;
        for (int i = 0; i < kRowBytes; ++i) {
            const int x = i / 3, c = i % 3;
            // The left neighbour is the same channel one pixel back, three bytes earlier. It is 0
            // for the first pixel, just as the filters treat it.
            const int left = i >= 3 ? row[i - 3] : 0;
            const int above = up != nullptr ? up[i] : 0;
            int v;
            switch (band) {
                case 0:
                    v = random() & 0xFF;
                    break;
                case 1:
                    // This depends only on x and the channel, so every row in the band equals the
                    // row above, and Up filters it to zeros.
                    v = (x * 7 + c * 50) ^ (x >> 3);
                    break;
                case 2:
                    // Each channel is constant along the row, so Sub leaves zeros after the first
                    // pixel.
                    v = y * 3 + c * 40;
                    break;
                case 3:
                    v = x + 2 * y + c * 20;
                    break;
                case 4:
                    // random() % 5 - 2 adds noise from -2 to 2 to the floored mean of left and
                    // above.
                    v = (left + above) / 2 + static_cast<int>(random() % 5) - 2;
                    break;
                default:
                    // The noise range grows with the band: band 5 adds 0 to 19, and band 7 adds 0
                    // to 27.
                    v = x / 4 + y / 2 + c * 60 + static_cast<int>(random() % (band * 4));
                    break;
            }
            // Values outside 0 to 255 wrap modulo 256 through the cast.
            row[i] = static_cast<uint8_t>(v);
        }
    }
    return pixmap;
}

// Ties go to a, then b, then c. Example: a=10, b=20, c=15 gives p=15, pa=5, pb=5, pc=0, so c is
// returned.
int PaethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    if (pb <= pc) return b;
    return c;
}

// Filters one row with type (0 None .. 4 Paeth); prior is all zeros for row 0.
Bytes FilterRow(int type, const uint8_t* raw, const uint8_t* prior, int length, int bpp) {
    Bytes out(length);
    for (int i = 0; i < length; ++i) {
        // bpp bytes back is the same channel of the previous pixel; before the first pixel both a
        // and c are 0.
        const int a = i >= bpp ? raw[i - bpp] : 0;
        const int b = prior[i];
        const int c = i >= bpp ? prior[i - bpp] : 0;
        int predicted = 0;
        switch (type) {
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                // Integer division floors, so (3 + 4) / 2 predicts 3.
                predicted = (a + b) / 2;
                break;
            case 4:
                predicted = PaethPredictor(a, b, c);
                break;
        }
        // Type 0 leaves predicted at 0 and copies raw; the uint8_t cast makes the subtraction wrap
        // modulo 256.
        out[i] = static_cast<uint8_t>(raw[i] - predicted);
    }
    return out;
}

// The adaptive choice: the smallest sum of filtered bytes taken as absolute
// signed values; a later filter wins only with a strictly smaller sum.
int ChosenFilter(const uint8_t* raw, const uint8_t* prior, int length, int bpp) {
    int best = 0;
    // The value -1 marks that no filter has been scored yet, so type 0 always sets the first sum.
    long best_sum = -1;
    for (int type = 0; type < 5; ++type) {
        long sum = 0;
        for (uint8_t v : FilterRow(type, raw, prior, length, bpp)) {
            // A byte is read as signed, so 255 counts as 1 and 128 counts as 128.
            sum += v < 128 ? v : 256 - v;
        }
        // The strict < keeps the lower type on a tie, matching the rule stated above.
        if (best_sum < 0 || sum < best_sum) {
            best_sum = sum;
            best = type;
        }
    }
    return best;
}

// Walks a zlib stream that must hold only stored deflate blocks; returns the
// data, or fails the test at the first block of another type.
Bytes InflateStoredBlocks(const Bytes& zlib) {
    Bytes out;
    // Skips the two zlib header bytes.
    size_t at = 2;
    bool final_block = false;
    while (!final_block) {
        // A stored block needs one header byte, then LEN and NLEN as two bytes each. The header is
        // taken as one whole byte, which holds for stored blocks because they pad to a byte
        // boundary.
        if (at + 5 > zlib.size()) {
            ADD_FAILURE() << "stream ends inside a block header";
            return out;
        }
        const uint8_t header = zlib[at];
        final_block = header & 1;
        if (((header >> 1) & 3) != 0) {
            ADD_FAILURE() << "block at " << at << " is not stored (BTYPE " << ((header >> 1) & 3)
                          << ")";
            return out;
        }
        // LEN and NLEN are little-endian; NLEN must be LEN's ones' complement.
        const unsigned length = zlib[at + 1] | (zlib[at + 2] << 8);
        const unsigned complement = zlib[at + 3] | (zlib[at + 4] << 8);
        EXPECT_EQ(length ^ 0xFFFFu, complement) << "block at " << at;
        at += 5;
        if (at + length > zlib.size()) {
            ADD_FAILURE() << "stored block runs past the stream";
            return out;
        }
        out.insert(out.end(), zlib.begin() + at, zlib.begin() + at + length);
        at += length;
    }
    // Adler-32 of the data, then nothing more.
    EXPECT_EQ(at + 4, zlib.size());
    // Adler-32 starts from 1, zlib's initial value, and is stored big-endian after the last block.
    const uLong adler = adler32(1, out.data(), static_cast<uInt>(out.size()));
    EXPECT_EQ(BigEndian32(&zlib[at]), static_cast<uint32_t>(adler));
    return out;
}

class PngSaving : public ::testing::Test {
  protected:
    void SetUp() override { InstallPixmapLoaders(); }
    ScratchDir dir_;
};

TEST_F(PngSaving, PanoramaFileHasTheExactLayout) {
    PixmapRef panorama = MakePanorama();
    const std::string path = dir_ / "latlon.png";
    // Level 0 makes zlib emit stored blocks only, which is what lets InflateStoredBlocks read the
    // data back without inflating. A return of 1 means success.
    ASSERT_EQ(SavePixmapAsPng(*panorama, path, 0), 1);
    const Bytes file = ReadFile(path);

    const Bytes head = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00,
                        0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
                        0x04, 0x00, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFA, 0x65, 0x2E, 0x13};
    const Bytes tail = {0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    ASSERT_GT(file.size(), head.size() + tail.size());
    // The first 33 bytes must match head exactly, and the last 12 must match tail.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 33), head);
    EXPECT_EQ(Bytes(file.end() - 12, file.end()), tail);

    const std::vector<Chunk> chunks = ParseChunks(file);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    // IEND has no data, so its chunk is 12 bytes: length, type and CRC. It must end the file.
    EXPECT_EQ(chunks.back().offset + 12, file.size());
    Bytes zlib;
    for (size_t i = 1; i + 1 < chunks.size(); ++i) {
        const Chunk& chunk = chunks[i];
        ASSERT_EQ(chunk.type, "IDAT") << "chunk " << i;
        // Every IDAT except the last is exactly 8192 bytes; the last holds the remainder, from 1
        // to 8192 bytes.
        if (i + 2 < chunks.size()) {
            EXPECT_EQ(chunk.length, 8192u) << "IDAT " << i;
        } else {
            EXPECT_GT(chunk.length, 0u);
            EXPECT_LE(chunk.length, 8192u);
        }
        // The CRC covers the type and data and skips the 4-byte length field at the chunk's
        // offset, hence offset + 4 and length + 4.
        const uLong crc = crc32(0, &file[chunk.offset + 4], chunk.length + 4);
        EXPECT_EQ(chunk.crc, static_cast<uint32_t>(crc)) << "IDAT " << i;
        zlib.insert(zlib.end(), file.begin() + chunk.data,
                    file.begin() + chunk.data + chunk.length);
    }
    ASSERT_GE(zlib.size(), 2u);
    EXPECT_EQ(zlib[0], 0x78);
    // By the level-class rule in the compression test, 0x01 >> 6 is 0, the class for levels 0 and
    // 1.
    EXPECT_EQ(zlib[1], 0x01);

    const Bytes data = InflateStoredBlocks(zlib);
    // 1024 rows, each a filter byte plus 6144 bytes, give 1024 * 6145 = 6292480.
    ASSERT_EQ(data.size(), 6292480u);
    Bytes zeros(kRowBytes, 0);
    Bytes previous(kRowBytes, 0);
    int used[5] = {};
    int wrong_filters = 0, wrong_rows = 0;
    for (int y = 0; y < kPanoramaHeight; ++y) {
        const uint8_t* raw = PixelPtr(*panorama, 0, y);
        // Row 0 is filtered against zeros, as FilterRow expects.
        const uint8_t* prior = y > 0 ? PixelPtr(*panorama, 0, y - 1) : zeros.data();
        // Row y starts at y * 6145 in the inflated data.
        const uint8_t* line = &data[static_cast<size_t>(y) * (kRowBytes + 1)];
        const int filter = line[0];
        ASSERT_LT(filter, 5) << "row " << y;
        ++used[filter];
        const int expected = ChosenFilter(raw, prior, kRowBytes, 3);
        // The post-increment counts every mismatch but reports only the first three.
        if (filter != expected && wrong_filters++ < 3) {
            ADD_FAILURE() << "row " << y << ": filter " << filter << ", expected " << expected;
        }
        // Undoing the filter gives the pixmap's row.
        if (Bytes(line + 1, line + 1 + kRowBytes) != FilterRow(filter, raw, prior, kRowBytes, 3) &&
            wrong_rows++ < 3) {
            ADD_FAILURE() << "row " << y << " does not hold the pixmap's pixels";
        }
    }
    EXPECT_EQ(wrong_filters, 0);
    EXPECT_EQ(wrong_rows, 0);
    for (int type = 0; type < 5; ++type) {
        // If the content stops favouring some filter, this fails, so the layout check keeps
        // covering all five types.
        EXPECT_GT(used[type], 0) << "filter " << type << " never chosen: the content tests less";
    }
}

TEST_F(PngSaving, PanoramaLoadsBackIdentical) {
    PixmapRef panorama = MakePanorama();
    ASSERT_EQ(SavePixmapAsPng(*panorama, dir_ / "latlon.png", 0), 1);
    PixmapRef loaded = LoadPixmapFromUrl(dir_ / "latlon.png");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->format, PIXEL_RGB888);
    // With equal pitch, the two buffers must match byte for byte over the whole capacity.
    ASSERT_EQ(loaded->pitch, panorama->pitch);
    EXPECT_EQ(0, std::memcmp(loaded->pixels, panorama->pixels, panorama->capacity));
}

TEST_F(PngSaving, EveryFormatRoundTrips) {
    struct {
        int format;
        int loaded_format;
    } const cases[] = {
        {PIXEL_GREY8, PIXEL_GREY8},       {PIXEL_BGR888, PIXEL_RGB888},
        {PIXEL_RGB888, PIXEL_RGB888},     {PIXEL_BGRA8888, PIXEL_RGBA8888},
        {PIXEL_RGBA8888, PIXEL_RGBA8888}, {PIXEL_ALPHA8, PIXEL_RGBA8888},  // via an RGBA copy
    };
    std::mt19937 random(99);
    for (const auto& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        PixmapRef pixmap = TPixmap::Create(37, 11, c.format, 4);
        for (int y = 0; y < pixmap->height; ++y) {
            for (int x = 0; x < pixmap->width; ++x) {
                WritePixel(*pixmap, x, y, static_cast<uint32_t>(random()));
            }
        }
        // Level 6 exercises real compression, unlike the stored blocks of level 0.
        ASSERT_EQ(SavePixmapAsPng(*pixmap, dir_ / "round.png", 6), 1);
        PixmapRef loaded = LoadPixmapFromUrl(dir_ / "round.png");
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->format, c.loaded_format);
        int wrong = 0;
        for (int y = 0; y < pixmap->height; ++y) {
            for (int x = 0; x < pixmap->width; ++x) {
                wrong += ReadPixel(*loaded, x, y) != ReadPixel(*pixmap, x, y);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(PngSaving, CompressionLevelIsClampedToZeroToNine) {
    // The top two bits of the zlib header's second byte record the level class:
    // 0 for levels 0 and 1, 1 for 2 to 5, 2 for 6, 3 for 7 to 9.
    struct {
        int level;
        int level_class;
    } const cases[] = {{-7, 0}, {0, 0}, {1, 0}, {4, 1}, {6, 2}, {9, 3}, {42, 3}};
    PixmapRef pixmap = TPixmap::Create(64, 64, PIXEL_RGB888, 4);
    for (size_t i = 0; i < pixmap->capacity; ++i) {
        // i * i >> 3 varies the bytes so the stream is not trivially uniform.
        pixmap->pixels[i] = static_cast<uint8_t>(i * i >> 3);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        ASSERT_EQ(SavePixmapAsPng(*pixmap, dir_ / "level.png", c.level), 1);
        const Bytes file = ReadFile(dir_ / "level.png");
        const std::vector<Chunk> chunks = ParseChunks(file);
        ASSERT_GE(chunks.size(), 3u);
        ASSERT_EQ(chunks[1].type, "IDAT");
        // data + 1 is the second zlib byte; shifting right by 6 keeps its top two bits.
        EXPECT_EQ(file[chunks[1].data + 1] >> 6, c.level_class);
    }
}

// What the folder must look like after a save that failed: the old file with
// its old bytes, and nothing else.
void ExpectUntouched(const ScratchDir& dir, const std::string& name, const Bytes& old_bytes) {
    // The listing must be exactly this one name, so a leftover temporary file fails the check.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{name});
    // An empty old_bytes skips the content check and only checks the listing.
    if (!old_bytes.empty()) {
        EXPECT_EQ(ReadFile(dir / name), old_bytes);
    }
}

TEST_F(PngSaving, ExistingFileIsReplacedWholeWithNoTemporaryLeft) {
    // The 100000 bytes of 0x42 must vanish completely; the load below would fail on any leftover
    // bytes.
    WriteFile(dir_ / "latlon.png", Bytes(100000, 0x42));
    PixmapRef panorama = MakePanorama();
    ASSERT_EQ(SavePixmapAsPng(*panorama, dir_ / "latlon.png", 0), 1);
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"latlon.png"});
    PixmapRef loaded = LoadPixmapFromUrl(dir_ / "latlon.png");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(0, std::memcmp(loaded->pixels, panorama->pixels, panorama->capacity));
}

TEST_F(PngSaving, NewFileGetsTheUsualModeAndAnOldFileKeepsItsOwn) {
    PixmapRef pixmap = TPixmap::Create(4, 4, PIXEL_RGB888, 4);
    std::memset(pixmap->pixels, 7, pixmap->capacity);
    const mode_t mask = umask(022);
    ASSERT_EQ(SavePixmapAsPng(*pixmap, dir_ / "new.png", 0), 1);
    WriteFile(dir_ / "old.png", {1, 2, 3});
    chmod((dir_ / "old.png").c_str(), 0640);
    // Saving over a 0640 file must keep 0640 rather than apply the umask.
    ASSERT_EQ(SavePixmapAsPng(*pixmap, dir_ / "old.png", 0), 1);
    umask(mask);
    struct stat info;
    ASSERT_EQ(stat((dir_ / "new.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    ASSERT_EQ(stat((dir_ / "old.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(PngSaving, SymbolicLinkIsWrittenThrough) {
    PixmapRef pixmap = TPixmap::Create(4, 4, PIXEL_GREY8, 4);
    std::memset(pixmap->pixels, 200, pixmap->capacity);
    std::filesystem::create_directory(dir_ / "real");
    WriteFile(dir_ / "real/latlon.png", {1, 2, 3});
    // A relative link target resolves against the link's own folder, dir_.
    std::filesystem::create_symlink("real/latlon.png", dir_ / "latlon.png");
    ASSERT_EQ(SavePixmapAsPng(*pixmap, dir_ / "latlon.png", 0), 1);
    // The link must still be a link, so the save replaced the file it points to rather than the
    // link itself.
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "latlon.png"));
    PixmapRef loaded = LoadPixmapFromUrl(dir_ / "real/latlon.png");
    ASSERT_NE(loaded, nullptr);
    // Grey 200 is 0xC8 in every colour channel, with alpha 0xFF.
    EXPECT_EQ(ReadPixel(*loaded, 3, 3), 0xFFC8C8C8u);
    EXPECT_EQ(std::filesystem::directory_iterator(dir_ / "real")->path().filename(), "latlon.png");
}

// A save that must be refused: what the folder holds first, the name saved
// to, whether the image itself is one libpng refuses, and the reason given.
struct RefusedTarget {
    const char* what;
    std::function<void(const ScratchDir&)> prepare;
    const char* target;
    bool empty_image;
    SaveFailure::Kind kind;
    // The errno expected in the failure; 0 when libpng refused the image.
    int system_error;
    // Empty when the target folder never existed.
    std::vector<std::string> entries_after;  // the folder's names afterwards
};

TEST_F(PngSaving, RefusedTargetsSayWhyAndLeaveTheOldFile) {
    PixmapRef pixmap = TPixmap::Create(8, 8, PIXEL_RGB888, 4);
    std::memset(pixmap->pixels, 1, pixmap->capacity);
    // Width 0 makes libpng refuse the header.
    PixmapRef empty = TPixmap::Create(0, 8, PIXEL_RGB888, 4);
    const Bytes old_bytes = {'o', 'l', 'd'};
    const auto old_file = [&](const ScratchDir& dir) { WriteFile(dir / "latlon.png", old_bytes); };
    const RefusedTarget cases[] = {
        {"read-only target",
         [&](const ScratchDir& dir) {
             old_file(dir);
             // Mode 0444 leaves the old file readable but not writable.
             chmod((dir / "latlon.png").c_str(), 0444);
         },
         "latlon.png",
         false,
         SaveFailure::kCannotOpen,
         EACCES,
         {"latlon.png"}},
        {"target is a directory",
         [](const ScratchDir& dir) { std::filesystem::create_directory(dir / "latlon.png"); },
         "latlon.png",
         false,
         SaveFailure::kCannotOpen,
         EISDIR,
         {"latlon.png"}},
        {"target is a socket",
         [](const ScratchDir& dir) {
             // Saving to a socket must fail with EINVAL, with the socket left in place.
             ASSERT_EQ(mknod((dir / "latlon.png").c_str(), S_IFSOCK | 0644, 0), 0);
         },
         "latlon.png",
         false,
         SaveFailure::kCannotOpen,
         EINVAL,
         {"latlon.png"}},
        {"folder does not exist",
         [](const ScratchDir&) {},
         "missing/latlon.png",
         false,
         SaveFailure::kCannotOpen,
         ENOENT,
         {}},
        {"libpng refuses the header (width 0)",
         old_file,
         "latlon.png",
         true,
         SaveFailure::kRefused,
         0,
         {"latlon.png"}},
    };
    for (const RefusedTarget& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        // Each case runs in its own fresh ScratchDir, so one case's leftovers cannot affect the
        // next.
        c.prepare(dir);
        SaveFailure failure;
        EXPECT_EQ(SavePixmapAsPng(c.empty_image ? *empty : *pixmap, dir / c.target, 0, &failure),
                  0);
        EXPECT_EQ(failure.kind, c.kind);
        // On a mismatch, strerror prints the reason the save actually got.
        EXPECT_EQ(failure.system_error, c.system_error) << std::strerror(failure.system_error);
        EXPECT_EQ(dir.Entries(), c.entries_after);
        // The directory and socket cases leave no regular file, so the content check runs only
        // when one exists.
        if (std::filesystem::is_regular_file(dir / "latlon.png")) {
            EXPECT_EQ(ReadFile(dir / "latlon.png"), old_bytes);
        }
    }
}

TEST_F(PngSaving, DevicesAndFifosAreWrittenToDirectly) {
    PixmapRef pixmap = TPixmap::Create(16, 8, PIXEL_RGB888, 4);
    for (size_t i = 0; i < pixmap->capacity; ++i) {
        pixmap->pixels[i] = static_cast<uint8_t>(i * 7);
    }
    ASSERT_EQ(SavePixmapAsPng(*pixmap, dir_ / "file.png", 0), 1);
    // A save to a regular file gives the reference bytes the FIFO reader must receive.
    const Bytes expected = ReadFile(dir_ / "file.png");
    std::filesystem::remove(dir_ / "file.png");

    // /dev/null, by its name and through a link to it: no temporary in /dev.
    SaveFailure failure;
    // Writing in place matters here because making a temporary file beside /dev/null would need a
    // file in /dev.
    EXPECT_EQ(SavePixmapAsPng(*pixmap, "/dev/null", 0, &failure), 1)
        << std::strerror(failure.system_error);
    std::filesystem::create_symlink("/dev/null", dir_ / "null.png");
    EXPECT_EQ(SavePixmapAsPng(*pixmap, dir_ / "null.png", 0), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "null.png"));
    std::filesystem::remove(dir_ / "null.png");

    // A FIFO: the reader gets the very bytes a file gets, and the FIFO stays.
    ASSERT_EQ(mkfifo((dir_ / "pipe.png").c_str(), 0644), 0);
    Bytes received;
    std::thread reader([&] {
        // Opening a FIFO for reading blocks until a writer opens it. The reader therefore runs on
        // its own thread, started before the save.
        const int fd = open((dir_ / "pipe.png").c_str(), O_RDONLY | O_CLOEXEC);
        uint8_t piece[4096];
        ssize_t got;
        // read returns 0 once the save closes its end, which ends the loop.
        while (fd >= 0 && (got = read(fd, piece, sizeof piece)) > 0) {
            received.insert(received.end(), piece, piece + got);
        }
        close(fd);
    });
    EXPECT_EQ(SavePixmapAsPng(*pixmap, dir_ / "pipe.png", 0), 1);
    reader.join();
    EXPECT_EQ(received, expected);
    // No temporary file may be left beside the FIFO, and the FIFO must not be replaced by a
    // regular file.
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"pipe.png"});
    struct stat info;
    ASSERT_EQ(lstat((dir_ / "pipe.png").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(PngSaving, FolderWithoutWritePermissionLeavesTheOldFile) {
    PixmapRef pixmap = TPixmap::Create(8, 8, PIXEL_RGB888, 4);
    std::memset(pixmap->pixels, 1, pixmap->capacity);
    const Bytes old_bytes = {'o', 'l', 'd'};
    WriteFile(dir_ / "latlon.png", old_bytes);
    chmod((dir_ / "latlon.png").c_str(), 0666);  // the file itself may be written
    // The file stays writable while the folder is not. An in-place write would succeed, so EACCES
    // here shows the save must create a file in the folder.
    chmod(dir_.Path().c_str(), 0555);
    const std::optional<std::string> result = RunUnprivileged([&] {
        SaveFailure failure;
        const int saved = SavePixmapAsPng(*pixmap, dir_ / "latlon.png", 0, &failure);
        // Packs the return value, whether kind is kCannotOpen, and the errno into one string, so
        // the result can be compared with a single expectation.
        return std::to_string(saved) + " " +
               std::to_string(failure.kind == SaveFailure::kCannotOpen) + " " +
               std::to_string(failure.system_error);
    });
    // Restores write permission before the checks below.
    chmod(dir_.Path().c_str(), 0755);
    // Expects a return of 0, a kind of kCannotOpen, and errno EACCES.
    EXPECT_EQ(result, "0 1 " + std::to_string(EACCES));
    ExpectUntouched(dir_, "latlon.png", old_bytes);
}

// Runs body with the file size limit at limit bytes and SIGXFSZ ignored, so a
// write past the limit fails with EFBIG as a full disk fails with ENOSPC.
template <typename Body>
void WithFileSizeLimit(rlim_t limit, Body body) {
    rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = limit;
    // SIGXFSZ is ignored before the limit is set, so a write past the limit fails with EFBIG
    // instead of killing the process.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    body();
    // The limit is process-wide, so it is restored before the old SIGXFSZ action returns.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
}

SaveFailure FailureOf(const TPixmap& pixmap, const std::string& path) {
    SaveFailure failure;
    // Every caller expects the save to fail, so a return of 1 fails the test here.
    EXPECT_EQ(SavePixmapAsPng(pixmap, path, 0, &failure), 0);
    return failure;
}

TEST_F(PngSaving, RefusedWriteSaysSoAndLeavesTheOldFile) {
    // The panorama fails while libpng is still writing; the small image only
    // when its buffered bytes are flushed at the end.
    PixmapRef panorama = MakePanorama();
    PixmapRef small = TPixmap::Create(8, 8, PIXEL_RGB888, 4);
    std::memset(small->pixels, 9, small->capacity);
    const Bytes old_bytes(5000, 'x');
    WriteFile(dir_ / "latlon.png", old_bytes);
    for (const TPixmap* pixmap : {panorama.get(), small.get()}) {
        // Limit 0 fails at the first write. 1 << 20 is 1 MiB, far below the panorama's stored size
        // of over 6 MB.
        for (rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{1 << 20}}) {
            SCOPED_TRACE(std::to_string(pixmap->width) + " wide, limit " + std::to_string(limit));
            // The 8x8 file stays under 1 MiB, so that save would succeed; only limits 0 and 100
            // apply to it.
            if (pixmap == small.get() && limit > 100) continue;
            SaveFailure failure;
            WithFileSizeLimit(limit, [&] { failure = FailureOf(*pixmap, dir_ / "latlon.png"); });
            EXPECT_EQ(failure.kind, SaveFailure::kWriteFailed);
            EXPECT_EQ(failure.system_error, EFBIG) << std::strerror(failure.system_error);
            ExpectUntouched(dir_, "latlon.png", old_bytes);
        }
    }
}

TEST_F(PngSaving, DiskFullSaysSoAndLeavesTheOldFile) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    ScratchDir mount_point;
    // The panorama at level 0 is over 6 MB, so it cannot fit in a 1 MB tmpfs.
    if (mount("tmpfs", mount_point.Path().c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    // The detached unmount runs on every way out of the test, including a failed ASSERT.
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mount_point.Path()};
    const Bytes old_bytes(3000, 'o');
    WriteFile(mount_point / "latlon.png", old_bytes);
    PixmapRef panorama = MakePanorama();
    const SaveFailure failure = FailureOf(*panorama, mount_point / "latlon.png");
    EXPECT_EQ(failure.kind, SaveFailure::kWriteFailed);
    EXPECT_EQ(failure.system_error, ENOSPC) << std::strerror(failure.system_error);
    ExpectUntouched(mount_point, "latlon.png", old_bytes);
}

TEST_F(PngSaving, SignalHandlerRemovesTheTemporaryOfASaveInProgress) {
    // In a child: the file size limit stops the save with SIGXFSZ while the
    // temporary exists, and the handler does what the program's fatal-signal
    // handlers do.
    const Bytes old_bytes(5000, 'x');
    WriteFile(dir_ / "latlon.png", old_bytes);
    PixmapRef panorama = MakePanorama();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A capture-less lambda converts to the function pointer that std::signal needs. Exit code
        // 3 shows the handler ran.
        std::signal(SIGXFSZ, [](int) {
            RemovePendingSaveTemporary();
            _exit(3);
        });
        rlimit small;
        getrlimit(RLIMIT_FSIZE, &small);
        // SIGXFSZ is not ignored here, so the first write past 100000 bytes delivers it while the
        // temporary file exists.
        small.rlim_cur = 100000;
        setrlimit(RLIMIT_FSIZE, &small);
        SavePixmapAsPng(*panorama, dir_ / "latlon.png", 0);
        // Reached only if the save returned without the signal; code 0 then fails the check for 3.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // The old file is intact and no temporary file is left, so the handler removed what the
    // interrupted save had created.
    ExpectUntouched(dir_, "latlon.png", old_bytes);
    RemovePendingSaveTemporary();  // nothing pending here: does nothing
    ExpectUntouched(dir_, "latlon.png", old_bytes);
}

}  // namespace
