// Sources that would cost far more than they hold, end to end: tiny files
// whose headers claim gigabytes are refused from their headers, each in one
// line, quickly and within a small peak of memory (measured on the converter's
// process); and the refusals of a source that is no image the converter reads
// (they name every format it reads) or a damaged one (it names the file).
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "image/codec_registry.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_files.h"

namespace {

namespace fs = std::filesystem;

// Well above what a refusal from the header takes (sanitizer overhead
// included), far below what any of these would take decoded.
constexpr long kBoundedPeakKib = 100 << 10;

// Runs the converter as a child process in folder, with the converter's path put in front of args
// as the program name. DISPLAY and WAYLAND_DISPLAY are empty and leak detection is off, so only
// the refusal reaches stderr. A run that does not finish within the 120000 limit records a failure
// and returns a default ChildResult, so the checks that follow fail instead of dereferencing
// nothing.
ChildResult Convert(std::vector<std::string> args, const std::string& folder) {
    args.insert(args.begin(), C2L_CONVERT_PATH);
    ChildProcess child(
        args, folder,
        {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    std::optional<ChildResult> result = child.Wait(120000);
    EXPECT_TRUE(result.has_value()) << "did not finish";
    return result.value_or(ChildResult{});
}

// Joins C2L_FUZZ_DIR and name with a slash and does not check the file exists. A missing file
// shows up later, when fs::copy_file throws.
std::string Fuzz(const std::string& name) { return std::string(C2L_FUZZ_DIR) + "/" + name; }

// Each test gets a fresh ScratchDir, so files and out.png left by one test cannot affect another.
class ConvertHostileSource : public ::testing::Test {
  protected:
    ScratchDir folder_;
};

// Every source here is a small file whose header claims a huge image. Each case must exit with
// status 1 and print exactly one line. Its peak memory must stay under kBoundedPeakKib, which is
// 100 << 10 = 102400 KiB. No out.png may be left behind. Together these show the refusal comes
// from the header, before any pixel buffer of the claimed size is allocated.
TEST_F(ConvertHostileSource, TinyFilesClaimingGigabytesAreRefusedFromTheirHeaders) {
    // what labels the case in SCOPED_TRACE. The first of args names the input the source is copied
    // to. line is the expected stderr after the "cube2latlon-convert: " prefix.
    struct Case {
        const char* what;
        std::string source;  // copied into the folder as input
        std::vector<std::string> args;
        std::string line;
    } const cases[] = {
        {"285-byte baseline JPEG of 40000 x 30000",
         Fuzz("regressions/jpeg_decoder-baseline-40000x30000-over-one-row-of-blocks.jpg"),
         {"in.jpg", "out.png"},
         "in.jpg: damaged JPEG data (the file holds data for at most 16 of its 30000 rows)"},
        {"161-byte grey JPEG of 65500 x 49125",
         Fuzz("regressions/jpeg_decoder-grey-65500x49125-over-one-row-of-blocks.jpg"),
         {"in.jpg", "out.png"},
         "in.jpg: damaged JPEG data (the file holds data for at most 8 of its 49125 rows)"},
        {"progressive JPEG of 40000 x 30000",
         Fuzz("regressions/jpeg_decoder-progressive-40000x30000-over-one-row-of-blocks.jpg"),
         {"in.jpg", "out.png"},
         "in.jpg: damaged JPEG data (the file holds data for at most 16 of its 30000 rows)"},
        {"30-byte lossless WebP of 16383 x 12287, no shape --from auto knows",
         Fuzz("bombs/lossless-16383x12287-in-30-bytes.webp"),
         {"in.webp", "out.png"},
         "in.webp: a 16383 x 12287 image has none of the shapes --from auto knows (2:1 "
         "equirect, 4:3 hcross, 3:4 vcross, 6:1 c6x1, 1:6 c1x6, 3:2 c3x2); name what it is with "
         "--from: equirect, a layout or a view"},
        {"the same WebP read as a cube map of no known shape",
         Fuzz("bombs/lossless-16383x12287-in-30-bytes.webp"),
         {"in.webp", "out.png", "--from", "cube"},
         "in.webp: a 16383 x 12287 image has none of the shapes --layout auto knows (4:3 "
         "hcross, 3:4 vcross, 6:1 c6x1, 1:6 c1x6, 3:2 c3x2); name its layout with --layout"},
        {"the same WebP named a row of six faces",
         Fuzz("bombs/lossless-16383x12287-in-30-bytes.webp"),
         {"in.webp", "out.png", "--layout", "c6x1"},
         "in.webp: a 16383 x 12287 image does not fit the c6x1 layout (6 x 1 square faces: face "
         "size 12287 needs 73722 x 12287)"},
        {"the same WebP as a cube's front face",
         Fuzz("bombs/lossless-16383x12287-in-30-bytes.webp"),
         {"face-{face}.webp", "out.png"},
         "face-right.webp: a 16383 x 12287 image is not a square face"},
        {"JPEG panorama of 40000 x 20000 into faces",
         Fuzz("regressions/"
              "jpeg_decoder-panorama-40000x20000-over-one-row-of-blocks.jpg"),
         {"in.jpg", "out.png", "--to", "c6x1"},
         "in.jpg: a 40000 x 20000 panorama gives face size 10000, outside 1 to 8192; choose one "
         "with --face-size"},
    };
    // Several cases reuse the same input name, such as in.jpg or in.webp, so every copy
    // overwrites. Without that flag, copy_file would throw on the second case using a name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string input = c.args.front();
        // An input holding {face} is read as six face files, so the same WebP is copied under all
        // six names. The expected refusal names face-right.webp, the first of the six in this
        // order.
        if (input.find("{face}") != std::string::npos) {
            for (const char* face : {"right", "left", "up", "down", "front", "back"}) {
                fs::copy_file(c.source, folder_ / ("face-" + std::string(face) + ".webp"),
                              fs::copy_options::overwrite_existing);
            }
        } else {
            fs::copy_file(c.source, folder_ / input, fs::copy_options::overwrite_existing);
        }
        // Only the converter's own process is measured for peak_kib, not this test.
        const ChildResult result = Convert(c.args, folder_.Path());
        // Status 1 is a refusal of the source itself. The other file's tests use 64 for
        // command-line mistakes.
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "cube2latlon-convert: " + c.line + "\n");
        EXPECT_LT(result.peak_kib, kBoundedPeakKib);
        // A refused source must never leave a partial output behind.
        EXPECT_FALSE(fs::exists(folder_ / "out.png"));
    }
}

}  // namespace

