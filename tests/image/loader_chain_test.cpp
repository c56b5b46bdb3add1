// LoadPixmapFromUrl and the decoder chain: chain order, files that are not
// images (or not files), the one-line reasons, and the public suites.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image/jpeg_loader.h"
#include "image/loader.h"
#include "image/png_loader.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/unprivileged_run.h"

namespace {

// Each test gets the decoder chain installed by SetUp and its own ScratchDir, dir_, under which
// paths are built with operator/. SetUp runs before every test, so InstallPixmapLoaders is called
// again and again, and the first test checks that the chain still holds just two decoders.
class LoaderChain : public ::testing::Test {
  protected:
    void SetUp() override { InstallPixmapLoaders(); }
    ScratchDir dir_;
};

TEST_F(LoaderChain, JpegDecoderIsTriedFirstThenPng) {
    InstallPixmapLoaders();  // a second call builds nothing more
    TPixmapLoader* first = FirstPixmapLoader();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<TPixmapLoaderJPG*>(first), nullptr);
    ASSERT_NE(first->_succ, nullptr);
    EXPECT_NE(dynamic_cast<TPixmapLoaderPNG*>(first->_succ), nullptr);
    // A null successor after PNG ends the chain, so a third link, such as a duplicate left by the
    // repeated install, fails here.
    EXPECT_EQ(first->_succ->_succ, nullptr);
}

TEST_F(LoaderChain, NewDecoderGoesToTheHeadAndLeavesOnDestruction) {
    // Refuser never claims a stream. It only shows how the chain links itself: constructing a
    // TPixmapLoader must put it at the head with _succ set to the old head, and destroying it must
    // restore that head.
    struct Refuser : TPixmapLoader {
        PixmapRef LoadPixmap(TStream&, LoadFailure&) override { return nullptr; }
    };
    TPixmapLoader* before = FirstPixmapLoader();
    {
        Refuser refuser;
        EXPECT_EQ(FirstPixmapLoader(), &refuser);
        EXPECT_EQ(refuser._succ, before);
    }
    // Once refuser is gone, the head must be the earlier one again; otherwise every later load in
    // the process would walk into the destroyed object.
    EXPECT_EQ(FirstPixmapLoader(), before);
}

// Every decoder starts at the noted position, whatever the one before it read.
TEST_F(LoaderChain, EachAttemptStartsFromTheBeginning) {
    // Reader is constructed last, so it sits ahead of JPEG and PNG and reads five bytes of the
    // file before declining. The PNG decoder still succeeds only if the loader returns the stream
    // to the position it noted before each attempt.
    struct Reader : TPixmapLoader {
        PixmapRef LoadPixmap(TStream& stream, LoadFailure&) override {
            char buffer[5];
            stream.Read(buffer, sizeof buffer);  // moves on, finds nothing
            return nullptr;
        }
    };
    PngImage image;
    image.width = image.height = 2;
    // A 2 x 2 grey image whose bottom-right sample is 4.
    image.rows = {{1, 2}, {3, 4}};
    WriteFile(dir_ / "grey.png", EncodePng(image));
    Reader reader;  // now ahead of both real decoders
    PixmapRef pixmap = LoadPixmapFromUrl(dir_ / "grey.png");
    ASSERT_NE(pixmap, nullptr);
    // Grey 4 reads back as opaque ARGB with 4 in each colour byte.
    EXPECT_EQ(ReadPixel(*pixmap, 1, 1), 0xFF040404u);
}

TEST_F(LoaderChain, BackslashesFollowTheSystemsPathRules) {
    PngImage image;
    image.width = image.height = 1;
    image.rows = {{9}};
    WriteFile(dir_ / "cubemap1.png", EncodePng(image));
    std::string url = dir_ / "cubemap1.png";
    // The last slash becomes a backslash, so the whole tail is one entry name in the scratch
    // directory's parent, such as scratch\cubemap1.png.
    url[url.rfind('/')] = '\\';
    // On Linux the backslash is part of the name: no such file, and a file
    // that has that very name is the one read.
    EXPECT_EQ(LoadPixmapFromUrl(url), nullptr);
    // The file is written under that backslash name beside the scratch directory, not inside it,
    // and loading the same string now finds it.
    WriteFile(url, EncodePng(image));
    EXPECT_NE(LoadPixmapFromUrl(url), nullptr);
    // Only kWindows rules turn backslashes into slashes; under kPosix the string comes back
    // unchanged.
    EXPECT_EQ(FileNameFromUrl("a\\b\\c.png", PathRules::kWindows), "a/b/c.png");
    EXPECT_EQ(FileNameFromUrl("a\\b\\c.png", PathRules::kPosix), "a\\b\\c.png");
}

