// cube2latlon-convert with cube-map layouts, end to end: the sample scene in
// every layout (named or detected) converts to the cross's bytes, the way back
// with --to writes every layout and gives the faces again, and every source that
// does not fit is refused with one line naming what was found and expected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/cube_faces.h"
#include "engine/layout_source.h"
#include "image/loader.h"
#include "tests/convert/converter_refusal.h"
#include "tests/support/child_process.h"
#include "tests/support/cross_fixtures.h"
#include "tests/support/pass_calls.h"
#include "tests/support/scratch_files.h"
#include "tools/sample_cross.h"

namespace {

// Empty display variables keep every child run of the converter from reaching a display.
const std::map<std::string, std::string> kNoDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};

// Unlike the other file's helper, this copies args after the program path rather than taking them
// by value. It allows 300000 for a run, since several cases here render full panoramas.
ChildResult Convert(const std::vector<std::string>& args, const std::string& folder) {
    std::vector<std::string> argv = {C2L_CONVERT_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(argv, folder, kNoDisplay);
    std::optional<ChildResult> result = child.Wait(300000);
    EXPECT_TRUE(result.has_value()) << "program did not finish";
    return result.value_or(ChildResult{});
}

// Writes faces as PNG: path for one image, path with {face} for six.
void WriteCube(const CubeFaces& faces, const std::string& path) {
    // Every layout but kFaces is one image, written to path as is. kFaces writes each of the six
    // images to path with {face} replaced by that face's name.
    if (faces.layout != CubeLayout::kFaces) {
        WritePng(*faces.images.front(), path);
        return;
    }
    for (const CubeFace face : kCubeFaces) {
        WritePng(ImageOf(faces, face), FaceFileName(path, face));
    }
}

// Adapts LoadPixmapFromUrl to the loader callback LoadCubeSource takes, passing failure's address
// so a failed load can report why.
PixmapRef LoadImage(const std::string& name, LoadFailure& failure) {
    return LoadPixmapFromUrl(name, &failure);
}

// The layout's name plus ".png". The faces layout instead gets "-{face}.png", so one name stands
// for its six files.
std::string FileNameFor(CubeLayout layout) {
    return std::string(CubeLayoutName(layout)) +
           (layout == CubeLayout::kFaces ? "-{face}.png" : ".png");
}

class ConvertLayoutCli : public ::testing::Test {
  protected:
    // The in-process loads (LoadPixmapFromUrl, LoadCubeSource) need the pixmap loaders installed
    // before any test body runs.
    void SetUp() override { InstallPixmapLoaders(); }
    ScratchDir folder_;
};

// The converter's own output for the hcross sample is the reference. Every layout holding the same
// faces, whether named or detected, must give those exact bytes.
TEST_F(ConvertLayoutCli, TheSampleInEveryLayoutConvertsToTheCrossBytes) {
    const int s = 24;
    const CubeFaces cross{CubeLayout::kHcross, s, {RenderSampleCross(s)}};
    WritePng(*cross.images.front(), folder_ / "cross.png");
    // The expected bytes come from the converter itself, not from an in-process pass. Any
    // difference then comes from reading the layout, not from encoding.
    ASSERT_EQ(Convert({"cross.png", "expected.png", "--width", "256"}, folder_.Path()).status, 0);
    const std::string expected = ReadText(folder_ / "expected.png");
    ASSERT_FALSE(expected.empty());
    for (const CubeLayout layout : kCubeLayouts) {
        const std::string input = FileNameFor(layout);
        // ArrangeFaces moves the cross's face images into the other layout's positions. The
        // converter therefore sees the same texels in a different arrangement.
        WriteCube(ArrangeFaces(cross, layout), folder_ / input);
        // Named on one thread, found by its shape on three: the rows shared
        // among threads give the same bytes.
        for (const auto& [named, jobs] : {std::pair{std::string(CubeLayoutName(layout)), "1"},
                                          std::pair{std::string("auto"), "3"}}) {
            // Each layout is read twice: by name on one job, and by --layout auto on three. Both
            // must equal the single reference, which checks detection and that splitting rows
            // across threads changes no byte.
            SCOPED_TRACE(input + " read as " + named + " with --jobs " + jobs);
            const ChildResult result =
                Convert({"--layout", named, input, "out.png", "--width", "256", "--jobs", jobs},
                        folder_.Path());
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            EXPECT_TRUE(ReadText(folder_ / "out.png") == expected) << "bytes differ";
        }
    }
    // Standard input, with the time asked for.
    ChildProcess piped({"/bin/sh", "-c", "\"$1\" --layout c3x2 - - --width 256 --time < c3x2.png",
                        "sh", C2L_CONVERT_PATH},
                       folder_.Path(), kNoDisplay);
    // The shell passes the converter's path as $1 and redirects c3x2.png into it. "- -" makes
    // INPUT standard input and OUTPUT standard output.
    const std::optional<ChildResult> result = piped.Wait(300000);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, 0) << result->err;
    // With OUTPUT "-", the PNG bytes arrive on stdout, so out is compared with the reference
    // file's bytes.
    EXPECT_TRUE(result->out == expected) << "bytes from standard input differ";
    // rfind with position 0 checks only that stderr starts with "load ", the first line of the
    // --time report. That line also shows --time writes to stderr and not into the image on
    // stdout.
    EXPECT_EQ(result->err.rfind("load ", 0), 0u) << result->err;
}

