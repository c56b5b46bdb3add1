// cube2latlon-convert beyond 8-bit RGB, end to end: crosses whose texels encode
// their own positions go in as 16-bit PNG, RGBA PNG, grey with alpha, Radiance
// HDR and OpenEXR (scanline and tiled); every panorama pixel must then be the
// texel CrossSample names, exactly, in the kind of file asked for. Also the
// changes of encoding between HDR and PNG, the other layouts and batches, and
// the refusal of cut and hostile files. The way back (--to) from deep
// panoramas: every face texel the pixel the 8-bit way back chooses, a round
// trip through OpenEXR, and alpha kept through a filter.
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfTiledRgbaFile.h>
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/cube_faces.h"
#include "engine/deep_pass.h"
#include "engine/face_pass.h"
#include "engine/layout_source.h"
#include "image/deep_image.h"
#include "image/deep_png.h"
#include "image/exr_codec.h"
#include "image/hdr_codec.h"
#include "image/stream.h"
#include "projection/centred_geometry.h"
#include "projection/cross_sampler.h"
#include "projection/cube_layouts.h"
#include "projection/face_model.h"
#include "tests/support/child_process.h"
#include "tests/support/cross_fixtures.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/pass_calls.h"
#include "tests/support/scratch_files.h"

namespace {

// Each face is kFace x kFace texels, so every cross made here is 64 x 48. Each texel rule below is
// sized to fit that range.
constexpr int kFace = 16;
// Panoramas compared by FirstMisplaced are kWidth x kWidth / 2 = 128 x 64; a panorama of any other
// size is reported as a mismatch rather than read.
constexpr int kWidth = 128;  // panorama width of every run here
using Texel = std::array<float, 4>;
// The value a texel at (x, y) of the cross holds.
using TexelRule = std::function<Texel(int x, int y)>;

// Runs the converter with args after the program path, with folder as its working directory so
// bare file names resolve inside the scratch folder. If the child does not finish in time, the
// failure is recorded and a default ChildResult comes back, so the caller's checks on exited and
// status fail instead of reading an empty optional.
ChildResult Convert(const std::vector<std::string>& args, const std::string& folder) {
    std::vector<std::string> argv = {C2L_CONVERT_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(argv, folder, {{"DISPLAY", ""}});
    std::optional<ChildResult> result = child.Wait(120000);
    EXPECT_TRUE(result.has_value()) << "the converter did not finish";
    return result.value_or(ChildResult{});
}

// Fills a 4 x 3 face RGBA float cross, 64 x 48, with rule(x, y) at every texel. All four channels
// are copied, so alpha is whatever the rule gives.
PixmapRef MakeCross(const TexelRule& rule) {
    PixmapRef cross = TPixmap::Create(4 * kFace, 3 * kFace, PIXEL_RGBA_FLOAT, kRowAlignment);
    for (int y = 0; y < cross->height; ++y) {
        for (int x = 0; x < cross->width; ++x) {
            const Texel texel = rule(x, y);
            std::copy(texel.begin(), texel.end(), FloatPixel(*cross, x, y));
        }
    }
    return cross;
}

// ASSERT_ in a void helper returns only from this helper. A failed open, encode or close is
// recorded, and the calling test then goes on with a missing or partial file.
void WriteWith(const std::string& path, const std::function<bool(TStream&)>& encode) {
    std::unique_ptr<TCStream> stream = OpenCStream(path, "wb");
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(encode(*stream));
    ASSERT_TRUE(stream->Close());
}

// OpenEXR's own one-call writers, scanline or tiled, for the sources.
void WriteExrWithLibrary(const TPixmap& cross, const std::string& path, bool tiled,
                         Imf::Compression compression) {
    // Imf::Rgba holds half floats, so each float is rounded to half here. The rules written
    // through this function (Linear and its kin) are chosen so that rounding changes nothing.
    std::vector<Imf::Rgba> pixels(static_cast<size_t>(cross.width) * cross.height);
    for (int y = 0; y < cross.height; ++y) {
        for (int x = 0; x < cross.width; ++x) {
            const float* p = FloatPixel(cross, x, y);
            pixels[static_cast<size_t>(y) * cross.width + x] = Imf::Rgba(p[0], p[1], p[2], p[3]);
        }
    }
    if (tiled) {
        // 8 x 8 tiles at a single level: a 64 x 48 cross becomes 8 x 6 tiles, and writeTiles
        // writes every one of them.
        Imf::TiledRgbaOutputFile file(path.c_str(), cross.width, cross.height, 8, 8, Imf::ONE_LEVEL,
                                      Imf::ROUND_DOWN, Imf::WRITE_RGBA, 1, Imath::V2f(0, 0), 1,
                                      Imf::INCREASING_Y, compression);
        // The strides are counted in Rgba elements: one per pixel, cross.width per row, matching
        // the row-major vector filled above.
        file.setFrameBuffer(pixels.data(), 1, cross.width);
        file.writeTiles(0, file.numXTiles() - 1, 0, file.numYTiles() - 1);
    } else {
        Imf::RgbaOutputFile file(path.c_str(), cross.width, cross.height, Imf::WRITE_RGBA, 1,
                                 Imath::V2f(0, 0), 1, Imf::INCREASING_Y, compression);
        file.setFrameBuffer(pixels.data(), 1, cross.width);
        file.writePixels(cross.height);
    }
}

// Picks the decoder by the data's own signature, not by the file name, so an output written
// without an extension (as with --format) is still read. When no signature matches, or decoding
// fails, the failure is recorded with its detail and the image comes back as left by the decoder.
TDeepImage DecodeOutput(const std::string& path) {
    const Bytes bytes = ReadFile(path);
    TDeepImage image;
    LoadFailure failure;
    bool decoded = false;
    if (IsPngData(bytes.data(), bytes.size())) {
        decoded = DecodeDeepPng(bytes.data(), bytes.size(), image, failure);
    } else if (IsHdrData(bytes.data(), bytes.size())) {
        decoded = DecodeHdr(bytes.data(), bytes.size(), image, failure);
    } else if (IsExrData(bytes.data(), bytes.size())) {
        decoded = DecodeExr(bytes.data(), bytes.size(), image, failure);
    }
    EXPECT_TRUE(decoded) << path << ": " << failure.detail;
    return image;
}

// The first panorama pixel that is not the texel the sampler names, as text
// ("" when every one is), comparing channels count (3 or 4).
std::string FirstMisplaced(const TDeepImage& panorama, const TexelRule& expected, int channels) {
    // The size is checked first so that a panorama of the wrong size is described, not indexed
    // past its end.
    const TPixmap& pixels = *panorama.pixels;
    if (pixels.width != kWidth || pixels.height != kWidth / 2) {
        return "a panorama of " + std::to_string(pixels.width) + " x " +
               std::to_string(pixels.height);
    }
    for (int y = 0; y < kWidth / 2; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // CrossSample names the cross texel that panorama sample x, y takes. The sample is
            // stored at column PanoramaColumn(x, kWidth), which need not be x, so the stored pixel
            // is read at that column.
            const CrossSampleResult sample = CrossSample(x, y, kFace, kWidth);
            const Texel want = expected(sample.sx, sample.sy);
            const float* got = FloatPixel(pixels, PanoramaColumn(x, kWidth), y);
            for (int c = 0; c < channels; ++c) {
                // Exact float equality: a nearest conversion must copy values, not approximate
                // them. With channels at 3, alpha is not compared, for outputs that hold none.
                if (got[c] != want[c]) {
                    return "pixel (" + std::to_string(PanoramaColumn(x, kWidth)) + ", " +
                           std::to_string(y) + ") channel " + std::to_string(c) + " is " +
                           std::to_string(got[c]) + ", texel (" + std::to_string(sample.sx) + ", " +
                           std::to_string(sample.sy) + ") holds " + std::to_string(want[c]);
                }
            }
        }
    }
    return "";
}

// Texel rules: each channel a function of the position, exact in the formats used.
Texel Sixteen(int x, int y) {
    // Every channel is k / 65535 for a whole k in 0..65535, so it is an exact 16-bit PNG level. At
    // the cross's far corner x = 63 and y = 47: 63 * 1021 = 64323, 47 * 1361 = 63967, and alpha is
    // 65535 - 441 - 141 = 64953.
    return {(x * 1021) / 65535.0f, (y * 1361) / 65535.0f, ((x * y * 7) & 0xFFFF) / 65535.0f,
            (65535 - x * 7 - y * 3) / 65535.0f};
}
// The same, for positions as wide as a panorama.
Texel WideSixteen(int x, int y) {
    // For positions up to 127 x 63: 127 * 509 = 64643, 63 * 1021 = 64323, and alpha is 65535 - 889
    // - 189 = 64457, all whole 16-bit levels.
    return {(x * 509) / 65535.0f, (y * 1021) / 65535.0f, ((x * y * 7) & 0xFFFF) / 65535.0f,
            (65535 - x * 7 - y * 3) / 65535.0f};
}
Texel EightBit(int x, int y) {
    // Every channel is an 8-bit level. Alpha 255 - x - y stays positive, since x + y is at most 63
    // + 47 = 110, leaving 145.
    return {(x * 3 & 0xFF) / 255.0f, (y * 5 & 0xFF) / 255.0f, ((x ^ y) & 0xFF) / 255.0f,
            (255 - x - y) / 255.0f};
}
Texel EightBitAsSixteen(int x, int y) {
    // Widening multiplies the 8-bit level by 257, the scaling this case expects: level 255 becomes
    // 65535 and level 1 becomes 257. Rounding v * 255 first recovers the whole level from its
    // float.
    Texel t = EightBit(x, y);
    for (float& v : t) {
        v = std::round(v * 255.0f) * 257.0f / 65535.0f;
    }
    return t;
}
// Whole numbers held exactly by RGBE (at most 8 significant bits under the largest
// channel) and by half floats.
Texel Linear(int x, int y) {
    // Colours x + 1 up to 64 and y + 1 up to 48 are whole numbers under 256. Blue is 0.5 and alpha
    // takes only 0, 0.25, 0.5 or 0.75, so every value survives half floats and RGBE unchanged.
    return {static_cast<float>(x + 1), static_cast<float>(y + 1), 0.5f,
            static_cast<float>((x + y) % 4) / 4.0f};
}
// For cases whose source or output is Radiance HDR, which keeps no alpha: alpha read back is then
// 1.
Texel LinearOpaque(int x, int y) {
    Texel t = Linear(x, y);
    t[3] = 1.0f;
    return t;
}

// write makes the source file at the path given. options go after the common arguments, and
// channels is 3 or 4, passed on to FirstMisplaced.
struct NearestCase {
    const char* what;
    std::string source;  // file name in the scratch folder
    std::function<void(const std::string& path)> write;
    std::vector<std::string> options;
    std::string output;
    TexelRule expected;
    int channels;
};

// Each case runs in a fresh scratch folder with exact geometry at width 128. It must exit 0 with
// nothing on stderr and place every texel exactly.
TEST(DeepConvert, NearestConversionsCopyEveryTexelExactly) {
    const PixmapRef sixteen = MakeCross(Sixteen);
    const PixmapRef eight = MakeCross(EightBit);
    const PixmapRef linear = MakeCross(Linear);
    // cross and bits are captured by value because the returned writer is stored in cases and
    // called after this lambda has returned.
    const auto png = [](const PixmapRef& cross, int bits) {
        return [cross, bits](const std::string& path) {
            WriteWith(path, [&](TStream& stream) {
                SaveFailure failure;
                return EncodeDeepPng(*cross, bits, true, 6, stream, failure);
            });
        };
    };
    // Encodes the Linear cross as Radiance HDR. Linear's whole colours fit RGBE exactly, and its
    // alpha is not written.
    const auto hdr = [&](const std::string& path) {
        WriteWith(path, [&](TStream& stream) {
            SaveFailure failure;
            return EncodeHdr(*linear, stream, failure);
        });
    };
    // linear is captured by reference. It lives for the whole test, longer than every stored
    // writer; tiled and compression are copied per writer.
    const auto exr = [&](bool tiled, Imf::Compression compression) {
        return [&, tiled, compression](const std::string& path) {
            WriteExrWithLibrary(*linear, path, tiled, compression);
        };
    };
    // In the last case the output name has no extension, so the file kind comes only from --format
    // exr; DecodeOutput finds it by its signature.
    const std::vector<NearestCase> cases = {
        {"16-bit RGBA PNG kept in 16 bits with alpha",
         "in.png",
         png(sixteen, 16),
         {"--depth", "16", "--alpha", "keep"},
         "out.png",
         Sixteen,
         4},
        {"16-bit RGBA PNG, alpha dropped",
         "in.png",
         png(sixteen, 16),
         {"--depth", "16"},
         "out.png",
         Sixteen,
         3},
        {"8-bit RGBA PNG kept with alpha",
         "in.png",
         png(eight, 8),
         {"--alpha", "keep"},
         "out.png",
         EightBit,
         4},
        {"8-bit RGBA PNG widened to 16 bits (v x 257)",
         "in.png",
         png(eight, 8),
         {"--depth", "16", "--alpha", "keep"},
         "out.png",
         EightBitAsSixteen,
         4},
        {"Radiance HDR to Radiance HDR", "in.hdr", hdr, {}, "out.hdr", Linear, 3},
        {"OpenEXR scanline ZIP to OpenEXR with alpha",
         "in.exr",
         exr(false, Imf::ZIP_COMPRESSION),
         {"--alpha", "keep"},
         "out.exr",
         Linear,
         4},
        {"OpenEXR tiled PIZ to OpenEXR with alpha",
         "in.exr",
         exr(true, Imf::PIZ_COMPRESSION),
         {"--alpha", "keep"},
         "out.exr",
         Linear,
         4},
        {"OpenEXR tiled RLE to Radiance HDR",
         "in.exr",
         exr(true, Imf::RLE_COMPRESSION),
         {},
         "out.hdr",
         LinearOpaque,
         3},
        {"Radiance HDR to OpenEXR through --format",
         "in.hdr",
         hdr,
         {"--format", "exr"},
         "panorama",
         LinearOpaque,
         4},
    };
    // The ASSERT_ below ends the whole test at the first case whose conversion fails; later cases
    // do not run.
    for (const NearestCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir folder;
        c.write(folder / c.source);
        // The input and output come first, then --width and --geometry, then the case's own
        // options.
        std::vector<std::string> args = {c.source,     c.output, "--width", std::to_string(kWidth),
                                         "--geometry", "exact"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ChildResult result = Convert(args, folder.Path());
        ASSERT_TRUE(result.exited && result.status == 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(FirstMisplaced(DecodeOutput(folder / c.output), c.expected, c.channels), "");
    }
}

// Writes cube as 16-bit RGBA PNG (OpenEXR when exr): path for one image, path
// with {face} for six.
void WriteDeepCube(const CubeFaces& cube, const std::string& path, bool exr) {
    // Images are paired with kCubeFaces by index, so the six images of a kFaces cube must come in
    // that order. For any other layout, each image goes to path itself.
    for (size_t i = 0; i < cube.images.size(); ++i) {
        const std::string file =
            cube.layout == CubeLayout::kFaces ? FaceFileName(path, kCubeFaces[i]) : path;
        if (exr) {
            WriteExrWithLibrary(*cube.images[i], file, false, Imf::ZIP_COMPRESSION);
        } else {
            WriteWith(file, [&](TStream& stream) {
                SaveFailure failure;
                return EncodeDeepPng(*cube.images[i], 16, true, 6, stream, failure);
            });
        }
    }
}

// Every layout, named and found by its shape, gives the texels CrossSample names
// in the cross the faces came from, whole.
TEST(DeepConvert, EveryLayoutGivesTheCrossTexels) {
    // PNG runs use Sixteen, which is exact in 16 bits. OpenEXR runs use Linear, which is exact in
    // half floats.
    for (const bool exr : {false, true}) {
        const TexelRule rule = exr ? TexelRule(Linear) : TexelRule(Sixteen);
        const CubeFaces cross{CubeLayout::kHcross, kFace, {MakeCross(rule)}};
        for (const CubeLayout layout : kCubeLayouts) {
            // The input file is named after its layout, with -{face} for the six-file layout, so
            // every layout gets a distinct input name.
            const std::string input = std::string(CubeLayoutName(layout)) +
                                      (layout == CubeLayout::kFaces ? "-{face}" : "") +
                                      (exr ? ".exr" : ".png");
            ScratchDir folder;
            WriteDeepCube(ArrangeFaces(cross, layout), folder / input, exr);
            // The same file is read once with its layout named and once with auto, which must find
            // the layout from the image's shape and give identical texels.
            for (const char* named : {CubeLayoutName(layout), "auto"}) {
                SCOPED_TRACE(input + " read as " + named);
                const std::string output = exr ? "out.exr" : "out.png";
                std::vector<std::string> args = {
                    "--layout",   named,  input,     output,
                    "--alpha",    "keep", "--width", std::to_string(kWidth),
                    "--geometry", "exact"};
                if (!exr) {
                    // Only PNG outputs get --depth 16; for an OpenEXR output that option is a
                    // usage error, as the last test shows.
                    args.insert(args.end(), {"--depth", "16"});
                }
                const ChildResult result = Convert(args, folder.Path());
                ASSERT_TRUE(result.exited && result.status == 0) << result.err;
                EXPECT_EQ(result.err, "");
                EXPECT_EQ(FirstMisplaced(DecodeOutput(folder / output), rule, 4), "");
            }
        }
    }
}

// The filtered deep pass reads a layout's faces as it reads them in the cross:
// a filtered, turned run from c6x1 writes the cross's file byte for byte.
TEST(DeepConvert, FilteredLayoutWritesTheCrossFile) {
    // Both inputs hold the same faces: one as the cross, one rearranged into c6x1. Only the layout
    // differs between the two runs.
    const CubeFaces cross{CubeLayout::kHcross, kFace, {MakeCross(Sixteen)}};
    ScratchDir folder;
    WriteDeepCube(cross, folder / "hcross.png", false);
    WriteDeepCube(ArrangeFaces(cross, CubeLayout::kC6x1), folder / "c6x1.png", false);
    const std::vector<std::string> sampling = {
        "--depth", "16",    "--alpha", "keep",    "--filter",
        "bicubic", "--yaw", "30",      "--width", std::to_string(kWidth)};
    std::vector<std::string> from_cross = {"hcross.png", "a.png"};
    std::vector<std::string> from_layout = {"--layout", "c6x1", "c6x1.png", "b.png"};
    from_cross.insert(from_cross.end(), sampling.begin(), sampling.end());
    from_layout.insert(from_layout.end(), sampling.begin(), sampling.end());
    // Both runs must succeed before their files are compared; bicubic filtering and a 30 degree
    // yaw apply to each.
    for (const auto& args : {from_cross, from_layout}) {
        const ChildResult result = Convert(args, folder.Path());
        ASSERT_TRUE(result.exited && result.status == 0) << result.err;
    }
    // Whole-file byte equality: any difference in sampling, or in how the file is encoded, fails
    // the test.
    EXPECT_EQ(ReadFile(folder / "a.png"), ReadFile(folder / "b.png"));
}

// A batch of deep files: each output the single run's file, in the format asked.
TEST(DeepConvert, BatchWritesEachSingleRunsFile) {
    // Two deep sources of different kinds, converted together into one output folder as OpenEXR.
    ScratchDir folder;
    WriteExrWithLibrary(*MakeCross(Linear), folder / "a.exr", false, Imf::ZIP_COMPRESSION);
    WriteWith(folder / "b.png", [&](TStream& stream) {
        SaveFailure failure;
        return EncodeDeepPng(*MakeCross(Sixteen), 16, true, 6, stream, failure);
    });
    // The output folder exists before the batch run starts.
    std::filesystem::create_directory(folder / "out");
    const std::vector<std::string> deep = {"--alpha", "keep", "--width", std::to_string(kWidth)};
    std::vector<std::string> batch = {"--out-dir", "out", "--format", "exr", "a.exr", "b.png"};
    batch.insert(batch.end(), deep.begin(), deep.end());
    const ChildResult result = Convert(batch, folder.Path());
    // Only the exit status is asserted here, not that the child exited normally.
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    for (const std::string stem : {"a", "b"}) {
        SCOPED_TRACE(stem);
        // Each single run writes stem-single.exr beside the inputs, with the same --alpha and
        // --width as the batch, and the default format for an .exr name.
        std::vector<std::string> single = {stem + (stem == "a" ? ".exr" : ".png"),
                                           stem + "-single.exr"};
        single.insert(single.end(), deep.begin(), deep.end());
        ASSERT_EQ(Convert(single, folder.Path()).status, 0);
        const std::string expected = ReadText(folder / (stem + "-single.exr"));
        // A missing or empty single-run file must not pass by matching an equally empty batch
        // output.
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(ReadText(folder / ("out/" + stem + ".exr")) == expected) << "bytes differ";
    }
}

TEST(DeepConvert, GreyWithAlphaBecomesRgbaOfEqualColour) {
    ScratchDir folder;
    // Alpha is 255 - y, at least 208 on a 48-row cross. Grey g = (4x + y) & 0xFF is copied into
    // all three colour bytes by g * 0x10101.
    PixmapRef grey = TPixmap::Create(4 * kFace, 3 * kFace, PIXEL_RGBA8888, kRowAlignment);
    for (int y = 0; y < grey->height; ++y) {
        for (int x = 0; x < grey->width; ++x) {
            const uint32_t g = (x * 4 + y) & 0xFF;
            WritePixel(*grey, x, y, ((255u - y) << 24) | g * 0x10101u);
        }
    }
    // Written by plain libpng as grey with alpha (colour type 4).
    Bytes row_bytes;
    {
        // The file is written with libpng directly rather than the project's encoder, so it truly
        // uses the grey-with-alpha colour type.
        std::FILE* file = std::fopen((folder / "grey.png").c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_set_IHDR(png, info, grey->width, grey->height, 8, PNG_COLOR_TYPE_GRAY_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        row_bytes.resize(2 * grey->width);
        for (int y = 0; y < grey->height; ++y) {
            for (int x = 0; x < grey->width; ++x) {
                const uint32_t argb = ReadPixel(*grey, x, y);
                // Each pixel is two bytes, grey then alpha. The low byte of the ARGB word is blue,
                // equal to the grey value because all three colour bytes match.
                row_bytes[2 * x] = argb & 0xFF;
                row_bytes[2 * x + 1] = argb >> 24;
            }
            png_write_row(png, row_bytes.data());
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
    }
    const ChildResult result = Convert({"grey.png", "out.png", "--alpha", "keep", "--width",
                                        std::to_string(kWidth), "--geometry", "exact"},
                                       folder.Path());
    ASSERT_TRUE(result.exited && result.status == 0) << result.err;
    // A grey texel must come out as RGBA with all three colours equal to its grey and with its
    // alpha kept.
    const TexelRule expected = [&](int x, int y) {
        const uint32_t argb = ReadPixel(*grey, x, y);
        const float g = (argb & 0xFF) / 255.0f;
        return Texel{g, g, g, (argb >> 24) / 255.0f};
    };
    EXPECT_EQ(FirstMisplaced(DecodeOutput(folder / "out.png"), expected, 4), "");
}

// Float texels that no half or 8-bit value holds stay as they are through the
// pass, on one thread and shared among several.
TEST(DeepConvert, PassCopiesFloatTexelsBitForBit) {
    // Channels such as x + 0.123456789, 3.0e38 (beyond the largest half, 65504) and -1 / (x + 1)
    // show any rounding through half or 8-bit storage.
    const TexelRule rule = [](int x, int y) {
        return Texel{x + 0.123456789f, y * 1e-7f, 3.0e38f, -1.0f / (x + 1)};
    };
    const PixmapRef cross = MakeCross(rule);
    // One job and three jobs must both give every texel unchanged, whatever rows each job is
    // given.
    for (const int jobs : {1, 3}) {
        TDeepImage panorama;
        panorama.pixels = TPixmap::Create(kWidth, kWidth / 2, PIXEL_RGBA_FLOAT, kRowAlignment);
        // The pass is called directly into a float pixmap. No file is involved, so nothing is
        // encoded or rounded on the way.
        RunDeepPixelPass(*cross, kFace, *panorama.pixels, jobs);
        EXPECT_EQ(FirstMisplaced(panorama, rule, 4), "") << "--jobs " << jobs;
    }
}

// Between kinds: linear light into PNG is held to [0, 1] and sRGB-encoded; an
// 8-bit source into HDR is sRGB-decoded.
TEST(DeepConvert, EncodingChangesBetweenLinearAndSrgb) {
    // Each linear value is paired with the 8-bit level it must become. For 0.5, sRGB gives 1.055 *
    // 0.5^(1/2.4) - 0.055 ≈ 0.7354, and 0.7354 * 255 ≈ 187.5, which rounds to 188. For 0.001 the
    // linear segment gives 12.92 * 0.001 * 255 ≈ 3.3, so 3. Values 7 and 1 are held at 255; -2 and
    // NaN become 0.
    struct Row {
        float linear;
        int png_value;
    };
    const std::vector<Row> rows = {{0.0f, 0},  {0.5f, 188}, {1.0f, 255}, {7.0f, 255},
                                   {-2.0f, 0}, {0.001f, 3}, {NAN, 0}};
    // One row of seven pixels, each with all four channels set to its row's linear value.
    PixmapRef pixels = TPixmap::Create(static_cast<int>(rows.size()), 1, PIXEL_RGBA_FLOAT, 4);
    for (size_t i = 0; i < rows.size(); ++i) {
        std::fill_n(FloatPixel(*pixels, static_cast<int>(i), 0), 4, rows[i].linear);
    }
    // The call with (true, false) must turn linear values into clamped sRGB in place. Only channel
    // 0 is checked below.
    ConvertPanoramaEncoding(*pixels, true, false);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(std::lround(FloatPixel(*pixels, static_cast<int>(i), 0)[0] * 255.0f),
                  rows[i].png_value)
            << "linear " << rows[i].linear;
    }
    // And back: 8-bit sRGB 188 decodes to about 0.5.
    PixmapRef back = TPixmap::Create(1, 1, PIXEL_RGBA_FLOAT, 4);
    // 188 / 255 ≈ 0.7373 decodes as ((0.7373 + 0.055) / 1.055)^2.4 ≈ 0.5026, which is within 0.003
    // of 0.5.
    FloatPixel(*back, 0, 0)[0] = 188 / 255.0f;
    ConvertPanoramaEncoding(*back, false, true);
    EXPECT_NEAR(FloatPixel(*back, 0, 0)[0], 0.5f, 0.003f);
}

TEST(DeepConvert, HdrSourceIntoDefaultPngIsEncoded) {
    ScratchDir folder;
    const PixmapRef grey = MakeCross([](int, int) { return Texel{0.5f, 2.0f, 0.0f, 1.0f}; });
    WriteWith(folder / "in.hdr", [&](TStream& stream) {
        SaveFailure failure;
        return EncodeHdr(*grey, stream, failure);
    });
    const ChildResult result = Convert({"in.hdr", "out.png", "--width", "64"}, folder.Path());
    ASSERT_TRUE(result.exited && result.status == 0) << result.err;
    const TDeepImage out = DecodeOutput(folder / "out.png");
    ASSERT_NE(out.pixels, nullptr);
    EXPECT_EQ(out.bits, 8);
    EXPECT_FALSE(out.alpha);
    const float* p = FloatPixel(*out.pixels, 10, 10);
    EXPECT_EQ(std::lround(p[0] * 255), 188);
    EXPECT_EQ(std::lround(p[1] * 255), 255);
    EXPECT_EQ(std::lround(p[2] * 255), 0);
}

// Cut and hostile files: one line, status 1, the old OUTPUT as it was.
TEST(DeepConvert, CutAndHostileFilesAreRefused) {
    ScratchDir folder;
    const PixmapRef linear = MakeCross(Linear);
    WriteWith(folder / "whole.hdr", [&](TStream& stream) {
        SaveFailure failure;
        return EncodeHdr(*linear, stream, failure);
    });
    WriteExrWithLibrary(*linear, folder / "whole.exr", false, Imf::ZIP_COMPRESSION);
    WriteExrWithLibrary(*linear, folder / "tiled.exr", true, Imf::PIZ_COMPRESSION);
    const Bytes hdr = ReadFile(folder / "whole.hdr");
    const Bytes exr = ReadFile(folder / "whole.exr");
    const Bytes tiled = ReadFile(folder / "tiled.exr");
    // Keeps only the first keep bytes, giving a file cut short.
    const auto cut = [](const Bytes& bytes, size_t keep) {
        return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(keep));
    };
    const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    struct Hostile {
        const char* what;
        Bytes bytes;
        const char* says;  // part of the line
    };
    // A valid header claiming a 60000 x 60000 image, with no pixel data after it.
    Bytes huge = text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 60000 +X 60000\n");
    Bytes wide_run = text("#?RADIANCE\n\n-Y 6 +X 8\n");  // a cross's shape
    wide_run.insert(wide_run.end(), {2, 2, 0, 8, 255, 7});
    // For each file, says holds a part of the refusal line that must appear in it.
    const std::vector<Hostile> files = {
        {"Radiance cut in its scanlines", cut(hdr, hdr.size() - 100), "ends early"},
        {"Radiance cut in its header", cut(hdr, 20), "damaged Radiance HDR data"},
        {"Radiance claiming 60000 x 60000", huge, "60000"},
        {"Radiance run beyond its scanline", wide_run, "damaged Radiance HDR data"},
        {"Radiance upside down", text("#?RADIANCE\n\n+Y 4 +X 4\n"), "orientation"},
        {"OpenEXR cut in its pixels", cut(exr, exr.size() - 50), "OpenEXR"},
        {"OpenEXR cut in its header", cut(exr, 40), "damaged OpenEXR data"},
        {"tiled OpenEXR cut", cut(tiled, tiled.size() / 2), "OpenEXR"},
        // 16-bit rows of a cross, then 4 GiB more of zeros: the guard on the
        // inflating past the last row refuses it.
        {"PNG whose image data goes on for 4 GiB past its rows",
         Join({kPngSignature, Ihdr(64, 48, 16, 6), IdatChunks(ZeroBomb(4096)),
               MakeChunk("IEND", {})}),
         "damaged PNG data (compressed image data goes on far past the last row)"},
    };
    for (const Hostile& file : files) {
        SCOPED_TRACE(file.what);
        // The input is called bad, with no extension, so it must be recognised by its contents.
        // old.exr is rewritten before each run so that every case shows the refusal leaves an
        // existing output untouched.
        WriteFile(folder / "bad", file.bytes);
        WriteFile(folder / "old.exr", std::string_view("old"));
        const ChildResult result = Convert({"bad", "old.exr", "--width", "64"}, folder.Path());
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 1);
        // The only newline is the last character, so stderr holds exactly one line.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        EXPECT_EQ(result.err.rfind("cube2latlon-convert: bad: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(file.says), std::string::npos) << result.err;
        EXPECT_EQ(ReadText(folder / "old.exr"), "old");
    }
}

// A panorama of width kWidth whose pixel (x, y) holds rule(x, y).
PixmapRef MakePanorama(const TexelRule& rule) {
    // Same layout as MakeCross, but 128 x 64 with pixel (x, y) = rule(x, y), for runs that read a
    // panorama.
    PixmapRef panorama = TPixmap::Create(kWidth, kWidth / 2, PIXEL_RGBA_FLOAT, kRowAlignment);
    for (int y = 0; y < panorama->height; ++y) {
        for (int x = 0; x < panorama->width; ++x) {
            const Texel texel = rule(x, y);
            std::copy(texel.begin(), texel.end(), FloatPixel(*panorama, x, y));
        }
    }
    return panorama;
}

// The images a cube-map OUTPUT names: one, or six for {face}.
std::vector<std::string> OutputFiles(CubeLayout layout, const std::string& output) {
    // The names follow WriteDeepCube's naming, in kCubeFaces order, to match the order of the
    // pass's images.
    if (layout != CubeLayout::kFaces) {
        return {output};
    }
    std::vector<std::string> files;
    for (const CubeFace face : kCubeFaces) {
        files.push_back(FaceFileName(output, face));
    }
    return files;
}

// The way back with nearest: every texel of every layout holds, whole, the
// panorama pixel the 8-bit way back chooses for it. The 8-bit pass runs here on
// a panorama whose pixels spell their own column and row (blue marks a face
// texel), so its faces say which pixel each texel took; the blocks holding no
// face stay 0.
TEST(DeepConvert, WayBackTakesThePixelsOfThe8BitWayBack) {
    // Red holds the column (under 128, so it fits a byte), green holds the row, and blue 0xFF
    // marks a pixel that came from the panorama.
    PixmapRef positions = TPixmap::Create(kWidth, kWidth / 2, PIXEL_RGB888, kRowAlignment);
    for (int y = 0; y < positions->height; ++y) {
        for (int x = 0; x < positions->width; ++x) {
            WritePixel(*positions, x, y, 0xFF000000u | x << 16 | y << 8 | 0xFF);
        }
    }
    struct Source {
        const char* file;
        TexelRule rule;
        std::vector<std::string> options;
        const char* extension;
    };
    // WideSixteen is exact in 16 bits across 128 x 64 positions. Linear's colours reach only 128
    // and 64 there, which half floats hold exactly.
    const std::vector<Source> sources = {
        {"pano.png", WideSixteen, {"--depth", "16", "--alpha", "keep"}, ".png"},
        {"pano.exr", Linear, {"--alpha", "keep"}, ".exr"},
    };
    for (const Source& source : sources) {
        ScratchDir folder;
        const PixmapRef panorama = MakePanorama(source.rule);
        if (std::string(source.extension) == ".exr") {
            WriteExrWithLibrary(*panorama, folder / source.file, false, Imf::ZIP_COMPRESSION);
        } else {
            WriteWith(folder / source.file, [&](TStream& stream) {
                SaveFailure failure;
                return EncodeDeepPng(*panorama, 16, true, 6, stream, failure);
            });
        }
        for (const CubeLayout layout : kCubeLayouts) {
            const std::string output = std::string("out") +
                                       (layout == CubeLayout::kFaces ? "-{face}" : "") +
                                       source.extension;
            SCOPED_TRACE(std::string(source.file) + " --to " + CubeLayoutName(layout));
            std::vector<std::string> args = {
                "--to", CubeLayoutName(layout), source.file, output, "--filter", "nearest"};
            args.insert(args.end(), source.options.begin(), source.options.end());
            const ChildResult result = Convert(args, folder.Path());
            ASSERT_TRUE(result.exited && result.status == 0) << result.err;
            EXPECT_EQ(result.err, "");

            // The reference faces are kWidth / 4 = 32 texels. The size checks below require the
            // converter's faces to match, since no --face-size is passed.
            CubeFaces chosen = CreateCubeFaces(layout, kWidth / 4, PIXEL_RGB888);
            // The 8-bit nearest pass over the position panorama: each face texel then holds the
            // column and row of the pixel that pass took.
            RunCubePass(*positions, chosen);
            const std::vector<std::string> files = OutputFiles(layout, output);
            for (size_t i = 0; i < files.size(); ++i) {
                const TDeepImage written = DecodeOutput(folder / files[i]);
                ASSERT_NE(written.pixels, nullptr);
                const TPixmap& choice = *chosen.images[i];
                ASSERT_EQ(written.pixels->width, choice.width);
                ASSERT_EQ(written.pixels->height, choice.height);
                std::string misplaced;
                for (int y = 0; y < choice.height && misplaced.empty(); ++y) {
                    for (int x = 0; x < choice.width && misplaced.empty(); ++x) {
                        const uint32_t pixel = ReadPixel(choice, x, y);
                        // Column and row are read back out of red and green. A texel with blue 0
                        // was never written, so the deep output must hold zero in every channel
                        // there.
                        const Texel want = (pixel & 0xFF) != 0
                                               ? source.rule(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF)
                                               : Texel{0, 0, 0, 0};
                        const float* got = FloatPixel(*written.pixels, x, y);
                        // All four channels must equal the source pixel exactly; only the first
                        // misplaced texel of each file is reported.
                        if (!std::equal(want.begin(), want.end(), got)) {
                            misplaced = files[i] + " texel (" + std::to_string(x) + ", " +
                                        std::to_string(y) + ")";
                        }
                    }
                }
                EXPECT_EQ(misplaced, "");
            }
        }
    }
}

// Forward then back through OpenEXR with the centred geometry: every texel
// whose panorama pixel was filled from that same texel comes back within one
// half-float rounding of its value (the panorama and the faces are half).
TEST(DeepConvert, RoundTripThroughExrKeepsTheTexels) {
    // Every channel stays small enough for half floats, for example x * 1.37 + 0.1 ≈ 86.4 at x =
    // 63, so errors come from rounding alone.
    const TexelRule rule = [](int x, int y) {
        return Texel{x * 1.37f + 0.1f, y * 0.731f + 0.05f, (x + y) * 0.013f, 1.0f - x / 256.0f};
    };
    ScratchDir folder;
    const PixmapRef cross = MakeCross(rule);
    WriteExrWithLibrary(*cross, folder / "cross.exr", false, Imf::ZIP_COMPRESSION);
    const int width = 8 * kFace;  // the panorama resolves every face texel nearly
    // First the cross goes to a centred nearest panorama, 128 wide. Then that panorama goes back
    // to a 16-texel cross, again with nearest, keeping alpha.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"cross.exr", "pano.exr", "--geometry", "centred", "--filter", "nearest", "--alpha",
              "keep", "--width", std::to_string(width)},
             {"--to", "hcross", "pano.exr", "back.exr", "--alpha", "keep", "--face-size",
              std::to_string(kFace), "--filter", "nearest"}}) {
        const ChildResult result = Convert(args, folder.Path());
        ASSERT_TRUE(result.exited && result.status == 0) << result.err;
    }
    const TDeepImage back = DecodeOutput(folder / "back.exr");
    ASSERT_NE(back.pixels, nullptr);
    // Inverts PanoramaColumn: for each stored column, the sample x whose pixel lands there, which
    // is what CentredCubeTexel takes.
    std::vector<int> sample_of_column(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        sample_of_column[static_cast<size_t>(PanoramaColumn(x, width))] = x;
    }
    int exact = 0;
    for (const CubeFace face : kCubeFaces) {
        const FaceBlock block = CrossBlockOf(face);
        for (int v = 0; v < kFace; ++v) {
            for (int u = 0; u < kFace; ++u) {
                // CentredPanoramaPixel gives the pixel the way back reads for texel (u, v) of
                // face. CentredCubeTexel gives the texel the forward pass filled that pixel from.
                // Texels whose pixel came from elsewhere are skipped, as their values belong to a
                // neighbour.
                const PanoramaPixel pixel = CentredPanoramaPixel(face, u, v, kFace, width);
                const CubeTexel read = CentredCubeTexel(
                    sample_of_column[static_cast<size_t>(pixel.column)], pixel.row, kFace, width);
                if (read.face != face || read.u != u || read.v != v) {
                    continue;
                }
                ++exact;
                const int x = block.column * kFace + u;
                const int y = block.row * kFace + v;
                const Texel want = rule(x, y);
                const float* got = FloatPixel(*back.pixels, x, y);
                for (int c = 0; c < 4; ++c) {
                    // Half floats carry 11 significant bits, so one rounding to nearest errs by at
                    // most 2^-11 of the value. Later writes of a value already in half leave it as
                    // it is.
                    ASSERT_LE(std::fabs(got[c] - want[c]), std::ldexp(std::fabs(want[c]), -11))
                        << "texel (" << x << ", " << y << ") channel " << c;
                }
            }
        }
    }
    // At least three quarters of all face texels must have made the exact round trip; with six
    // faces of 16 x 16 that is 1152 of 1536.
    EXPECT_GT(exact, kCubeFaceCount * kFace * kFace * 3 / 4);
}