// One row of the table: the bytes written to cubemap1.png, the failure kind the load must report,
// and the expected message.
struct BadFileCase {
    const char* name;
    Bytes bytes;
    LoadFailure::Kind kind;
    const char* described;  // the whole line, or null to skip the text check
};

TEST_F(LoaderChain, FilesThatAreNotImagesGiveNullAndSayWhy) {
    // These are the PNG signature's first seven bytes, without the last one. Seven bytes of text
    // are unrecognised, but this start is reported as damaged PNG data that ends early, so the
    // kind depends on the content and not on the length.
    const Bytes png_start = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A};
    const BadFileCase cases[] = {
        {"empty file",
         {},
         LoadFailure::kUnrecognised,
         "cubemap1.png: not a PNG or JPEG image (the file is empty)"},
        {"text file",
         {'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', '\n'},
         LoadFailure::kUnrecognised,
         "cubemap1.png: not a PNG or JPEG image"},
        {"7 bytes of text",
         {'a', 'b', 'c', 'd', 'e', 'f', 'g'},
         LoadFailure::kUnrecognised,
         "cubemap1.png: not a PNG or JPEG image"},
        {"7 bytes of PNG signature", png_start, LoadFailure::kDamaged,
         "cubemap1.png: damaged PNG data (the file ends early)"},
        {"one byte", {0xFF}, LoadFailure::kUnrecognised, nullptr},
        {"GIF header",
         {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0},
         LoadFailure::kUnrecognised,
         "cubemap1.png: not a PNG or JPEG image"},
    };
    // Every case overwrites the same file, so each expected message names cubemap1.png. A fresh
    // LoadFailure per case keeps one case's kind from carrying into the next.
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir_ / "cubemap1.png", c.bytes);
        LoadFailure failure;
        EXPECT_EQ(LoadPixmapFromUrl(dir_ / "cubemap1.png", &failure), nullptr);
        EXPECT_EQ(failure.kind, c.kind);
        if (c.described != nullptr) {
            EXPECT_EQ(DescribeLoadFailure("cubemap1.png", failure), c.described);
        }
    }
}

// Nothing is written, so the file is missing: the kind is kCannotOpen, and the message carries the
// system's error text in parentheses.
TEST_F(LoaderChain, MissingFileCannotBeOpened) {
    LoadFailure failure;
    EXPECT_EQ(LoadPixmapFromUrl(dir_ / "cubemap1.png", &failure), nullptr);
    EXPECT_EQ(failure.kind, LoadFailure::kCannotOpen);
    EXPECT_EQ(DescribeLoadFailure("cubemap1.png", failure),
              "cubemap1.png: cannot open (No such file or directory)");
    // Without a failure record the call is just as quiet.
    EXPECT_EQ(LoadPixmapFromUrl(dir_ / "cubemap1.png"), nullptr);
}