// The converter's filtered output is compared pixel for pixel with the in-process passes under the
// same sampling, both from cross to panorama and back to a c6x1 cube map.
TEST_F(ConvertLayoutCli, FilteredRunsWriteTheFilteredPassBytesBothWays) {
    const int s = 8;
    const CubeFaces cross{CubeLayout::kHcross, s, {MakeTestCross(s)}};
    WritePng(*cross.images.front(), folder_ / "cross.png");
    // Bicubic filter, 2 times supersampling and a rotation of {10, -5, 0}, matching the --filter,
    // --supersample, --yaw and --pitch given in options below.
    const SamplingOptions sampling{SampleFilter::kBicubic, 2, {10, -5, 0}};
    PixmapRef expected = TPixmap::Create(128, 64, PIXEL_RGB888, 4);
    // The in-process pass runs on one job while the converter gets --jobs=2. Equality also shows
    // the result does not depend on the job count.
    RunFilteredPanoramaPass(cross, sampling, *expected, 1);
    const std::vector<std::string> options = {"--filter", "bicubic", "--supersample", "2",
                                              "--yaw",    "10",      "--pitch",       "-5"};
    std::vector<std::string> forward = {"cross.png", "pano.png", "--width=128", "--jobs=2"};
    forward.insert(forward.end(), options.begin(), options.end());
    const ChildResult result = Convert(forward, folder_.Path());
    ASSERT_EQ(result.status, 0) << result.err;
    const PixmapRef written = LoadPixmapFromUrl(folder_ / "pano.png");
    ASSERT_TRUE(written);
    // FirstDifference returns -1 when no pixel differs.
    EXPECT_EQ(FirstDifference(*written, *expected), -1);

    CubeFaces expected_back = CreateCubeFaces(CubeLayout::kC6x1, s, PIXEL_RGB888);
    // The way back starts from the in-process panorama. That is the same image the converter wrote
    // to pano.png, as the check just above shows, so both passes read identical input.
    RunFilteredCubePass(*expected, sampling, expected_back, 1);
    std::vector<std::string> back = {"--to", "c6x1", "pano.png", "back.png", "--face-size=8"};
    back.insert(back.end(), options.begin(), options.end());
    ASSERT_EQ(Convert(back, folder_.Path()).status, 0);
    const PixmapRef written_back = LoadPixmapFromUrl(folder_ / "back.png");
    ASSERT_TRUE(written_back);
    EXPECT_EQ(FirstDifference(*written_back, *expected_back.images.front()), -1);
}