// Alpha kept through a bilinear way back: where opaque white meets transparent
// black, the texels between are white with partial alpha, never grey.
TEST(DeepConvert, WayBackWithAlphaLeavesNoDarkFringe) {
    ScratchDir folder;
    // Stripes eight columns wide: columns 0 to 7 are opaque white, 8 to 15 transparent black, and
    // so on across the 128 columns.
    const PixmapRef panorama = MakePanorama([](int x, int) {
        return (x / 8) % 2 == 0 ? Texel{1, 1, 1, 1} : Texel{0, 0, 0, 0};
    });
    WriteExrWithLibrary(*panorama, folder / "pano.exr", false, Imf::ZIP_COMPRESSION);
    const ChildResult result =
        Convert({"--to", "c6x1", "pano.exr", "out.exr", "--alpha", "keep", "--filter", "bilinear"},
                folder.Path());
    ASSERT_TRUE(result.exited && result.status == 0) << result.err;
    const TDeepImage out = DecodeOutput(folder / "out.exr");
    ASSERT_NE(out.pixels, nullptr);
    int partial = 0;
    for (int y = 0; y < out.pixels->height; ++y) {
        for (int x = 0; x < out.pixels->width; ++x) {
            const float* texel = FloatPixel(*out.pixels, x, y);
            // Fully transparent texels carry no colour to check.
            if (texel[3] <= 0) {
                continue;
            }
            // Counts texels whose alpha lies strictly between transparent and nearly opaque, the
            // ones filtering has blended.
            partial += texel[3] < 0.99f;
            for (int c = 0; c < 3; ++c) {
                // Any texel with some alpha must keep its colour at 1 within 1e-3. Blending in the
                // black of transparent pixels would darken it.
                ASSERT_NEAR(texel[c], 1.0f, 1e-3f) << "texel (" << x << ", " << y << ")";
            }
        }
    }
    // Requires at least one blended texel, so that the colour check above has been tested on a
    // real edge.
    EXPECT_GT(partial, 0) << "no texel between opaque and transparent";
}