// A directory and a FIFO both carry image names but must be refused with kNotAFile. Opening a FIFO
// for reading normally blocks until a writer appears, and this test has none, so a loader that
// opened the pipe before telling what it is would hang here.
TEST_F(LoaderChain, DirectoryAndPipeAreNotImageFiles) {
    std::filesystem::create_directory(dir_ / "cubemap1.png");
    ASSERT_EQ(mkfifo((dir_ / "pipe.png").c_str(), 0600), 0);
    struct {
        const char* name;
        const char* described;
    } const cases[] = {
        {"cubemap1.png", "cubemap1.png: is a directory, not an image file"},
        // Refused without waiting for a writer.
        {"pipe.png", "pipe.png: is a pipe, not an image file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadFailure failure;
        EXPECT_EQ(LoadPixmapFromUrl(dir_ / c.name, &failure), nullptr);
        EXPECT_EQ(failure.kind, LoadFailure::kNotAFile);
        EXPECT_EQ(DescribeLoadFailure(c.name, failure), c.described);
    }
}

// A process with root's privileges can open a file whatever its mode bits, so the load runs
// through RunUnprivileged. The scratch directory is opened to 0755 so the other user gets as far
// as the file and is stopped by its mode 0.
TEST_F(LoaderChain, UnreadableFileCannotBeOpened) {
    WriteFile(dir_ / "cubemap1.png", {1, 2, 3});
    chmod((dir_ / "cubemap1.png").c_str(), 0);
    chmod(dir_.Path().c_str(), 0755);  // the ordinary user reaches the file
    const std::optional<std::string> described = RunUnprivileged([this] {
        LoadFailure failure;
        const bool refused = LoadPixmapFromUrl(dir_ / "cubemap1.png", &failure) == nullptr;
        // The lambda prefixes the message with 'opened: ' whenever the load did not fail with
        // kCannotOpen, so an unexpected outcome shows its own message.
        return std::string(refused && failure.kind == LoadFailure::kCannotOpen ? "" : "opened: ") +
               DescribeLoadFailure("cubemap1.png", failure);
    });
    // The optional equals the string only when RunUnprivileged returned a value and that value is
    // exactly this message.
    EXPECT_EQ(described, "cubemap1.png: cannot open (Permission denied)");
}

// A million pixels a side breaks the 65536-pixel side limit. The message names both limits, with
// the byte limit shown in MiB as MaxImageBytes() shifted right by 20. The third argument is 3 for
// RGB and 4 for RGBA.
TEST_F(LoaderChain, SizeReasonNamesTheLimits) {
    LoadFailure failure;
    EXPECT_FALSE(WithinImageLimits(1000000, 1000000, 3, failure));
    EXPECT_EQ(DescribeLoadFailure("cubemap1.png", failure),
              "cubemap1.png: image too large (1000000 x 1000000; the limit is 65536 pixels a "
              "side and " +
                  std::to_string(MaxImageBytes() >> 20) + " MiB of pixels)");
    // Accepted on any machine: face size 4096, RGBA.
    LoadFailure untouched;
    // 16384 x 12288 is a cross four faces wide and three high. At 4 bytes a pixel that is
    // 805,306,368 bytes, or 768 MiB, which is under the 1 GiB the limit table gives even for
    // unknown memory.
    EXPECT_TRUE(WithinImageLimits(16384, 12288, 4, untouched));
    EXPECT_EQ(untouched.kind, LoadFailure::kNone);
    // Face size 8192, RGB, where half the memory holds its 2.25 GiB.
    EXPECT_EQ(WithinImageLimits(32768, 24576, 3, untouched), MaxImageBytes() >= (9LL << 28));
    // This is 12,884,901,888 bytes, three times the 4 GiB limit the table gives for both 8 GiB and
    // 256 GiB of memory.
    EXPECT_FALSE(WithinImageLimits(65536, 65536, 3, untouched));  // 12 GiB
}

// The cases pin ImageBytesLimitFor. Unknown memory (0) gives 1 GiB. Otherwise the limit is half
// the physical memory, kept at no less than 1 GiB (1 GiB of memory still gives 1 GiB) and no more
// than 4 GiB (8 and 256 GiB both give 4).
TEST_F(LoaderChain, ByteLimitFollowsThePhysicalMemory) {
    constexpr long long kGiB = 1LL << 30;
    const struct {
        long long physical;
        long long limit;
    } cases[] = {
        {0, kGiB},  // not known: what any machine can be asked for
        {kGiB, kGiB},
        {3 * kGiB, 3 * kGiB / 2},
        {6 * kGiB, 3 * kGiB},  // holds a face-size-8192 RGB cross
        {8 * kGiB, 4 * kGiB},
        {256 * kGiB, 4 * kGiB},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageBytesLimitFor(c.physical), c.limit) << c.physical;
    }
    // The page count is widened to long long before the multiply, so the product of a few GiB
    // cannot overflow a 32-bit long.
    EXPECT_EQ(MaxImageBytes(), ImageBytesLimitFor(static_cast<long long>(sysconf(_SC_PHYS_PAGES)) *
                                                  sysconf(_SC_PAGESIZE)));
}