// With centred geometry, nearest filtering and a 256-wide panorama, every face texel is resolved.
// Each layout written back must hold the original faces exactly.
TEST_F(ConvertLayoutCli, ThePanoramaGoesBackIntoEveryLayoutAsTheSameFaces) {
    // A panorama fine enough to resolve every texel gives every face texel back.
    const int s = 8;
    const CubeFaces cross{CubeLayout::kHcross, s, {MakeTestCross(s)}};
    WritePng(*cross.images.front(), folder_ / "cross.png");
    // 256 across for four faces of 8 gives 8 panorama pixels per face texel, enough for nearest
    // sampling to land back on each texel.
    const ChildResult forward = Convert(
        {"cross.png", "pano.png", "--geometry", "centred", "--filter", "nearest", "--width=256"},
        folder_.Path());
    ASSERT_EQ(forward.status, 0) << forward.err;
    for (const CubeLayout layout : kCubeLayouts) {
        SCOPED_TRACE(CubeLayoutName(layout));
        const std::string output = FileNameFor(layout);
        const ChildResult result = Convert({"--to", CubeLayoutName(layout), "pano.png", output,
                                            "--face-size", "8", "--filter", "nearest"},
                                           folder_.Path());
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        // The written file is read in-process as the layout it was asked for, which also checks
        // its shape and face size.
        const CubeSource written = LoadCubeSource(folder_ / output, output, layout, LoadImage);
        ASSERT_EQ(written.refusal, "");
        const CubeFaces expected = ArrangeFaces(cross, layout);
        ASSERT_EQ(written.faces.face_size, s);
        // One image for single-image layouts, six for faces. Each is compared in the order
        // ArrangeFaces gives.
        for (size_t i = 0; i < expected.images.size(); ++i) {
            EXPECT_EQ(FirstDifference(*written.faces.images[i], *expected.images[i]), -1)
                << "image " << i;
        }
    }
    // The default face size is the panorama width / 4.
    ASSERT_EQ(Convert({"--to", "c6x1", "pano.png", "wide.png"}, folder_.Path()).status, 0);
    const PixmapRef wide = LoadPixmapFromUrl(folder_ / "wide.png");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width, 6 * 64);
    EXPECT_EQ(wide->height, 64);
}