// A BigTIFF of an 8 x 6 RGB cross, written by libtiff.
void WriteBigTiff(const std::string& path) {
    // The "w8" mode asks libtiff for the BigTIFF variant rather than classic TIFF. ASSERT_NE
    // returns from this void function when the open fails.
    TIFF* tiff = TIFFOpen(path.c_str(), "w8");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 8);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 6);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Six rows per strip puts the whole 6-row image in one strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 6);
    // One row is 8 pixels of 3 samples, every sample 200. The same buffer is written for all six
    // rows.
    std::vector<unsigned char> row(8 * 3, 200);
    for (int y = 0; y < 6; ++y) TIFFWriteScanline(tiff, row.data(), y, 0);
    // TIFFClose flushes the strip and writes the directory. The file is not readable until this
    // runs.
    TIFFClose(tiff);
}

// Sources that are not images the converter reads must be refused with a line listing every
// readable format. A damaged file must be refused with a line naming the file. A valid BigTIFF
// must convert.
TEST_F(ConvertHostileSource, RefusalsNameEveryFormatReadAndTheFile) {
    // Both this and the GIF below are short byte strings the converter does not read. The expected
    // refusal for each is "not a ... image".
    WriteFile(folder_ / "sky.bmp", std::string("BM\x36\x00\x0c\x00\x00\x00", 8) + "pixels");
    WriteFile(folder_ / "sky.gif", "GIF89a\x08\x00\x06\x00");
    WriteFile(folder_ / "notes.txt", "hello, panorama\n");
    // A zero-byte file gets its own refusal wording: "(the file is empty)".
    WriteFile(folder_ / "empty.png", "");
    // An OpenEXR file cut in its pixel data.
    const std::string exr = ReadText(Fuzz("seeds/exr/scanline-rle-grey.exr"));
    // Keeping the first two thirds of a valid OpenEXR file leaves its header intact and cuts it
    // inside the pixel data. The refusal therefore comes from reading pixels, not from the header.
    WriteFile(folder_ / "cut.exr", exr.substr(0, exr.size() * 2 / 3));
    WriteBigTiff(folder_ / "big.tif");
    // The expected lines are built from the registry's own list of read codecs. Registering
    // another reader changes the expected text along with the converter's message.
    const std::string formats = ListCodecTitles(CodecUse::kRead);
    struct Case {
        const char* input;
        std::string line;
        std::vector<std::string> more_args;
    } const cases[] = {
        {"sky.bmp", "sky.bmp: not a " + formats + " image", {}},
        {"sky.gif", "sky.gif: not a " + formats + " image", {}},
        {"notes.txt", "notes.txt: not a " + formats + " image", {}},
        {"empty.png", "empty.png: not a " + formats + " image (the file is empty)", {}},
        {"cut.exr",
         "cut.exr: damaged OpenEXR data (Error reading pixel data from image file \"cut.exr\". "
         "the file ends early)",
         {"--to", "c6x1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::vector<std::string> args = {c.input, "out.png"};
        // Extra options go after INPUT and OUTPUT. Only cut.exr uses them, with --to c6x1.
        args.insert(args.end(), c.more_args.begin(), c.more_args.end());
        const ChildResult result = Convert(args, folder_.Path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "cube2latlon-convert: " + c.line + "\n");
    }
    // A BigTIFF is read as libtiff reads it.
    const ChildResult big = Convert({"big.tif", "out.png", "--width", "16"}, folder_.Path());
    // Status 0 with err streamed on failure, then the output's existence, show the BigTIFF was
    // read and written as a 16-wide panorama.
    EXPECT_EQ(big.status, 0) << big.err;
    EXPECT_TRUE(fs::exists(folder_ / "out.png"));
}
