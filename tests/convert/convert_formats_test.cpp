// The converter's file formats end to end: every format written and read back
// by the codec registry (and by name to standard output), an extension no
// writer knows refused before INPUT is opened (seen by strace), GPano XMP in
// the panoramas read back by our reader and by Debian's exiftool and exiv2,
// and the GPano of a source put to use (a cropped panorama read as part of its
// full panorama, a panorama of any aspect taken as it is named, hostile
// packets in each format's place for XMP set aside or refused).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "image/codec_registry.h"
#include "image/deep_loader.h"
#include "image/gpano_xmp.h"
#include "image/png_writer.h"
#include "image/xmp_locate.h"
#include "tests/support/child_process.h"
#include "tests/support/collecting_stream.h"
#include "tests/support/cross_fixtures.h"
#include "tests/support/required_parts.h"
#include "tests/support/scratch_files.h"

namespace {

ChildResult RunProgram(const std::vector<std::string>& argv, const std::string& folder) {
    ChildProcess child(
        argv, folder,
        {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    std::optional<ChildResult> result = child.Wait(120000);
    EXPECT_TRUE(result.has_value()) << "did not finish: " << argv.front();
    return result.value_or(ChildResult{});
}

ChildResult Convert(std::vector<std::string> args, const std::string& folder) {
    args.insert(args.begin(), C2L_CONVERT_PATH);
    return RunProgram(args, folder);
}

struct Decoded {
    std::string codec;  // the registry's name for what the bytes are
    TDeepImage image;
};

Decoded DecodeBytes(const std::string& bytes) {
    Decoded decoded;
    const TImageCodec* codec =
        FindCodecByContent(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    decoded.codec = codec != nullptr ? std::string(codec->name) : "none";
    LoadFailure failure;
    EXPECT_TRUE(LoadDeepImage(bytes, decoded.image, failure)) << failure.detail;
    return decoded;
}

// The difference of two deep images of one size: of any channel (mean:
// averaged over every channel).
float Difference(const TDeepImage& a, const TDeepImage& b, bool with_alpha, bool mean) {
    if (a.pixels == nullptr || b.pixels == nullptr || a.pixels->width != b.pixels->width ||
        a.pixels->height != b.pixels->height) {
        return INFINITY;
    }
    float largest = 0;
    double sum = 0;
    long long count = 0;
    for (int y = 0; y < a.pixels->height; ++y) {
        for (int x = 0; x < a.pixels->width; ++x) {
            for (int c = 0; c < (with_alpha ? 4 : 3); ++c) {
                const float difference =
                    std::fabs(FloatPixel(*a.pixels, x, y)[c] - FloatPixel(*b.pixels, x, y)[c]);
                largest = std::max(largest, difference);
                sum += difference;
                ++count;
            }
        }
    }
    return mean ? static_cast<float>(sum / count) : largest;
}

class ConvertFormats : public ::testing::Test {
  protected:
    void SetUp() override {
        WritePng(*MakeTestCross(32), folder_ / "cross.png");
        ASSERT_EQ(Convert({"cross.png", "pano.png", "--width", "128"}, folder_.Path()).status, 0);
        ASSERT_EQ(Convert({"cross.png", "pano.hdr", "--width", "128"}, folder_.Path()).status, 0);
        ASSERT_EQ(
            Convert({"cross.png", "alpha.png", "--width", "128", "--alpha", "keep"}, folder_.Path())
                .status,
            0);
    }
    ScratchDir folder_;
};

TEST_F(ConvertFormats, EachOutputFormatIsWrittenAndReadBack) {
    struct Case {
        std::vector<std::string> args;  // OUTPUT "-": the bytes come from standard output
        const char* codec;
        const char* reference;  // the same conversion as PNG (or Radiance), to compare with
        int bits;
        bool linear;
        bool alpha;
        // Lossy formats: the mean difference of the channels from the
        // reference's allowed; 0: every channel equal.
        float tolerance;
    } const cases[] = {
        {{"cross.png", "o.jpg"}, "jpeg", "pano.png", 8, false, false, 0.02f},
        {{"cross.png", "o.JPEG", "--quality", "98"}, "jpeg", "pano.png", 8, false, false, 0.01f},
        {{"cross.png", "o.webp"}, "webp", "pano.png", 8, false, false, 0.06f},
        {{"cross.png", "o.webp", "--quality", "100"}, "webp", "pano.png", 8, false, false, 0},
        // An alpha that is opaque throughout, which libwebp does not store.
        {{"cross.png", "o.webp", "--quality", "100", "--alpha", "keep"},
         "webp",
         "alpha.png",
         8,
         false,
         false,
         0},
        {{"cross.png", "o.tif"}, "tiff", "pano.png", 8, false, false, 0},
        // 16 bits keep what the 8-bit reference rounds: half a level at most.
        {{"cross.png", "o.tiff", "--depth", "16", "--compression", "6"},
         "tiff",
         "pano.png",
         16,
         false,
         false,
         1.0f / 510},
        {{"cross.png", "o.tif", "--alpha", "keep"}, "tiff", "alpha.png", 8, false, true, 0},
        // A linear source: floats, kept linear.
        {{"pano.hdr", "o.tif", "--to", "hcross", "--face-size", "32"},
         "tiff",
         "",
         32,
         true,
         false,
         0},
        {{"cross.png", "-", "--format", "webp", "--quality", "100"},
         "webp",
         "pano.png",
         8,
         false,
         false,
         0},
        {{"cross.png", "-", "--format", "jpg"}, "jpeg", "pano.png", 8, false, false, 0.02f},
        {{"cross.png", "-", "--format", "tiff"}, "tiff", "pano.png", 8, false, false, 0},
        {{"cross.png", "o.txt", "--format", "tiff"}, "tiff", "pano.png", 8, false, false, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        const std::string name = args[0] + " " + args[1] + (args.size() > 2 ? " " + args[2] : "");
        SCOPED_TRACE(name);
        if (args[0] == "cross.png") {
            args.insert(args.end(), {"--width", "128"});
        }
        const ChildResult result = Convert(args, folder_.Path());
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const std::string output =
            args[1] == "-" ? result.out : std::string(ReadText(folder_ / args[1]));
        const Decoded decoded = DecodeBytes(output);
        EXPECT_EQ(decoded.codec, c.codec);
        EXPECT_EQ(decoded.image.bits, c.bits);
        EXPECT_EQ(decoded.image.linear, c.linear);
        EXPECT_EQ(decoded.image.alpha, c.alpha);
        if (*c.reference != '\0') {
            const Decoded reference = DecodeBytes(ReadText(folder_ / c.reference));
            EXPECT_LE(Difference(decoded.image, reference.image, c.alpha, c.tolerance > 0),
                      c.tolerance + 1e-6f);
        } else {
            // The float TIFF holds the Radiance values as they are: the same
            // faces as an OpenEXR written from the same panorama.
            ASSERT_EQ(Convert({"--to", "hcross", "pano.hdr", "o.exr", "--face-size", "32"},
                              folder_.Path())
                          .status,
                      0);
            const Decoded exr = DecodeBytes(ReadText(folder_ / "o.exr"));
            // Half floats against floats.
            EXPECT_LE(Difference(decoded.image, exr.image, false, false), 2e-3f);
        }
    }
}

// An 8-bit WebP or TIFF source takes the 8-bit chain as a PNG does: the very
// pixels of a PNG, losslessly in either, convert into the PNG's bytes, both
// ways and with alpha; a grey TIFF too. A 16-bit TIFF still converts.
TEST_F(ConvertFormats, AnEightBitWebpOrTiffConvertsAsThePngOfItsPixels) {
    const PixmapRef cross = MakeTestCross(32);
    const PixmapRef alpha_cross = MakeTestCross(32, PIXEL_RGBA8888);
    const PixmapRef grey_cross = MakeTestCross(32, PIXEL_GREY8);
    auto encode = [&](const TPixmap& pixels, const char* codec, const std::string& name) {
        TEncodeRequest request;
        request.quality = 100;  // WebP lossless
        request.alpha = pixels.format == PIXEL_RGBA8888;
        std::unique_ptr<TCStream> stream = OpenCStream(folder_ / name, "wb");
        ASSERT_NE(stream, nullptr);
        SaveFailure failure;
        ASSERT_TRUE(EncodeImage(*FindCodecByName(codec), pixels, request, *stream, failure));
        ASSERT_TRUE(stream->Flush() && stream->Close());
    };
    WritePng(*alpha_cross, folder_ / "alpha-cross.png");
    WritePng(*grey_cross, folder_ / "grey-cross.png");
    encode(*cross, "webp", "cross.webp");
    encode(*cross, "tiff", "cross.tif");
    encode(*alpha_cross, "webp", "alpha-cross.webp");
    encode(*alpha_cross, "tiff", "alpha-cross.tif");
    encode(*grey_cross, "tiff", "grey-cross.tif");
    const struct {
        std::string png;  // the PNG source; the others hold its pixels
        std::vector<std::string> others;
        std::vector<std::string> args;
    } rows[] = {
        {"cross.png", {"cross.webp", "cross.tif"}, {"--width", "128"}},
        {"cross.png", {"cross.webp", "cross.tif"}, {"--width", "128", "--filter", "lanczos3"}},
        {"alpha-cross.png",
         {"alpha-cross.webp", "alpha-cross.tif"},
         {"--width", "128", "--alpha", "keep"}},
        {"grey-cross.png", {"grey-cross.tif"}, {"--width", "128", "--supersample", "2"}},
        {"pano.png", {}, {"--to", "c3x2", "--face-size", "24"}},
    };
    // The panorama's WebP and TIFF, of the converter's own making.
    ASSERT_EQ(
        Convert({"cross.png", "pano.webp", "--width", "128", "--quality", "100"}, folder_.Path())
            .status,
        0);
    ASSERT_EQ(Convert({"cross.png", "pano.tif", "--width", "128"}, folder_.Path()).status, 0);
    for (const auto& row : rows) {
        std::vector<std::string> others = row.others;
        if (row.png == "pano.png") {
            others = {"pano.webp", "pano.tif"};
        }
        std::vector<std::string> args = {row.png, "from-png.png"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        ASSERT_EQ(Convert(args, folder_.Path()).status, 0);
        for (const std::string& other : others) {
            SCOPED_TRACE(other + " " + row.args[0] + " " + row.args[1]);
            args[0] = other;
            args[1] = "from-other.png";
            const ChildResult result = Convert(args, folder_.Path());
            ASSERT_EQ(result.status, 0) << result.err;
            EXPECT_TRUE(ReadText(folder_ / "from-other.png") == ReadText(folder_ / "from-png.png"));
        }
    }
    // 16 bits in, 8 out: the deep chain reads what the 8-bit decoder refuses.
    ASSERT_EQ(
        Convert({"--to", "hcross", "pano.png", "cross16.tif", "--depth", "16", "--face-size", "32"},
                folder_.Path())
            .status,
        0);
    const ChildResult deep = Convert({"cross16.tif", "o8.png", "--width", "128"}, folder_.Path());
    EXPECT_EQ(deep.status, 0) << deep.err;
}

// Debian's strace, where ./test installs it.
constexpr const char* kStrace = "/usr/bin/strace";

int OpensOf(const std::string& log, const std::string& name) {
    int opens = 0;
    const std::string quoted = "\"" + name + "\"";
    for (size_t at = log.find(quoted); at != std::string::npos; at = log.find(quoted, at + 1)) {
        ++opens;
    }
    return opens;
}

TEST_F(ConvertFormats, AnExtensionNoWriterKnowsIsRefusedBeforeInputIsOpened) {
    if (access(kStrace, X_OK) != 0) {
        C2L_MISSING_PART("strace");
    }
    const std::string formats = "formats: " + ListCodecNames(CodecUse::kWritten);
    const std::vector<std::vector<std::string>> cases = {
        {"cross.png", "out.txt"},
        {"cross.png", "out.gif", "--filter", "bilinear"},
        {"--to", "faces", "cross.png", "out/{face}.bmp"},
        {"cross.png", "out.png.gz", "--depth", "16"},
    };
    for (const std::vector<std::string>& args : cases) {
        const std::string output = args[0] == "--to" ? args[3] : args[1];
        SCOPED_TRACE(output);
        std::vector<std::string> argv = {
            kStrace,         "-f", "-e", "trace=open,openat", "-o", folder_ / "opens.log",
            C2L_CONVERT_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        const ChildResult result = RunProgram(argv, folder_.Path());
        EXPECT_EQ(result.status, 64);
        const std::string extension = output.substr(output.rfind('.'));
        EXPECT_EQ(result.err, "cube2latlon-convert: " + output +
                                  ": no writer knows the extension " + extension + " (" + formats +
                                  "; or name one with --format)\n");
        EXPECT_EQ(OpensOf(ReadText(folder_ / "opens.log"), "cross.png"), 0);
        EXPECT_FALSE(PathExists(folder_ / output));
    }
    // --format names what the extension does not, and a name with no
    // extension (a device, say) is a PNG as before.
    EXPECT_EQ(Convert({"cross.png", "out.txt", "--format", "png", "--width", "16"}, folder_.Path())
                  .status,
              0);
    EXPECT_EQ(DecodeBytes(ReadText(folder_ / "out.txt")).codec, "png");
    EXPECT_EQ(Convert({"cross.png", "/dev/null", "--width", "16"}, folder_.Path()).status, 0);
    const ChildResult unknown = Convert({"cross.png", "-", "--format", "gif"}, folder_.Path());
    EXPECT_EQ(unknown.status, 64);
    EXPECT_NE(
        unknown.err.find("--format needs " + ListCodecNames(CodecUse::kWritten) + ", not \"gif\""),
        std::string::npos)
        << unknown.err;
}

// A tool's "name value" lines (exiv2 -px) or "Name": value pairs (exiftool -j -n).
std::string ToolValue(const std::string& text, const std::string& name) {
    const size_t at = text.find(name);
    if (at == std::string::npos) {
        return "";
    }
    size_t start = text.find_first_not_of(" \":", at + name.size());
    if (name.rfind("Xmp.", 0) == 0) {  // exiv2: type and length come first
        for (int skipped = 0; skipped < 2; ++skipped) {
            start = text.find_first_not_of(' ', text.find(' ', start));
        }
    }
    const size_t end = text.find_first_of("\",\n", start);
    return text.substr(start, end - start);
}

TEST_F(ConvertFormats, APanoramaCarriesGPanoThatOurReaderAndRealToolsRead) {
    const bool have_exiftool = access("/usr/bin/exiftool", X_OK) == 0;
    const bool have_exiv2 = access("/usr/bin/exiv2", X_OK) == 0;
    if (!have_exiftool || !have_exiv2) {
        C2L_MISSING_PART("exiftool and exiv2");
    }
    struct Case {
        std::vector<std::string> args;
        bool carries;
        bool turned;
    } const cases[] = {
        {{"cross.png", "p.jpg", "--yaw", "-30", "--pitch", "10", "--roll", "5"}, true, true},
        {{"cross.png", "p.jpg"}, true, false},
        {{"cross.png", "p.webp", "--yaw", "-30", "--pitch", "10", "--roll", "5"}, true, true},
        {{"cross.png", "p.tif", "--yaw", "-30", "--pitch", "10", "--roll", "5"}, true, true},
        {{"cross.png", "p.png", "--metadata", "gpano"}, true, false},
        // PNG keeps the bytes it always had unless asked; a cube map is no panorama.
        {{"cross.png", "p.png"}, false, false},
        {{"cross.png", "p.jpg", "--metadata", "none"}, false, false},
        {{"--to", "hcross", "pano.png", "p.jpg"}, false, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        const std::string output = args[0] == "--to" ? args[3] : args[1];
        SCOPED_TRACE(output + (args.size() > 2 ? " " + args[2] : ""));
        if (args[0] != "--to") {
            args.insert(args.end(), {"--width", "256", "--filter", "bilinear"});
        }
        std::remove((folder_ / output).c_str());
        ASSERT_EQ(Convert(args, folder_.Path()).status, 0);
        TCStream file(std::fopen((folder_ / output).c_str(), "rb"));
        const std::optional<TGPano> ours = ReadGPanoXmp(ReadXmpPacket(file));
        const std::string exiftool =
            RunProgram({"/usr/bin/exiftool", "-j", "-n", "-XMP-GPano:all", folder_ / output},
                       folder_.Path())
                .out;
        if (!c.carries) {
            EXPECT_FALSE(ours.has_value());
            EXPECT_EQ(exiftool.find("ProjectionType"), std::string::npos) << exiftool;
            continue;
        }
        ASSERT_TRUE(ours.has_value());
        EXPECT_TRUE(ours->IsEquirectangular());
        EXPECT_FALSE(ours->IsCropped());
        EXPECT_EQ(ours->full_width, 256);
        EXPECT_EQ(ours->full_height, 128);
        const std::map<std::string, std::string> expected = {
            {"ProjectionType", "equirectangular"},  {"UsePanoramaViewer", "true"},
            {"FullPanoWidthPixels", "256"},         {"FullPanoHeightPixels", "128"},
            {"CroppedAreaImageWidthPixels", "256"}, {"CroppedAreaImageHeightPixels", "128"},
            {"CroppedAreaLeftPixels", "0"},         {"CroppedAreaTopPixels", "0"},
        };
        for (const auto& [name, value] : expected) {
            EXPECT_EQ(ToolValue(exiftool, "\"" + name + "\""), value) << name << "\n" << exiftool;
        }
        if (c.turned) {
            EXPECT_EQ(ours->heading, 330);
            EXPECT_EQ(ours->pitch, 10);
            EXPECT_EQ(ours->roll, 5);
            EXPECT_EQ(ToolValue(exiftool, "\"PoseHeadingDegrees\""), "330");
            EXPECT_EQ(ToolValue(exiftool, "\"PosePitchDegrees\""), "10");
            EXPECT_EQ(ToolValue(exiftool, "\"PoseRollDegrees\""), "5");
        } else {
            EXPECT_FALSE(ours->heading.has_value());
            EXPECT_EQ(exiftool.find("PoseHeadingDegrees"), std::string::npos);
        }
        if (output == "p.jpg") {
            const std::string exiv2 =
                RunProgram({"/usr/bin/exiv2", "-px", folder_ / output}, folder_.Path()).out;
            EXPECT_EQ(ToolValue(exiv2, "Xmp.GPano.ProjectionType"), "equirectangular") << exiv2;
            EXPECT_EQ(ToolValue(exiv2, "Xmp.GPano.FullPanoWidthPixels"), "256") << exiv2;
            EXPECT_EQ(ToolValue(exiv2, "Xmp.GPano.CroppedAreaImageHeightPixels"), "128") << exiv2;
        }
    }
}

// A cropped panorama, its GPano written by exiftool: a band of a 256 x 128
// panorama's rows 32 .. 95, its left edge a quarter turn in. Converted back into
// a cube map, it gives the full panorama's faces where the band reaches and
// black elsewhere; a panorama named equirectangular is not warned about its
// aspect.
TEST_F(ConvertFormats, APanoramasGPanoPlacesItAndNamesItsAspect) {
    if (access("/usr/bin/exiftool", X_OK) != 0) {
        C2L_MISSING_PART("exiftool");
    }
    ASSERT_EQ(Convert({"cross.png", "full.png", "--width", "256", "--geometry", "centred"},
                      folder_.Path())
                  .status,
              0);
    const Decoded full = DecodeBytes(ReadText(folder_ / "full.png"));
    PixmapRef band = TPixmap::Create(256, 64, PIXEL_RGB888, kRowAlignment);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 256; ++x) {
            WritePixel(*band, x, y, ReadPixel(*full.image.pixels, (x + 64) % 256, y + 32));
        }
    }
    WritePng(*band, folder_ / "band.png");
    auto tag = [&](const std::string& file, const std::vector<std::string>& fields) {
        std::vector<std::string> argv = {"/usr/bin/exiftool", "-q", "-overwrite_original"};
        for (const std::string& field : fields) {
            argv.push_back("-XMP-GPano:" + field);
        }
        argv.push_back(folder_ / file);
        ASSERT_EQ(RunProgram(argv, folder_.Path()).status, 0);
    };
    tag("band.png",
        {"ProjectionType=equirectangular", "FullPanoWidthPixels=256", "FullPanoHeightPixels=128",
         "CroppedAreaImageWidthPixels=256", "CroppedAreaImageHeightPixels=64",
         "CroppedAreaLeftPixels=64", "CroppedAreaTopPixels=32"});

    const std::vector<std::string> back = {"--to", "c6x1", "--face-size", "16"};
    std::vector<std::string> args = back;
    args.insert(args.end(), {"full.png", "faces-full.png"});
    ASSERT_EQ(Convert(args, folder_.Path()).status, 0);
    args = back;
    args.insert(args.end(), {"band.png", "faces-band.png"});
    const ChildResult placed = Convert(args, folder_.Path());
    ASSERT_EQ(placed.status, 0) << placed.err;
    EXPECT_EQ(placed.err, "");  // 2:1 once placed
    const Decoded a = DecodeBytes(ReadText(folder_ / "faces-full.png"));
    const Decoded b = DecodeBytes(ReadText(folder_ / "faces-band.png"));
    ASSERT_EQ(b.image.pixels->width, 96);
    // c6x1: right, left, up, down, front, back. The middle rows of a side face
    // look within 45 degrees of the horizon, inside the band; the centre of
    // the up face looks at the pole, outside it.
    for (int face : {0, 1, 4, 5}) {
        for (int x = face * 16; x < face * 16 + 16; ++x) {
            for (int y = 6; y < 10; ++y) {
                EXPECT_EQ(ReadPixel(*a.image.pixels, x, y), ReadPixel(*b.image.pixels, x, y))
                    << "face " << face << " at " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(ReadPixel(*b.image.pixels, 2 * 16 + 8, 8) & 0xFFFFFF, 0u);
    EXPECT_NE(ReadPixel(*a.image.pixels, 2 * 16 + 8, 8) & 0xFFFFFF, 0u);

    // The band alone is 4:1: read as a panorama without GPano it is warned
    // about, with GPano naming it a whole equirectangular panorama it is not.
    WritePng(*band, folder_ / "wide.png");
    args = back;
    args.insert(args.end(), {"--from", "equirect", "wide.png", "faces-wide.png"});
    EXPECT_NE(Convert(args, folder_.Path()).err.find("is not 2:1"), std::string::npos);
    tag("wide.png",
        {"ProjectionType=equirectangular", "FullPanoWidthPixels=256", "FullPanoHeightPixels=64"});
    const ChildResult named = Convert(args, folder_.Path());
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.err, "");
}

// The packets the fuzz regressions keep, in each format's place for XMP: a
// crop whose top row wrapped an int (which once crashed the converter) is set
// aside with one warning and the image converted whole; a 128 x 64 image
// claiming a 65536 x 16384 panorama is refused in one line at once, for a
// cube map and for a view; and a crop with a full panorama 64 times its size,
// the most taken, converts without a word.
TEST_F(ConvertFormats, AHostileGPanoIsSetAsideOrRefusedInEveryFormat) {
    const std::string found = std::string(C2L_FUZZ_DIR) + "/regressions/xmp_reader-";
    const PixmapRef pixels = TPixmap::Create(128, 64, PIXEL_RGB888, kRowAlignment);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            WritePixel(*pixels, x, y, 0xFF000000u | static_cast<uint32_t>(x * 2 << 16 | y * 4));
        }
    }
    TGPano most = WholePanorama(1024, 512);
    most.cropped_width = 128;
    most.cropped_height = 64;
    most.cropped_left = 960;
    most.cropped_top = 200;
    const std::string packet = GPanoXmpPacket(most);
    const struct {
        std::string extension;
        const char* codec;
    } formats[] = {{".jpg", "jpeg"}, {".png", "png"}, {".webp", "webp"}, {".tif", "tiff"}};
    for (const auto& [extension, codec] : formats) {
        SCOPED_TRACE(extension);
        const std::string crash = found + "crop-top-wraps" + extension;
        ChildResult run = Convert({"--to", "c6x1", crash, "faces.png"}, folder_.Path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "cube2latlon-convert: " + crash +
                               ": its GPano XMP is set aside (its cropped area of 64 rows from row "
                               "2147483600 reaches below its full panorama of 256 x 128); the "
                               "image is read as a whole panorama\n");
        EXPECT_EQ(DecodeBytes(ReadText(folder_ / "faces.png")).image.pixels->width, 6 * 32);

        const std::string bomb = found + "full-out-of-proportion" + extension;
        const std::string refusal = "cube2latlon-convert: " + bomb +
                                    ": its GPano full panorama of 65536 x 16384 is more than 64 "
                                    "times the 128 x 64 image; refused as out of proportion\n";
        for (const std::vector<std::string>& to :
             {std::vector<std::string>{"--to", "c6x1", "--face-size", "64"},
              std::vector<std::string>{"--to", "flat", "--from", "equirect", "--width", "64"}}) {
            std::vector<std::string> args = to;
            args.insert(args.end(), {bomb, "out.png"});
            run = Convert(args, folder_.Path());
            EXPECT_EQ(run.status, 1) << to[1];
            EXPECT_EQ(run.err, refusal) << to[1];
        }

        TEncodeRequest request;
        request.xmp = packet;
        CollectingStream file;
        SaveFailure failure;
        ASSERT_TRUE(EncodeImage(*FindCodecByName(codec), *pixels, request, file, failure));
        std::ofstream(folder_ / ("most" + extension), std::ios::binary) << file.bytes;
        run = Convert({"--to", "c6x1", "--face-size", "16", "most" + extension, "faces.png"},
                      folder_.Path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
}

// A WebP panorama's XMP, chunk by chunk as the container specification lays
// it out (the RIFF size, a VP8X header of 10 bytes first with the XMP flag and
// the canvas, the image chunks, the "XMP " chunk last, each padded to an even
// size) and as libwebp's own reader, webpmux, reads it back: the packet whole,
// and no transparency claimed for an image opaque throughout, even when the
// alpha was asked to be kept (which libwebp then does not store).
TEST_F(ConvertFormats, AWebPsXmpIsLaidOutAsTheContainerWants) {
    if (access("/usr/bin/webpmux", X_OK) != 0) {
        C2L_MISSING_PART("webpmux (Debian package webp)");
    }
    struct Case {
        std::vector<std::string> options;
        const char* image_chunk;
    } const cases[] = {
        {{}, "VP8 "},
        {{"--alpha", "keep"}, "VP8 "},
        {{"--quality", "100"}, "VP8L"},
        {{"--quality", "100", "--alpha", "keep"}, "VP8L"},
    };
    const auto little_endian = [](const std::string& bytes, size_t at, int count) {
        uint32_t value = 0;
        for (int i = count - 1; i >= 0; --i) {
            value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
        }
        return value;
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"cross.png", "p.webp", "--width", "256"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(args.size() > 4 ? args[4] + " " + args.back() : "lossy");
        ASSERT_EQ(Convert(args, folder_.Path()).status, 0);
        const std::string file = ReadText(folder_ / "p.webp");
        ASSERT_GE(file.size(), 30u);
        EXPECT_EQ(file.substr(0, 4), "RIFF");
        EXPECT_EQ(little_endian(file, 4, 4), file.size() - 8);
        EXPECT_EQ(file.substr(8, 4), "WEBP");
        std::vector<std::string> order;
        std::string xmp;
        for (size_t at = 12; at + 8 <= file.size();) {
            const std::string fourcc = file.substr(at, 4);
            const uint32_t size = little_endian(file, at + 4, 4);
            ASSERT_LE(at + 8 + size, file.size()) << fourcc;
            order.push_back(fourcc);
            if (fourcc == "VP8X") {
                ASSERT_EQ(size, 10u);
                EXPECT_EQ(static_cast<uint8_t>(file[at + 8]), 0x04) << "only the XMP flag";
                EXPECT_EQ(little_endian(file, at + 9, 3), 0u);
                EXPECT_EQ(little_endian(file, at + 12, 3), 255u);
                EXPECT_EQ(little_endian(file, at + 15, 3), 127u);
            }
            if (fourcc == "XMP ") {
                xmp = file.substr(at + 8, size);
            }
            at += 8 + size + (size & 1);
            if (at > file.size() - 8) {
                EXPECT_EQ(at, file.size()) << "a chunk padded past the end, or bytes after";
            }
        }
        EXPECT_EQ(order, (std::vector<std::string>{"VP8X", c.image_chunk, "XMP "}));
        TMemoryView view(file.data(), file.size());
        EXPECT_EQ(xmp, ReadXmpPacket(view));
        EXPECT_NE(xmp.find("GPano:ProjectionType=\"equirectangular\""), std::string::npos);

        const std::string info =
            RunProgram({"/usr/bin/webpmux", "-info", folder_ / "p.webp"}, folder_.Path()).out;
        EXPECT_NE(info.find("Features present: XMP metadata\n"), std::string::npos) << info;
        EXPECT_NE(info.find("Size of the XMP metadata: " + std::to_string(xmp.size())),
                  std::string::npos)
            << info;
        std::remove((folder_ / "p.xmp").c_str());
        ASSERT_EQ(RunProgram({"/usr/bin/webpmux", "-get", "xmp", folder_ / "p.webp", "-o",
                              folder_ / "p.xmp"},
                             folder_.Path())
                      .status,
                  0);
        EXPECT_EQ(ReadText(folder_ / "p.xmp"), xmp);
    }
}

}  // namespace