// Each case must be refused with one line naming what was found and what was expected, and must
// leave no out.png.
TEST_F(ConvertLayoutCli, RefusesWhatDoesNotFitWithWhatWasFoundAndExpected) {
    // The images are filled with 0x40, since only their sizes and pixel formats matter to these
    // refusals.
    const auto blank = [this](int width, int height, int format, const std::string& name) {
        PixmapRef image = TPixmap::Create(width, height, format, 4);
        std::memset(image->pixels, 0x40, image->capacity);
        WritePng(*image, folder_ / name);
    };
    blank(300, 401, PIXEL_RGB888, "tall.png");
    blank(600, 99, PIXEL_RGB888, "strip.png");
    blank(500, 500, PIXEL_RGB888, "square.png");
    blank(200, 100, PIXEL_RGB888, "pano.png");
    blank(200, 100, PIXEL_RGB888, "front.png");
    blank(2, 1, PIXEL_RGB888, "tiny-pano.png");
    // All four sets start as six matching 16 x 16 RGB faces. The lines below then break exactly
    // one face in each set.
    for (const char* face : {"right", "left", "up", "down", "front", "back"}) {
        blank(16, 16, PIXEL_RGB888, std::string("sizes-") + face + ".png");
        blank(16, 16, PIXEL_RGB888, std::string("formats-") + face + ".png");
        blank(16, 16, PIXEL_RGB888, std::string("oblong-") + face + ".png");
        blank(16, 16, PIXEL_RGB888, std::string("missing-") + face + ".png");
    }
    // This replaces only the down face of the sizes set, so its six faces differ in size.
    blank(8, 8, PIXEL_RGB888, "sizes-down.png");
    blank(16, 16, PIXEL_GREY8, "formats-front.png");
    blank(16, 12, PIXEL_RGB888, "oblong-up.png");
    // Removes the back face, so the missing set lacks exactly one file.
    std::remove((folder_ / "missing-back.png").c_str());

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string line;  // stderr, after "cube2latlon-convert: "
    };
    const std::string shapes = "(4:3 hcross, 3:4 vcross, 6:1 c6x1, 1:6 c1x6, 3:2 c3x2)";
    // Worked sizes: 300 x 401 as vcross has face 300 / 3 = 100, needing 300 x 400. 600 x 99 as
    // c6x1 has face 99, needing 6 x 99 = 594 across. 200 x 100 as c3x2 has face 66, needing 198 x
    // 132. Status 64 marks a mistake in the command line. Status 1 marks a source that does not
    // fit.
    const Case cases[] = {
        {{"--layout", "vcross", "tall.png", "out.png"},
         1,
         "tall.png: a 300 x 401 image does not fit the vcross layout (3 x 4 square faces: face "
         "size 100 needs 300 x 400)"},
        {{"--layout", "c6x1", "strip.png", "out.png"},
         1,
         "strip.png: a 600 x 99 image does not fit the c6x1 layout (6 x 1 square faces: face "
         "size 99 needs 594 x 99)"},
        {{"--layout", "c3x2", "pano.png", "out.png"},
         1,
         "pano.png: a 200 x 100 image does not fit the c3x2 layout (3 x 2 square faces: face "
         "size 66 needs 198 x 132)"},
        {{"--layout", "auto", "square.png", "out.png"},
         1,
         "square.png: a 500 x 500 image has none of the shapes --layout auto knows " + shapes +
             "; name its layout with --layout"},
        {{"--layout", "faces", "sizes-{face}.png", "out.png"},
         1,
         "sizes-down.png: a 8 x 8 face, but sizes-right.png is 16 x 16: the six faces must be "
         "one size"},
        {{"--layout", "auto", "formats-{face}.png", "out.png"},
         1,
         "formats-front.png: grey pixels, but formats-right.png has RGB: the six faces must "
         "share one pixel format"},
        {{"--layout", "faces", "oblong-{face}.png", "out.png"},
         1,
         "oblong-up.png: a 16 x 12 image is not a square face"},
        {{"--layout", "faces", "missing-{face}.png", "out.png"},
         1,
         "missing-back.png: cannot open (No such file or directory)"},
        {{"--to", "c6x1", "tiny-pano.png", "out.png"},
         1,
         "tiny-pano.png: a 2 x 1 panorama gives face size 0, outside 1 to 8192; choose one "
         "with --face-size"},
        {{"--layout", "faces", "sizes-{face}.png", "sizes-down.png"},
         64,
         "OUTPUT sizes-down.png is the same file as INPUT sizes-{face}.png (its down face, "
         "sizes-down.png); writing there would destroy the input"},
        {{"--to", "faces", "front.png", "{face}.png"},
         64,
         "OUTPUT {face}.png (its front face, front.png) is the same file as INPUT front.png; "
         "writing there would destroy the input"},
        {{"--layout", "cross", "square.png", "out.png"},
         64,
         "--layout needs one of hcross, vcross, c6x1, c1x6, c3x2, faces, auto, not \"cross\""},
        {{"--to", "auto", "pano.png", "out.png"},
         64,
         "--to needs one of hcross, vcross, c6x1, c1x6, c3x2, faces, flat, fisheye, dfisheye, sg, "
         "equisolid, og, cylindrical, mercator, hequirect, eac, sinusoidal, hammer, cylindricalea, "
         "pannini, perspective, barrel, barrelsplit, ball, tetrahedron, octahedron, tsp, equirect, "
         "tiles, ibl, irradiance, sh, not \"auto\""},
        {{"--layout", "faces", "square.png", "out.png"},
         64,
         "--layout faces needs an INPUT holding {face}, e.g. sky-{face}.png"},
        {{"--to", "faces", "pano.png", "-"},
         64,
         "--to faces needs an OUTPUT holding {face}, e.g. sky-{face}.png"},
        {{"--to", "c6x1", "pano.png", "out.png", "--width", "512"},
         64,
         "--width of a c6x1 OUTPUT is 6 faces across: a multiple of 6, not 512"},
        {{"--to", "c6x1", "--layout", "c6x1", "pano.png", "out.png"},
         1,
         "pano.png: a 200 x 100 image does not fit the c6x1 layout (6 x 1 square faces: face "
         "size 100 needs 600 x 100)"},
        {{"pano.png", "out.png", "--face-size", "8"},
         64,
         "--face-size applies to a cube-map OUTPUT (--to LAYOUT) only"},
        {{"--to", "c6x1", "pano.png", "out.png", "--face-size", "8193"},
         64,
         "--face-size needs 0 (from the source) or a number from 1 to 8192, not 8193"},
        {{"--geometry", "middle", "pano.png", "out.png"},
         64,
         "--geometry needs exact or centred, not \"middle\""},
        {{"--geometry", "exact", "--filter", "lanczos3", "pano.png", "out.png"},
         64,
         "--filter lanczos3 samples at pixel and texel centres and needs --geometry centred; "
         "--geometry exact reads one texel per pixel with cube2latlon's scales"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A mistake in the command line points at the help; a refusal of the
        // names does not.
        const bool usage = c.status == 64 && !c.line.starts_with("OUTPUT ");
        ExpectOneLineRefusal(Convert(c.args, folder_.Path()), c.status,
                             c.line + (usage ? " (see --help)\n" : "\n"), usage);
        // The --to faces cases write to {face} names, so the absence of out.png is checked for
        // every case alike.
        EXPECT_FALSE(PathExists(folder_ / "out.png"));
    }
}