// A reference decode by plain libpng with the loader's transforms (16-bit samples
// stripped to 8, palettes, low bit depths and tRNS expanded, grey widened to colour when
// the pixmap has colour channels), rows packed tightly; nullopt when libpng fails.
struct PngReader {
    // These fields hold the libpng read state and the open file together, so the destructor
    // releases both on every return from ReferencePngDecode, the early ones after a libpng error
    // included.
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    ~PngReader() {
        png_destroy_read_struct(&png, &info, nullptr);
        if (file != nullptr) std::fclose(file);
    }
};

bool ReadReferenceHeader(PngReader& r, int format, png_uint_32& height, size_t& row_bytes) {
    // The error callback's longjmp lands here, so a libpng error while reading the header makes
    // this function return false.
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_init_io(r.png, r.file);
    png_read_info(r.png, r.info);
    png_set_strip_16(r.png);
    png_set_expand(r.png);
    const int colour_type = png_get_color_type(r.png, r.info);
    // Grey and grey-alpha files lack the colour bit and are widened for an RGB or RGBA pixmap. A
    // 16-bit grey-alpha file thus becomes four 8-bit channels.
    if (format != PIXEL_GREY8 && (colour_type & PNG_COLOR_MASK_COLOR) == 0) {
        png_set_gray_to_rgb(r.png);
    }
    // With interlace handling, png_read_image runs every pass, so an interlaced file arrives as
    // whole rows, like a plain one.
    png_set_interlace_handling(r.png);
    // This applies the transforms to info, so the row bytes read next are those of the transformed
    // rows, not the file's.
    png_read_update_info(r.png, r.info);
    height = png_get_image_height(r.png, r.info);
    row_bytes = png_get_rowbytes(r.png, r.info);
    return true;
}

bool ReadReferenceRows(PngReader& r, std::vector<png_bytep>& rows) {
    // The pixel rows get a jump point of their own, so an error partway through the image returns
    // false here.
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_image(r.png, rows.data());
    png_read_end(r.png, nullptr);
    return true;
}

std::optional<Bytes> ReferencePngDecode(const std::string& path, int format) {
    PngReader r;
    r.file = std::fopen(path.c_str(), "rb");
    if (r.file == nullptr) return std::nullopt;
    // The error callback must not return to libpng, so it jumps to whichever jump point was set
    // last. Warnings are dropped.
    r.png = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, nullptr,
        [](png_structp png, png_const_charp) { png_longjmp(png, 1); },
        [](png_structp, png_const_charp) {});
    r.info = png_create_info_struct(r.png);
    png_uint_32 height = 0;
    size_t row_bytes = 0;
    if (!ReadReferenceHeader(r, format, height, row_bytes)) return std::nullopt;
    // One packed buffer, row_bytes per row with no padding, which is the layout SweepFolder
    // compares against.
    Bytes pixels(row_bytes * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + y * row_bytes;
    if (!ReadReferenceRows(r, rows)) return std::nullopt;
    return pixels;
}