// A cut OpenEXR panorama: one line, status 1, the old cube map as it was.
TEST(DeepConvert, WayBackRefusesACutPanorama) {
    ScratchDir folder;
    WriteExrWithLibrary(*MakePanorama(Linear), folder / "whole.exr", false, Imf::ZIP_COMPRESSION);
    const Bytes whole = ReadFile(folder / "whole.exr");
    // The cut drops the last 50 bytes, leaving a truncated OpenEXR panorama.
    WriteFile(folder / "cut.exr", Bytes(whole.begin(), whole.end() - 50));
    WriteFile(folder / "old.exr", std::string_view("old"));
    // The refusal must come on one line, naming the program and cut.exr, with exit status 1, and
    // must leave old.exr holding old.
    const ChildResult result = Convert({"--to", "hcross", "cut.exr", "old.exr"}, folder.Path());
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_EQ(result.err.rfind("cube2latlon-convert: cut.exr: ", 0), 0u) << result.err;
    EXPECT_EQ(ReadText(folder / "old.exr"), "old");
}

TEST(DeepConvert, OptionsOutputCannotHoldAreUsageErrors) {
    ScratchDir folder;
    // Each option is one the output kind cannot carry, or names an unknown kind: alpha in HDR or
    // JPEG, 16 bits in OpenEXR or WebP, and gif.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"in.png", "out.hdr", "--alpha", "keep"},
                                               {"in.png", "out.exr", "--depth", "16"},
                                               {"in.png", "out.png", "--format", "gif"},
                                               {"in.png", "out.jpg", "--alpha", "keep"},
                                               {"in.png", "out.webp", "--depth", "16"}}) {
        // in.png is never written, so status 64 must come from the options alone, whatever would
        // happen on reading the input.
        const ChildResult result = Convert(args, folder.Path());
        EXPECT_EQ(result.status, 64) << args[1];
    }
}

}  // namespace