// The way back reads a panorama of any size, 360 degrees across and 180 down,
// and says so when it is more than 1% off 2:1.
TEST_F(ConvertLayoutCli, APanoramaOfAnySizeGoesBackWithAWarningWhenFarFrom2To1) {
    // warned is whether stderr must say the panorama "is not 2:1".
    struct Case {
        int width, height;
        bool warned;
    };
    // 200 x 101 is 1.980:1, off 2:1 by just under 1%. 201 x 100 is 2.01:1, off by 0.5%. Neither
    // warns. 300 x 100, 64 x 64 and 7 x 3 are far off and do warn. Every case still converts.
    const Case cases[] = {{202, 101, false}, {200, 101, false}, {201, 100, false},
                          {300, 100, true},  {64, 64, true},    {7, 3, true}};
    for (const Case& c : cases) {
        const std::string name =
            "pano-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        // Pixel values are never checked here, only the warning and the output size.
        WritePng(*TPixmap::Create(c.width, c.height, PIXEL_RGB888, kRowAlignment), folder_ / name);
        // Both filters must accept every size, including the 7 x 3 panorama.
        for (const char* filter : {"nearest", "bilinear"}) {
            SCOPED_TRACE(name + ", " + filter);
            const ChildResult result = Convert({"--from", "equirect", "--to", "c6x1", name,
                                                "out.png", "--face-size", "8", "--filter", filter},
                                               folder_.Path());
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err.find("is not 2:1") != std::string::npos, c.warned) << result.err;
            LoadFailure failure;
            const PixmapRef cube = LoadImage(folder_ / "out.png", failure);
            ASSERT_NE(cube, nullptr);
            // Face size 8 in a row of six gives a 48 x 8 cube map.
            EXPECT_EQ(cube->width, 48);
            EXPECT_EQ(cube->height, 8);
        }
    }
}