// The public suites: every file either loads with a decoded format and a sane
// size, or is refused with a reason; none may crash or raise. Every PNG that loads
// holds exactly the pixels plain libpng decodes from it.
void SweepFolder(const std::string& folder, bool suite_naming) {
    int loaded = 0, refused = 0, compared = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        // Only regular files ending in .png or .jpg are tried.
        if (!entry.is_regular_file() || (extension != ".png" && extension != ".jpg")) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(entry.path().string());
        LoadFailure failure;
        PixmapRef pixmap = LoadPixmapFromUrl(entry.path().string(), &failure);
        if (pixmap != nullptr) {
            ++loaded;
            EXPECT_TRUE(pixmap->format == PIXEL_GREY8 || pixmap->format == PIXEL_RGB888 ||
                        pixmap->format == PIXEL_RGBA8888);
            EXPECT_GT(pixmap->width, 0);
            EXPECT_GT(pixmap->height, 0);
            EXPECT_EQ(failure.kind, LoadFailure::kNone);
            // PngSuite marks its corrupt files with a leading x.
            EXPECT_FALSE(suite_naming && name[0] == 'x') << "a corrupt file loaded";
            const Bytes file_start = ReadFile(entry.path().string());
            // The chain also takes JPEG, so only files that begin with the eight-byte PNG
            // signature are compared; png_sig_cmp returns 0 on a match.
            if (file_start.size() >= 8 && png_sig_cmp(file_start.data(), 0, 8) == 0) {
                const std::optional<Bytes> reference =
                    ReferencePngDecode(entry.path().string(), pixmap->format);
                ASSERT_TRUE(reference.has_value()) << "plain libpng cannot decode it";
                // The reference is packed, but the pixmap's rows lie pitch bytes apart and may end
                // in padding, so each row is compared over width times bytes per pixel. For
                // example, 3 RGB888 pixels at pitch 12 compare 9 bytes and skip 3.
                const size_t row_bytes =
                    static_cast<size_t>(pixmap->width) * BytesPerPixel(pixmap->format);
                // The size is checked first so memcmp never reads past the end of the reference.
                ASSERT_EQ(reference->size(), row_bytes * pixmap->height);
                int rows_differing = 0;
                for (int y = 0; y < pixmap->height; ++y) {
                    rows_differing +=
                        std::memcmp(pixmap->pixels + y * pixmap->pitch,
                                    reference->data() + y * row_bytes, row_bytes) != 0;
                }
                EXPECT_EQ(rows_differing, 0) << "rows that differ from plain libpng's decode";
                ++compared;
            }
        } else {
            ++refused;
            EXPECT_NE(failure.kind, LoadFailure::kNone);
            EXPECT_FALSE(DescribeLoadFailure(name, failure).empty());
        }
    }
    ::testing::Test::RecordProperty("loaded", loaded);
    ::testing::Test::RecordProperty("refused", refused);
    ::testing::Test::RecordProperty("compared_with_libpng", compared);
    std::printf("%s: %d loaded (%d PNGs compared with plain libpng), %d refused\n", folder.c_str(),
                loaded, compared, refused);
    // A folder with no .png or .jpg in it fails here instead of passing with nothing tested.
    EXPECT_GT(loaded + refused, 0);
}

// The test sweeps whichever of the three folders exist and skips when TestDataDir is empty. Only
// png-suite gets the rule that a name starting with x must not load.
TEST_F(LoaderChain, PublicSuitesLoadOrAreRefusedCleanly) {
    const std::string data = TestDataDir();
    if (data.empty()) {
        GTEST_SKIP() << "no public test suites beside the checkout";
    }
    for (const char* folder : {"png-suite", "png-variants", "jpeg"}) {
        SCOPED_TRACE(folder);
        if (std::filesystem::is_directory(data + "/" + folder)) {
            SweepFolder(data + "/" + folder, std::string(folder) == "png-suite");
        }
    }
}

// Every basn file must load at 32 x 32. Its interlaced twin must load to the same format and to
// identical bytes over the whole capacity.
TEST_F(LoaderChain, PngSuiteBasicImagesAllLoad) {
    const std::string suite = TestDataDir() + "/png-suite";
    if (TestDataDir().empty() || !std::filesystem::is_directory(suite)) {
        GTEST_SKIP() << "no PngSuite beside the checkout";
    }
    // basnXXXX are the basic images, ibasnXXXX their interlaced twins: all
    // valid, and each twin must decode to the same bytes.
    int pairs = 0;
    for (auto& entry : std::filesystem::directory_iterator(suite)) {
        const std::string name = entry.path().filename().string();
        // rfind from position 0 can only match at the start, so this is a prefix test, and the
        // i-prefixed twins are not picked up by the loop themselves.
        if (name.rfind("basn", 0) != 0) continue;
        SCOPED_TRACE(name);
        LoadFailure failure;
        PixmapRef pixmap = LoadPixmapFromUrl(entry.path().string(), &failure);
        ASSERT_NE(pixmap, nullptr) << DescribeLoadFailure(name, failure);
        EXPECT_EQ(pixmap->width, 32);
        EXPECT_EQ(pixmap->height, 32);
        const std::string twin_path = suite + "/i" + name;
        // A basic image without a twin counts as loaded but adds no pair.
        if (!std::filesystem::exists(twin_path)) continue;
        PixmapRef twin = LoadPixmapFromUrl(twin_path, &failure);
        ASSERT_NE(twin, nullptr) << DescribeLoadFailure("i" + name, failure);
        ASSERT_EQ(twin->format, pixmap->format);
        EXPECT_EQ(0, std::memcmp(twin->pixels, pixmap->pixels, pixmap->capacity));
        ++pairs;
    }
    EXPECT_GT(pairs, 0);
}

}  // namespace