TEST_F(ConvertLayoutCli, EveryViewIsWrittenFromAPanoramaAndFromACubeMap) {
    // A panorama of one colour shows it wherever a view sees anything.
    PixmapRef panorama = TPixmap::Create(64, 32, PIXEL_RGB888, kRowAlignment);
    // Every pixel gets one colour. The check masks off the top byte and compares only the low 24
    // bits.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            WritePixel(*panorama, x, y, 0xFF4080C0u);
        }
    }
    WritePng(*panorama, folder_ / "pano.png");
    const CubeFaces cross{CubeLayout::kHcross, 8, {MakeTestCross(8)}};
    WritePng(*cross.images.front(), folder_ / "cross.png");
    struct Case {
        std::vector<std::string> args;
        int width, height;
        bool corners_black;
    };
    // corners_black marks the fisheye, whose corner lies outside the circle it draws. Every other
    // view sees the panorama at its corner.
    const Case cases[] = {
        {{"--from", "e", "--to", "flat", "--width", "40", "--height", "30", "--h-fov", "120"},
         40,
         30,
         false},
        {{"--from", "e", "--to", "fisheye", "--width", "32", "--filter", "bicubic"}, 32, 32, true},
        {{"--from", "e", "--to", "cylindrical", "--width", "48", "--height", "16", "--supersample",
          "2"},
         48,
         16,
         false},
        {{"--from", "e", "--to", "mercator", "--width", "24", "--pitch", "30", "--depth", "16"},
         24,
         24,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[3]);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"pano.png", "view.png"});
        const ChildResult result = Convert(args, folder_.Path());
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const PixmapRef view = LoadPixmapFromUrl(folder_ / "view.png");
        ASSERT_TRUE(view);
        EXPECT_EQ(view->width, c.width);
        EXPECT_EQ(view->height, c.height);
        // The centre of every view looks into the panorama, so it must be the fill colour.
        EXPECT_EQ(ReadPixel(*view, c.width / 2, c.height / 2) & 0xFFFFFFu, 0x4080C0u);
        EXPECT_EQ(ReadPixel(*view, 0, 0) & 0xFFFFFFu, c.corners_black ? 0u : 0x4080C0u);
    }
    // From the cross: the flat view forward is the front face, texel for texel.
    const ChildResult front =
        Convert({"--to", "flat", "cross.png", "front.png", "--width", "8", "--h-fov", "90"},
                folder_.Path());
    ASSERT_EQ(front.status, 0) << front.err;
    const PixmapRef view = LoadPixmapFromUrl(folder_ / "front.png");
    ASSERT_TRUE(view);
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            EXPECT_EQ(ReadPixel(*view, u, v), ReadFaceTexel(cross, CubeFace::kFront, u, v))
                << u << ", " << v;
        }
    }
}

// Six face files in each naming: written with --face-names, each file the
// face ours names (px is right, pz front), and read back, the naming found
// from the files that are there, into the same panorama bytes.
TEST_F(ConvertLayoutCli, FaceNamesOfEveryEngineGoRoundTheSame) {
    const int s = 8;
    WritePng(*MakeTestCross(s), folder_ / "cross.png");
    ASSERT_EQ(Convert({"cross.png", "pano.png", "--width=256"}, folder_.Path()).status, 0);
    const struct {
        const char* naming;
        std::vector<std::string> names;  // right, left, up, down, front, back
    } namings[] = {
        {"words", {"right", "left", "up", "down", "front", "back"}},
        {"gl", {"px", "nx", "py", "ny", "pz", "nz"}},
        {"posx", {"posx", "negx", "posy", "negy", "posz", "negz"}},
    };
    for (const auto& n : namings) {
        SCOPED_TRACE(n.naming);
        const std::string pattern = std::string(n.naming) + "-{face}.png";
        ASSERT_EQ(Convert({"--to", "faces", "pano.png", pattern, "--face-names", n.naming,
                           "--face-size", "8"},
                          folder_.Path())
                      .status,
                  0);
        // Files are compared by bytes against the words file for the same face. This checks that,
        // for example, the gl pz file holds the front face.
        for (size_t i = 0; i < n.names.size(); ++i) {
            EXPECT_TRUE(ReadText(folder_ / (std::string(n.naming) + "-" + n.names[i] + ".png")) ==
                        ReadText(folder_ / ("words-" + namings[0].names[i] + ".png")))
                << n.names[i] << " is not " << namings[0].names[i];
        }
        // No --face-names is given here, so the converter must find the naming from which files
        // exist.
        const ChildResult back = Convert({pattern, "back.png", "--width=256"}, folder_.Path());
        ASSERT_EQ(back.status, 0) << back.err;
        const std::string bytes = ReadText(folder_ / "back.png");
        ASSERT_FALSE(bytes.empty());
        // This relies on "words" being first in namings. Its output is kept as pano-from-words.png
        // for the namings that follow to compare with.
        if (std::string(n.naming) == "words") {
            std::rename((folder_ / "back.png").c_str(), (folder_ / "pano-from-words.png").c_str());
        } else {
            EXPECT_TRUE(bytes == ReadText(folder_ / "pano-from-words.png"))
                << "panorama bytes differ";
        }
    }
    // Named but missing: the refusal names the file of that naming.
    const ChildResult missing =
        Convert({"none-{face}.png", "out.png", "--face-names", "gl"}, folder_.Path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("none-px.png"), std::string::npos) << missing.err;
}

}  // namespace

namespace {

// Whether image holds the texels of faces, face by face, in layout.
void ExpectSameTexels(const CubeFaces& faces, const PixmapRef& image, CubeLayout layout) {
    ASSERT_NE(image, nullptr);
    const CubeFaces made{layout, faces.face_size, {image}};
    for (const CubeFace face : kCubeFaces) {
        for (int v = 0; v < faces.face_size; ++v) {
            for (int u = 0; u < faces.face_size; ++u) {
                ASSERT_EQ(ReadFaceTexel(made, face, u, v), ReadFaceTexel(faces, face, u, v))
                    << CubeFaceName(face) << " at " << u << ", " << v;
            }
        }
    }
}

// Any projection into any other, what INPUT is found by itself: a cross split
// into faces or laid out again copies its texels, renamed; a panorama becomes
// a view, the same panorama, a smaller, a turned one, another format; a batch
// takes a panorama beside a cross. A cube map named as a panorama, or a
// shape nobody knows, is refused.
TEST_F(ConvertLayoutCli, AnyProjectionGoesIntoAnyOtherWhatInputIsFoundByItself) {
    // An hcross of face 8 is a 32 x 24 image, as the refusal below states.
    const CubeFaces cross{CubeLayout::kHcross, 8, {MakeTestCross(8)}};
    WritePng(*cross.images.front(), folder_ / "sky.png");
    PixmapRef panorama = TPixmap::Create(64, 32, PIXEL_RGB888, kRowAlignment);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The byte at bit 16 holds x * 4 and the low byte holds y * 8. For x below 64 and y
            // below 32, neither overflows its byte, so every pixel in a row differs from every
            // other. That lets a turn be seen as a shift of columns.
            WritePixel(*panorama, x, y, 0xFF000000u | static_cast<uint32_t>(x * 4 << 16 | y * 8));
        }
    }
    WritePng(*panorama, folder_ / "pano.png");
    ASSERT_TRUE(std::filesystem::create_directory(folder_ / "cc"));
    ASSERT_TRUE(std::filesystem::create_directory(folder_ / "out"));
    LoadFailure failure;

    const ChildResult split =
        Convert({"--to", "faces", "sky.png", "cc/{face}.png"}, folder_.Path());
    EXPECT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(split.err, "");
    for (const CubeFace face : kCubeFaces) {
        const PixmapRef file = LoadImage(FaceFileName(folder_ / "cc/{face}.png", face), failure);
        ASSERT_NE(file, nullptr) << CubeFaceName(face);
        // The expected texels are read from the single cross image for each face in turn.
        const CubeFaces one{CubeLayout::kHcross, 8, {cross.images.front()}};
        for (int v = 0; v < 8; ++v) {
            for (int u = 0; u < 8; ++u) {
                ASSERT_EQ(ReadPixel(*file, u, v), ReadFaceTexel(one, face, u, v))
                    << CubeFaceName(face) << " at " << u << ", " << v;
            }
        }
    }
    const ChildResult row =
        Convert({"--from", "hcross", "--to", "c6x1", "sky.png", "row.png"}, folder_.Path());
    EXPECT_EQ(row.status, 0) << row.err;
    ExpectSameTexels(cross, LoadImage(folder_ / "row.png", failure), CubeLayout::kC6x1);

    const ChildResult view =
        Convert({"--to", "flat", "pano.png", "v.png", "--width", "16"}, folder_.Path());
    EXPECT_EQ(view.status, 0) << view.err;
    const PixmapRef flat = LoadImage(folder_ / "v.png", failure);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->width, 16);
    EXPECT_EQ(flat->height, 16);

    // Panorama to panorama at the default size must copy every pixel, as copied confirms below.
    EXPECT_EQ(Convert({"pano.png", "same.png"}, folder_.Path()).status, 0);
    const PixmapRef same = LoadImage(folder_ / "same.png", failure);
    ASSERT_NE(same, nullptr);
    // A yaw of 90 is a quarter of 64 columns, 16. Either direction of shift is accepted, hence the
    // max of the two counts.
    EXPECT_EQ(
        Convert({"--yaw", "90", "--filter", "nearest", "pano.png", "turned.png"}, folder_.Path())
            .status,
        0);
    const PixmapRef turned = LoadImage(folder_ / "turned.png", failure);
    ASSERT_NE(turned, nullptr);
    int copied = 0;
    int shifted_right = 0;
    int shifted_left = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint32_t pixel = ReadPixel(*panorama, x, y);
            copied += ReadPixel(*same, x, y) == pixel;
            shifted_right += ReadPixel(*turned, (x + 16) % 64, y) == pixel;
            shifted_left += ReadPixel(*turned, (x + 48) % 64, y) == pixel;
        }
    }
    EXPECT_EQ(copied, 64 * 32);
    EXPECT_EQ(std::max(shifted_right, shifted_left), 64 * 32);
    // A width of 32 alone gives a 2:1 panorama, 32 x 16.
    EXPECT_EQ(Convert({"--width", "32", "pano.png", "small.png"}, folder_.Path()).status, 0);
    const PixmapRef small = LoadImage(folder_ / "small.png", failure);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width, 32);
    EXPECT_EQ(small->height, 16);
    // The .hdr extension alone chooses the output format.
    EXPECT_EQ(Convert({"pano.png", "pano.hdr"}, folder_.Path()).status, 0);
    EXPECT_TRUE(PathExists(folder_ / "pano.hdr"));

    // A batch writes each input into out under its own file name, the cross and the panorama side
    // by side.
    const ChildResult batch = Convert({"--out-dir", "out", "sky.png", "pano.png"}, folder_.Path());
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_TRUE(PathExists(folder_ / "out/sky.png"));
    EXPECT_TRUE(PathExists(folder_ / "out/pano.png"));

    // 30 x 10 is 3:1, none of the shapes --from auto knows.
    WritePng(*TPixmap::Create(30, 10, PIXEL_RGB888, kRowAlignment), folder_ / "odd.png");
    const struct {
        std::vector<std::string> args;
        std::string line;
    } refused[] = {
        {{"--from", "equirect", "sky.png", "out.png"},
         "sky.png: a 32 x 24 image is shaped as a cube map (hcross), not a panorama; --from "
         "auto or --from hcross reads it as one"},
        {{"--from", "c6x1", "pano.png", "out.png"},
         "pano.png: a 64 x 32 image does not fit the c6x1 layout (6 x 1 square faces: face size "
         "32 needs 192 x 32)"},
        {{"odd.png", "out.png"},
         "odd.png: a 30 x 10 image has none of the shapes --from auto knows (2:1 equirect, 4:3 "
         "hcross, 3:4 vcross, 6:1 c6x1, 1:6 c1x6, 3:2 c3x2); name what it is with --from: "
         "equirect, a layout or a view"},
    };
    // A panorama asked of a cross, a layout asked of a panorama and an unknown shape are all
    // source refusals, status 1.
    for (const auto& c : refused) {
        const ChildResult result = Convert(c.args, folder_.Path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "cube2latlon-convert: " + c.line + "\n");
        EXPECT_FALSE(PathExists(folder_ / "out.png"));
    }
}

}  // namespace
