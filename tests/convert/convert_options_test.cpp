// The converter's option parser on its own, without a process: each command line
// against the options it must give, or the one-line error it must report.
#include "convert/convert_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "image/codec_table.h"

namespace {

// The two sides the options name, as the fields the tables hold.
std::optional<ViewProjection> ToView(const ConvertOptions& o) {
    // Returns the output's view projection only when the output is a view, so a panorama or
    // cube-map output compares equal to nullopt rather than to whatever its view field holds.
    return o.to.IsView() ? std::optional(o.to.view) : std::nullopt;
}
std::optional<ViewProjection> FromView(const ConvertOptions& o) {
    // Same for the input side: nullopt unless the input is a view, which lets rows for cube-map or
    // panorama inputs expect nullopt.
    return o.from.IsView() ? std::optional(o.from.view) : std::nullopt;
}
std::optional<CubeLayout> ToLayout(const ConvertOptions& o) {
    // The layout is already optional, but a non-cube output returns nullopt here as well, so a
    // layout left on a view or panorama output can never match a row's expected layout.
    return o.to.IsCubeMap() ? o.to.layout : std::nullopt;
}

// Passes the vector as argc and argv with no program-name slot: the first element is already the
// first argument, as the rows that expect "in.png" to be INPUT show. An empty vector gives a count
// of 0, which the first usage-error row expects to report as "missing INPUT and OUTPUT".
ConvertOptions Parse(const std::vector<const char*>& args) {
    return ParseConvertOptions(static_cast<int>(args.size()), args.data());
}

// Each row is a command line the parser must accept, with the INPUT, OUTPUT, width, compression
// level and timing flag it must produce.
TEST(ConvertOptions, AcceptedCommandLines) {
    struct Case {
        std::vector<const char*> args;
        std::string input, output;
        int width, compression;  // width 0: none given (2048, or a panorama's own)
        bool time;
    };
    // The rows cover the cases from the plainest line up to the end-of-options marker; every field
    // not named in a row must keep its default.
    const Case cases[] = {
        {{"in.png", "out.png"}, "in.png", "out.png", 0, kDefaultCompression, false},
        // Options before, between and after the names; both value spellings.
        {{"--width", "512", "in.png", "--time", "out.png", "--compression=9"},
         "in.png",
         "out.png",
         512,
         9,
         true},
        {{"in.png", "out.png", "--width=32768", "--compression", "0"},
         "in.png",
         "out.png",
         32768,
         0,
         false},
        {{"in.png", "out.png", "--width=2"}, "in.png", "out.png", 2, kDefaultCompression, false},
        // The same value twice is one value.
        {{"in.png", "out.png", "--width=8", "--width", "8"},
         "in.png",
         "out.png",
         8,
         kDefaultCompression,
         false},
        // "-" alone is a name (standard input or output); "--" ends the options.
        {{"-", "-"}, "-", "-", 0, kDefaultCompression, false},
        {{"--", "--time", "-x.png"}, "--time", "-x.png", 0, kDefaultCompression, false},
    };
    // One loop checks every row, so adding a command line takes only a new row in the table.
    for (const Case& c : cases) {
        // Labels failures with the row's first argument; the empty check keeps a row with no
        // arguments from reading past the vector.
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
        const ConvertOptions o = Parse(c.args);
        // The parse error is streamed after the action, so a rejected line shows the parser's own
        // message in the failure.
        EXPECT_EQ(o.action, ConvertOptions::kConvert) << o.error;
        EXPECT_EQ(o.input, c.input);
        EXPECT_EQ(o.output, c.output);
        // A width of 0 means no width was given; the size itself is picked later, not by the
        // parser.
        EXPECT_EQ(o.width, c.width);
        EXPECT_EQ(o.compression, c.compression);
        // In the "--" row, "--time" comes after the marker and is taken as INPUT, so print_time
        // must stay false there.
        EXPECT_EQ(o.print_time, c.time);
    }
}

// Covers the worker count and the batch mode that --out-dir switches on, where the positional
// names change meaning.
TEST(ConvertOptions, JobsAndBatches) {
    const ConvertOptions defaults = Parse({"in.png", "out.png"});
    // Checking out_dir empty here confirms that, without --out-dir, the first two names stay INPUT
    // and OUTPUT.
    EXPECT_EQ(defaults.jobs, 0);  // every usable core
    EXPECT_TRUE(defaults.out_dir.empty());
    // The value given as a separate argument is read the same way as the "=" spelling used in the
    // batch line below.
    EXPECT_EQ(Parse({"in.png", "out.png", "--jobs", "3"}).jobs, 3);
    // With --out-dir every name is an INPUT, before or after the options.
    const ConvertOptions batch = Parse({"a.png", "--out-dir=out", "b.jpg", "--jobs=2", "c.png"});
    // Three names would be one too many outside a batch (see the usage-error row "unexpected
    // argument"); here all three are accepted.
    EXPECT_EQ(batch.action, ConvertOptions::kConvert) << batch.error;
    EXPECT_EQ(batch.out_dir, "out");
    EXPECT_EQ(batch.jobs, 2);
    // The inputs keep their command-line order even though options come between them.
    EXPECT_EQ(batch.inputs, (std::vector<std::string>{"a.png", "b.jpg", "c.png"}));
    // With a single name and --out-dir, that name becomes the one INPUT rather than a missing
    // OUTPUT.
    EXPECT_EQ(Parse({"--out-dir", "out", "one.png"}).inputs, std::vector<std::string>{"one.png"});
}

// Every row must end as a usage error whose message matches the whole text, so a change to any
// wording must be made here too.
TEST(ConvertOptions, UsageErrorsNameWhatIsWrong) {
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    // Out-of-range numbers are echoed bare (3, 0, 32770, 10, 1025), while text the parser could
    // not read as a number is quoted ("-2", "", "1e3", "+1", "x"). A sign or an exponent therefore
    // counts as unreadable, not as out of range. The last row shows that a c6x1 width is checked
    // even in batch mode: 64 is not 6 times a whole face.
    const Case cases[] = {
        {{}, "missing INPUT and OUTPUT"},
        {{"in.png"}, "missing OUTPUT"},
        {{"a", "b", "c"}, "unexpected argument \"c\""},
        {{"a", "b", "--fast"}, "unknown option \"--fast\""},
        {{"a", "b", "-w"}, "unknown option \"-w\""},
        {{"a", "b", "--width"}, "--width needs a value"},
        {{"a", "b", "--compression"}, "--compression needs a value"},
        {{"a", "b", "--width=3"}, "--width needs an even number from 2 to 32768, not 3"},
        {{"a", "b", "--width=0"}, "--width needs an even number from 2 to 32768, not 0"},
        {{"a", "b", "--width=32770"}, "--width needs an even number from 2 to 32768, not 32770"},
        {{"a", "b", "--width=-2"}, "--width needs an even number from 2 to 32768, not \"-2\""},
        {{"a", "b", "--width="}, "--width needs an even number from 2 to 32768, not \"\""},
        {{"a", "b", "--width", "1e3"}, "--width needs an even number from 2 to 32768, not \"1e3\""},
        {{"a", "b", "--compression=10"}, "--compression needs a level from 0 to 9, not 10"},
        {{"a", "b", "--compression=+1"}, "--compression needs a level from 0 to 9, not \"+1\""},
        {{"a", "b", "--jobs=x"},
         "--jobs needs 0 (every core) or a number from 1 to 1024, not \"x\""},
        {{"a", "b", "--jobs", "1025"},
         "--jobs needs 0 (every core) or a number from 1 to 1024, not 1025"},
        {{"a", "b", "--jobs"}, "--jobs needs a value"},
        {{"--out-dir", "d"}, "missing INPUT"},
        {{"--out-dir="}, "--out-dir needs a folder"},
        {{"--out-dir", "d", "a.png", "-"}, "a batch reads files; standard input has no name"},
        {{"--out-dir", "d", "--to", "faces", "p.png"},
         "--out-dir converts single files; six-face files need one run each"},
        {{"--out-dir", "d", "--to", "c6x1", "--width", "64", "p.png"},
         "--width of a c6x1 OUTPUT is 6 faces across: a multiple of 6, not 64"},
    };
    // The expected message is streamed as context because this loop has no SCOPED_TRACE to label
    // the row.
    for (const Case& c : cases) {
        const ConvertOptions o = Parse(c.args);
        EXPECT_EQ(o.action, ConvertOptions::kUsageError) << c.error;
        EXPECT_EQ(o.error, c.error);
    }
}

// Covers how geometry, filter, supersampling and turns combine, and what the --exact mode
// excludes.
TEST(ConvertOptions, SamplingOptions) {
    // A user's defaults: the layout by the shape, centred bicubic; the exact
    // geometry, named, reads one texel per pixel; --exact is cube2latlon's file.
    const struct {
        std::vector<const char*> args;
        std::optional<CubeLayout> layout;
        PanoramaGeometry geometry;
        SampleFilter filter;
        int compression;
    } defaults[] = {
        {{"in.png", "out.png"},
         std::nullopt,
         PanoramaGeometry::kCentred,
         SampleFilter::kBicubic,
         kDefaultCompression},
        {{"in.png", "out.png", "--geometry", "exact"},
         std::nullopt,
         PanoramaGeometry::kExact,
         SampleFilter::kNearest,
         kDefaultCompression},
        {{"in.png", "out.png", "--filter=nearest"},
         std::nullopt,
         PanoramaGeometry::kCentred,
         SampleFilter::kNearest,
         kDefaultCompression},
        {{"in.png", "out.png", "--geometry=centred", "--layout", "vcross"},
         CubeLayout::kVcross,
         PanoramaGeometry::kCentred,
         SampleFilter::kBicubic,
         kDefaultCompression},
        {{"in.png", "out.png", "--exact", "--width", "512", "--jobs", "3"},
         CubeLayout::kHcross,
         PanoramaGeometry::kExact,
         SampleFilter::kNearest,
         0},
    };
    // The last argument differs in every row, so it labels failures more usefully than the first.
    for (const auto& c : defaults) {
        SCOPED_TRACE(c.args.back());
        const ConvertOptions o = Parse(c.args);
        // ASSERT rather than EXPECT, because the fields compared below mean nothing after a
        // refused parse.
        ASSERT_EQ(o.action, ConvertOptions::kConvert) << o.error;
        // nullopt is the automatic layout picked from the image's shape. Only the --exact row
        // fixes it, to hcross, and it also forces compression 0 while still accepting --width and
        // --jobs.
        EXPECT_EQ(o.from.layout, c.layout);
        EXPECT_EQ(o.geometry, c.geometry);
        EXPECT_EQ(o.sampling.filter, c.filter);
        // No row asks for supersampling, so each must keep the single-sample default.
        EXPECT_EQ(o.sampling.supersample, 1);
        EXPECT_EQ(o.compression, c.compression);
    }
    // --exact takes nothing that would change its bytes.
    for (const std::vector<const char*>& args :
         std::vector<std::vector<const char*>>{{"--exact", "--filter", "nearest"},
                                               {"--exact", "--compression", "0"},
                                               {"--exact", "--layout", "hcross"},
                                               {"--exact", "--yaw", "90"},
                                               {"--exact", "--to", "c6x1"}}) {
        std::vector<const char*> line = {"in.png", "out.png"};
        line.insert(line.end(), args.begin(), args.end());
        const ConvertOptions o = Parse(line);
        // args[1] is the conflicting option's name, which labels the failing entry.
        EXPECT_EQ(o.action, ConvertOptions::kUsageError) << args[1];
        // rfind with position 0 is a starts-with test: only the fixed head of the message is
        // pinned, while its tail names the offending option (the FrameOptions test pins one full
        // message).
        EXPECT_EQ(o.error.rfind("--exact writes cube2latlon's own file", 0), 0u) << o.error;
    }
    // With --exact, a non-PNG OUTPUT is refused from the name's extension alone, before any file
    // is read.
    EXPECT_EQ(Parse({"in.png", "out.hdr", "--exact"}).error,
              "--exact writes cube2latlon's PNG; OUTPUT names another kind");

    // Options come before, between and after the names. "-12.5" is taken as --yaw's value, not as
    // an option, because it follows an option that needs one.
    const ConvertOptions filtered =
        Parse({"--filter", "bicubic", "in.png", "out.png", "--supersample=3", "--yaw", "-12.5",
               "--pitch=90", "--roll", "0.25"});
    ASSERT_EQ(filtered.action, ConvertOptions::kConvert) << filtered.error;
    EXPECT_EQ(filtered.geometry, PanoramaGeometry::kCentred);  // implied
    EXPECT_EQ(filtered.sampling.filter, SampleFilter::kBicubic);
    EXPECT_EQ(filtered.sampling.supersample, 3);
    // Exact equality on doubles holds because -12.5, 90 and 0.25 are all exact in binary floating
    // point.
    EXPECT_EQ(filtered.sampling.turn.yaw, -12.5);
    EXPECT_EQ(filtered.sampling.turn.pitch, 90);
    EXPECT_EQ(filtered.sampling.turn.roll, 0.25);

    // Each of them alone keeps the centred geometry.
    for (const char* option : {"--filter=lanczos3", "--supersample=2", "--roll=-360"}) {
        // "--roll=-360" sits on the lower edge of the -360 to 360 range, so the edge itself is
        // accepted.
        EXPECT_EQ(Parse({"in.png", "out.png", option}).geometry, PanoramaGeometry::kCentred)
            << option;
    }
    // ffmpeg's words for the same filters and geometry.
    const std::pair<const char*, SampleFilter> aliases[] = {
        {"near", SampleFilter::kNearest},     {"nn", SampleFilter::kNearest},
        {"cube", SampleFilter::kBicubic},     {"linear", SampleFilter::kBilinear},
        {"line", SampleFilter::kBilinear},    {"cubic", SampleFilter::kBicubic},
        {"lanczos", SampleFilter::kLanczos3}, {"lanc", SampleFilter::kLanczos3}};
    // Every alias must give the same enum value as the full name, so the job cannot tell which
    // spelling was typed.
    for (const auto& [word, filter] : aliases) {
        EXPECT_EQ(Parse({"in.png", "out.png", "--filter", word}).sampling.filter, filter) << word;
    }
    // Both spellings must give the same geometry as "centred".
    for (const char* word : {"center", "centered"}) {
        EXPECT_EQ(Parse({"in.png", "out.png", "--geometry", word}).geometry,
                  PanoramaGeometry::kCentred)
            << word;
    }
    // Bilinear with the centred geometry given explicitly is accepted; the first refusal below is
    // the same filter with the exact geometry.
    EXPECT_EQ(Parse({"in.png", "out.png", "--filter=bilinear", "--geometry=centred"}).action,
              ConvertOptions::kConvert);
    // An EXR OUTPUT with --alpha=keep is accepted without --exact, unlike the .hdr line above,
    // which was refused only because of --exact.
    EXPECT_EQ(Parse({"a", "b.exr", "--filter=bicubic", "--alpha=keep"}).action,
              ConvertOptions::kConvert);
    // A cube-map OUTPUT still takes --filter; the same --to c6x1 was refused above only together
    // with --exact.
    const ConvertOptions back = Parse({"--to", "c6x1", "p.png", "c.png", "--filter", "bilinear"});
    EXPECT_EQ(back.action, ConvertOptions::kConvert) << back.error;
    EXPECT_EQ(back.sampling.filter, SampleFilter::kBilinear);

    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    // The centred-only options are refused whichever way round they meet the exact geometry: the
    // filter comes after it in the first row and the supersample count before it in the second.
    // Values read as numbers but out of range (0, 9, 360.5) are echoed bare. Angles written with
    // an exponent, without a leading digit or empty are quoted, and the message adds examples of
    // the accepted form.
    const Case refusals[] = {
        {{"a", "b", "--geometry", "exact", "--filter", "bilinear"},
         "--filter bilinear samples at pixel and texel centres and needs --geometry centred; "
         "--geometry exact reads one texel per pixel with cube2latlon's scales"},
        {{"a", "b", "--supersample=2", "--geometry=exact"},
         "--supersample samples at pixel and texel centres and needs --geometry centred; "
         "--geometry exact reads one texel per pixel with cube2latlon's scales"},
        {{"a", "b", "--filter=box"},
         "--filter needs nearest, bilinear, bicubic, lanczos3, lagrange9, spline16, gaussian or "
         "mitchell, not \"box\""},
        {{"a", "b", "--supersample=0"}, "--supersample needs a number from 1 to 8, not 0"},
        {{"a", "b", "--supersample=9"}, "--supersample needs a number from 1 to 8, not 9"},
        {{"a", "b", "--yaw=360.5"}, "--yaw needs degrees from -360 to 360, not 360.5"},
        {{"a", "b", "--pitch=1e2"},
         "--pitch needs degrees from -360 to 360 (e.g. 90 or -12.5), not \"1e2\""},
        {{"a", "b", "--roll=.5"},
         "--roll needs degrees from -360 to 360 (e.g. 90 or -12.5), not \".5\""},
        {{"a", "b", "--yaw="}, "--yaw needs degrees from -360 to 360 (e.g. 90 or -12.5), not \"\""},
    };
    // Same pattern as the other refusal tables: usage error, then the exact message.
    for (const Case& c : refusals) {
        const ConvertOptions o = Parse(c.args);
        EXPECT_EQ(o.action, ConvertOptions::kUsageError) << c.error;
        EXPECT_EQ(o.error, c.error);
    }
}

// --to a view's projection with --from, --height and the fields of view; the
// panorama named as --to's default; what a view cannot take.
TEST(ConvertOptions, ViewOptions) {
    // Height and field of view belong to the output side (to), while width stays the top-level
    // field shared with panoramas and cube maps.
    const ConvertOptions flat = Parse({"--from", "equirect", "--to", "flat", "p.png", "v.png",
                                       "--width", "640", "--height=480", "--h-fov", "100.5"});
    ASSERT_EQ(flat.action, ConvertOptions::kConvert) << flat.error;
    EXPECT_EQ(ToView(flat), ViewProjection::kFlat);
    // A view output holds no cube layout, so ToLayout must be empty.
    EXPECT_FALSE(ToLayout(flat));
    EXPECT_TRUE(flat.from.IsPanorama());
    EXPECT_EQ(flat.width, 640);
    EXPECT_EQ(flat.to.height, 480);
    EXPECT_EQ(flat.to.fov.horizontal, 100.5);
    // Only the horizontal field was given; the vertical one stays unset rather than being worked
    // out from 640 by 480 at parse time.
    EXPECT_FALSE(flat.to.fov.vertical);
    // A view always samples at pixel centres, so the parsed geometry reads as centred even though
    // none was given.
    EXPECT_EQ(flat.geometry, PanoramaGeometry::kCentred);

    // to_view and to_layout describe the output, layout is the input's cube layout (nullopt
    // meaning automatic), and from_panorama tells whether the input counts as a panorama.
    struct Accepted {
        std::vector<const char*> args;
        std::optional<ViewProjection> to_view;
        std::optional<CubeLayout> to_layout, layout;
        bool from_panorama;
    };
    // "e" is short for equirect, so the mercator row has a panorama input. "cube" means a cube map
    // of any layout, so its layout stays automatic and it is not a panorama. The row without --to
    // converts a panorama into a panorama.
    const Accepted accepted[] = {
        {{"--to", "fisheye", "c.png", "v.png", "--v-fov=200"},
         ViewProjection::kFisheye,
         std::nullopt,
         std::nullopt,  // auto
         false},
        {{"--to", "cylindrical", "--from", "c6x1", "c.png", "v.png"},
         ViewProjection::kCylindrical,
         std::nullopt,
         CubeLayout::kC6x1,
         false},
        {{"--to", "mercator", "--from", "e", "p.png", "v.png", "--yaw", "10"},
         ViewProjection::kMercator,
         std::nullopt,
         std::nullopt,  // auto
         true},
        {{"--from", "equirect", "--to", "c3x2", "p.png", "c.png"},
         std::nullopt,
         CubeLayout::kC3x2,
         std::nullopt,  // auto
         true},
        {{"--to", "e", "c.png", "p.png", "--from", "cube"},
         std::nullopt,
         std::nullopt,
         std::nullopt,  // auto
         false},
        // Any to any: a panorama into a panorama, a cube map into a cube map.
        {{"--from", "equirect", "a", "b"}, std::nullopt, std::nullopt, std::nullopt, true},
        {{"--from", "hcross", "--to", "c6x1", "a", "b"},
         std::nullopt,
         CubeLayout::kC6x1,
         CubeLayout::kHcross,
         false},
    };
    // ASSERT inside the loop stops the whole test at the first refused row, since the later rows
    // would only repeat the failure.
    for (const Accepted& c : accepted) {
        const ConvertOptions o = Parse(c.args);
        ASSERT_EQ(o.action, ConvertOptions::kConvert) << o.error;
        EXPECT_EQ(ToView(o), c.to_view);
        EXPECT_EQ(ToLayout(o), c.to_layout);
        EXPECT_EQ(o.from.layout, c.layout);
        EXPECT_EQ(o.from.IsPanorama(), c.from_panorama);
    }

    struct Refused {
        std::vector<const char*> args;
        const char* error;
    };
    // Limits marked "under" exclude their edge, so 180 itself is refused for flat and for a
    // cylindrical vertical field. --d-fov must be above 0 and cannot be mixed with --h-fov.
    // Options that only fit cube maps, panoramas or views are each refused on the other kinds, and
    // an unknown --from value gets the full list of accepted names.
    const Refused refusals[] = {
        {{"--to", "flat", "a", "b", "--h-fov", "180"},
         "--to flat needs fields of view under 180 degrees"},
        {{"--to", "flat", "a", "b", "--d-fov", "0"},
         "--d-fov needs degrees above 0, up to 360, not 0"},
        {{"--to", "flat", "a", "b", "--d-fov", "90", "--h-fov", "60"},
         "--d-fov sets both fields of view; give it alone, or --h-fov and --v-fov"},
        {{"--to", "mercator", "a", "b", "--h-fov", "90"},
         "--to mercator shows a fixed part of the sphere; it takes no field of view"},
        {{"--to", "cylindrical", "a", "b", "--v-fov", "180"},
         "--to cylindrical needs --v-fov under 180 degrees"},
        {{"--to", "fisheye", "a", "b", "--face-size", "8"},
         "--face-size does not apply to a view (always pixel centres)"},
        {{"--to", "fisheye", "a", "b", "--geometry", "centred"},
         "--geometry does not apply to a view (always pixel centres)"},
        {{"--to", "flat", "--from", "e", "--layout", "c6x1", "a", "b"},
         "--layout applies to a cube-map INPUT, not with --from equirect"},
        {{"--to", "c6x1", "a", "b", "--h-fov", "8"},
         "--h-fov applies to a view OUTPUT: --to flat, fisheye and the like"},
        {{"--from", "sphere", "a", "b"},
         "--from needs auto, equirect, cube, one of hcross, vcross, c6x1, c1x6, c3x2, faces or a "
         "view (flat, fisheye, dfisheye, sg, equisolid, og, cylindrical, mercator, hequirect, eac, "
         "sinusoidal, hammer, cylindricalea, pannini, perspective, barrel, barrelsplit, ball, "
         "tetrahedron, octahedron, tsp), "
         "not \"sphere\""},
        {{"--to", "flat", "a", "b", "--height", "32769"},
         "--height needs 0 (its width) or a number from 1 to 32768, not 32769"},
    };
    // Checks every refusal the same way as the other tables.
    for (const Refused& c : refusals) {
        const ConvertOptions o = Parse(c.args);
        EXPECT_EQ(o.action, ConvertOptions::kUsageError) << c.error;
        EXPECT_EQ(o.error, c.error);
    }
}

// A view as INPUT: into a panorama, a view or a cube map, its own fields of view
// beside the output's; and what it cannot take.
TEST(ConvertOptions, ViewSourceOptions) {
    // The input's fields of view go to from.fov and leave the output's untouched, so --in-h-fov
    // and --h-fov cannot overwrite each other.
    const ConvertOptions dual = Parse({"--from", "dfisheye", "--in-h-fov", "200", "a", "b"});
    ASSERT_EQ(dual.action, ConvertOptions::kConvert) << dual.error;
    EXPECT_EQ(FromView(dual), ViewProjection::kDualFisheye);
    EXPECT_EQ(dual.from.fov.horizontal, 200);
    EXPECT_FALSE(dual.to.fov.horizontal);
    EXPECT_EQ(dual.geometry, PanoramaGeometry::kCentred);
    // Full names and short forms are both accepted: "stereographic" for the input and "og" for the
    // output. An input diagonal and an output vertical field may be given together because they
    // belong to different sides.
    const ConvertOptions view = Parse(
        {"--from", "stereographic", "--to", "og", "--v-fov", "90", "--in-d-fov", "120", "a", "b"});
    ASSERT_EQ(view.action, ConvertOptions::kConvert) << view.error;
    EXPECT_EQ(FromView(view), ViewProjection::kStereographic);
    EXPECT_EQ(ToView(view), ViewProjection::kOrthographic);
    EXPECT_EQ(view.from.fov.diagonal, 120);
    EXPECT_EQ(view.to.fov.vertical, 90);
    // A view input may also become a cube map, here in the c3x2 layout.
    const ConvertOptions cube = Parse({"--from", "eac", "--to", "c3x2", "a", "b"});
    ASSERT_EQ(cube.action, ConvertOptions::kConvert) << cube.error;
    EXPECT_EQ(ToLayout(cube), CubeLayout::kC3x2);

    struct Refused {
        std::vector<const char*> args;
        const char* error;
    };
    // The input fields of view need a view INPUT, and are refused for eac, which covers a fixed
    // area. --layout does not apply to a flat input. The c6x1 width rule applies to a view source
    // as well: 8 is not a multiple of 6.
    const Refused refusals[] = {
        {{"--in-h-fov", "90", "a", "b"},
         "--in-h-fov, --in-v-fov and --in-d-fov apply to a view INPUT: --from flat, fisheye and "
         "the like"},
        {{"--from", "eac", "--in-h-fov", "90", "a", "b"},
         "--from eac shows a fixed part of the sphere; it takes no input field of view"},
        {{"--from", "flat", "--layout", "c6x1", "a", "b"},
         "--layout does not apply to --from flat"},
        {{"--from", "flat", "--to", "c6x1", "--width", "8", "a", "b"},
         "--width of a c6x1 OUTPUT is 6 faces across: a multiple of 6, not 8"},
    };
    for (const Refused& c : refusals) {
        const ConvertOptions o = Parse(c.args);
        EXPECT_EQ(o.action, ConvertOptions::kUsageError) << c.error;
        EXPECT_EQ(o.error, c.error);
    }
}

// How the two files pack their frames, under v360's names: the flags and the
// cube map's face order and turns into the job, and what the rule book refuses.
TEST(ConvertOptions, FrameOptions) {
    // Options come on both sides of the names and use both value spellings. --ih-flip and
    // --in-trans are bare flags that take no value, so "a" and "b" are still read as the two
    // names.
    const ConvertOptions o =
        Parse({"--from", "c3x2", "--in-forder", "fbrlud", "--in-frot", "123012", "--ih-flip",
               "--in-trans", "a", "b", "--to", "c6x1", "--out-forder=dulrbf", "--out-trans"});
    ASSERT_EQ(o.action, ConvertOptions::kConvert) << o.error;
    // The frame settings are read from the job built from the options, not from the options
    // themselves; face order and turns are C strings, hence EXPECT_STREQ.
    const ConversionJob job = JobSettingsOf(o);
    EXPECT_STREQ(job.input_frame.face_order, "fbrlud");
    EXPECT_STREQ(job.input_frame.face_turns, "123012");
    EXPECT_TRUE(job.input_frame.mirror_across && job.input_frame.transposed);
    // Flags not given stay false: the input's vertical mirror, and the output's mirror, whose
    // input-side twin was set.
    EXPECT_FALSE(job.input_frame.mirror_down || job.output_frame.mirror_across);
    EXPECT_STREQ(job.output_frame.face_order, "dulrbf");
    // The output's face turns were not given and must come out as all six faces unturned.
    EXPECT_STREQ(job.output_frame.face_turns, "000000");
    EXPECT_TRUE(job.output_frame.transposed);

    struct Refused {
        std::vector<const char*> args;
        const char* error;
    };
    // Face orders must use each of the six letters once: "rludfr" repeats r and lacks b, and the
    // seven-letter value is refused with the quoted text pinned exactly as the parser writes it.
    // Turns need exactly six digits. Order and turn options apply only to c3x2, c6x1 or c1x6 on
    // their own side, so hcross, vcross, flat and equirect sides refuse them.
    const Refused refusals[] = {
        {{"a", "b", "--to", "c3x2", "--out-forder", "rludfr"},
         "--out-forder needs each of r, l, u, d, f and b once (rludfb, the default, is right, "
         "left, up, down, front, back), not \"rludfr\""},
        {{"a", "b", "--to", "c3x2", "--out-forder", "rludfbr"},
         "--out-forder needs each of r, l, u, d, f and b once (rludfb, the default, is right, "
         "left, up, down, front, back), not \"?ludfb\""},
        {{"--from", "c6x1", "a", "b", "--in-frot", "1234"},
         "--in-frot needs six digits 0 to 3, clockwise quarter-turns of the faces in their "
         "order (000000, the default), not \"1234\""},
        {{"a", "b", "--to", "hcross", "--out-frot", "100000"},
         "--out-frot applies to a cube-map OUTPUT in c3x2, c6x1 or c1x6"},
        {{"a", "b", "--to", "flat", "--out-forder", "fbrlud"},
         "--out-forder applies to a cube-map OUTPUT in c3x2, c6x1 or c1x6"},
        {{"--from", "e", "a", "b", "--to", "c3x2", "--in-forder", "fbrlud"},
         "--in-forder applies to a cube-map INPUT in c3x2, c6x1 or c1x6"},
        {{"--from", "vcross", "a", "b", "--in-frot", "000001"},
         "--in-frot applies to a cube-map INPUT in c3x2, c6x1 or c1x6"},
        {{"a", "b", "--exact", "--out-trans"},
         "--exact writes cube2latlon's own file and combines with --width and --jobs only, not "
         "--out-trans"},
    };
    // Same check as the other refusal tables.
    for (const Refused& c : refusals) {
        const ConvertOptions refused = Parse(c.args);
        EXPECT_EQ(refused.action, ConvertOptions::kUsageError) << c.error;
        EXPECT_EQ(refused.error, c.error);
    }
}

// An option given twice with two values is refused, whichever option it is,
// rather than the last one winning unseen.
TEST(ConvertOptions, TwoValuesOfOneOptionAreRefused) {
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    // Both value spellings count, in either order. The message quotes each value exactly as typed
    // ("e", not its full name), so the user sees their own words.
    const Case cases[] = {
        {{"--to", "flat", "--to", "c6x1", "a", "b"},
         "--to is given twice, as \"flat\" and as \"c6x1\"; give it once"},
        {{"--to", "flat", "a", "b", "--to=equirect"},
         "--to is given twice, as \"flat\" and as \"equirect\"; give it once"},
        {{"a", "b", "--width=4", "--width=8"},
         "--width is given twice, as \"4\" and as \"8\"; give it once"},
        {{"--from", "e", "--from", "flat", "--to", "c6x1", "a", "b"},
         "--from is given twice, as \"e\" and as \"flat\"; give it once"},
        {{"a", "b", "--yaw", "10", "--yaw", "-10"},
         "--yaw is given twice, as \"10\" and as \"-10\"; give it once"},
        {{"--out-dir", "x", "--out-dir", "y", "a"},
         "--out-dir is given twice, as \"x\" and as \"y\"; give it once"},
    };
    for (const Case& c : cases) {
        const ConvertOptions o = Parse(c.args);
        EXPECT_EQ(o.action, ConvertOptions::kUsageError) << c.error;
        EXPECT_EQ(o.error, c.error);
    }
    // Repeating an option with the same value is not a conflict and keeps that one value, as
    // --width given twice as 8 showed earlier.
    const ConvertOptions twice = Parse({"--to", "flat", "a", "b", "--to", "flat", "--time"});
    EXPECT_EQ(twice.action, ConvertOptions::kConvert) << twice.error;
    EXPECT_EQ(ToView(twice), ViewProjection::kFlat);
}

// --height of a panorama OUTPUT, as v360's w=2048:h=1024 has it: half the
// width is the panorama --width makes.
TEST(ConvertOptions, HeightOfAPanorama) {
    // Each row gives --height at exactly half the width (1024 with the default 2048, 512/256,
    // 64/32, 8/4). It is accepted, and the stored height stays 0 so that the panorama's own shape
    // is used.
    struct Accepted {
        std::vector<const char*> args;
        int width;
    };
    const Accepted accepted[] = {
        {{"a", "b", "--height", "1024"}, 0},  // none given: 2048
        {{"a", "b", "--width=512", "--height=256"}, 512},
        {{"--from", "flat", "a", "b", "--width", "64", "--height", "32"}, 64},
        {{"--out-dir", "d", "a", "--width", "8", "--height", "4"}, 8},
    };
    // The width must come through unchanged, 0 where none was given, so --height never changes
    // --width.
    for (const Accepted& c : accepted) {
        const ConvertOptions o = Parse(c.args);
        ASSERT_EQ(o.action, ConvertOptions::kConvert) << o.error;
        EXPECT_EQ(o.width, c.width);
        EXPECT_EQ(o.to.height, 0) << "the panorama's own height";
    }
}

// --width and --height of a cube-map OUTPUT, as v360's w and h: the image's,
// the face size its layout's blocks across or down; sizes that disagree, or
// do not split into whole faces, are refused.
TEST(ConvertOptions, SizesOfACubeMap) {
    struct Accepted {
        std::vector<const char*> args;
        int face_size;
    };
    // Worked sizes: c3x2 is 3 faces across and 2 down, so 768/3 = 256 and 512/2 = 256. c6x1's 48/6
    // = 8 matches its height of 8. hcross is 3 faces high, so 24/3 = 8 matches --face-size. A
    // faces OUTPUT's width is the face size itself. c1x6 with nothing given asks for 0, meaning
    // the source decides.
    const Accepted accepted[] = {
        {{"--to", "c3x2", "a", "b", "--width", "768"}, 256},
        {{"--to", "c3x2", "a", "b", "--height", "512"}, 256},
        {{"--to", "c6x1", "a", "b", "--width", "48", "--height", "8"}, 8},
        {{"--to", "hcross", "a", "b", "--height", "24", "--face-size", "8"}, 8},
        {{"--to", "faces", "a", "o-{face}.png", "--width", "64"}, 64},
        {{"--to", "c1x6", "a", "b"}, 0},  // from the source
    };
    for (const Accepted& c : accepted) {
        const ConvertOptions o = Parse(c.args);
        ASSERT_EQ(o.action, ConvertOptions::kConvert) << o.error;
        // c.args[1] is the layout name, which labels each row.
        EXPECT_EQ(CubeFaceSizeAsked(JobSettingsOf(o)), c.face_size) << c.args[1];
    }
    struct Refused {
        std::vector<const char*> args;
        const char* error;
    };
    // 768/3 = 256 disagrees with 600/2 = 300, and 100 with 768/3 = 256, so the sizes are refused
    // as conflicting. For hcross, 8 is not a multiple of 3. For c6x1, 60000/6 = 10000 is over the
    // 8192 face limit.
    const Refused refusals[] = {
        {{"--to", "c3x2", "a", "b", "--width", "768", "--height", "600"},
         "--width 768 and --height 600 give faces of 256 and 300 in a c3x2; give one, or sizes "
         "that agree"},
        {{"--to", "c3x2", "a", "b", "--face-size", "100", "--width", "768"},
         "--face-size 100 and --width 768 give faces of 100 and 256 in a c3x2; give one, or "
         "sizes that agree"},
        {{"--to", "hcross", "a", "b", "--height", "8"},
         "--height of a hcross OUTPUT is 3 faces high: a multiple of 3, not 8"},
        {{"--to", "c6x1", "a", "b", "--width", "60000"},
         "--width 60000 gives faces of 10000 in a c6x1, over 8192"},
    };
    // Same check as the other refusal tables.
    for (const Refused& c : refusals) {
        const ConvertOptions o = Parse(c.args);
        EXPECT_EQ(o.action, ConvertOptions::kUsageError) << c.error;
        EXPECT_EQ(o.error, c.error);
    }
}

// --help and --version act where they are met: an error before them is still reported,
// one after them is never read.
TEST(ConvertOptions, HelpAndVersionActWhereTheyAreMet) {
    EXPECT_EQ(Parse({"--help"}).action, ConvertOptions::kHelp);
    // -h is --help's short form; the unknown option after it is never read, so no error is
    // reported.
    EXPECT_EQ(Parse({"-h", "--bogus"}).action, ConvertOptions::kHelp);
    // Three names would be a usage error on their own, but --version is met first and parsing
    // stops there.
    EXPECT_EQ(Parse({"--version", "a", "b", "c"}).action, ConvertOptions::kVersion);
    // Here the unknown option comes before --help and is reported, so arguments are handled
    // strictly left to right.
    const ConvertOptions error_first = Parse({"--bogus", "--help"});
    EXPECT_EQ(error_first.action, ConvertOptions::kUsageError);
    EXPECT_EQ(error_first.error, "unknown option \"--bogus\"");
    // After "--", "--help" is only a name (here INPUT), so the line becomes an ordinary
    // conversion.
    EXPECT_EQ(Parse({"--", "--help", "out.png"}).action, ConvertOptions::kConvert);
}

// --to tiles: its defaults (generate.py's JPEG at 75, pannellum, sizes from the
// plan), its own options read into the engine's job, and what it refuses in
// the rule book's words, with its options and without.
TEST(ConvertOptions, TileSets) {
    // The tile-set job is built from the parse directly. Its viewer and format are pointers into
    // fixed tables, so the defaults are checked by address: the viewer table's first entry and the
    // JPEG codec.
    const TileSetJob plain = TileSetJobOf(Parse({"--to", "tiles", "pano.jpg", "set"}));
    EXPECT_EQ(plain.input, "pano.jpg");
    EXPECT_EQ(plain.output, "set");
    EXPECT_EQ(plain.request.viewer, &TileViewers()[0]);
    EXPECT_EQ(plain.request.format, &kJpegCodec);
    EXPECT_EQ(plain.request.quality, 75);
    EXPECT_EQ(plain.request.tile_size, 512);
    // A face size of 0 means the finest faces are sized from the source.
    EXPECT_EQ(plain.request.face_size, 0);
    EXPECT_EQ(plain.sampling.filter, SampleFilter::kBicubic);
    EXPECT_FALSE(plain.replace);

    // Every tile option is given at once, mixed with shared options (--jobs, --from, --filter),
    // and placed before, between and after the two names.
    const ConvertOptions named = Parse({"--to=tiles",
                                        "--viewer",
                                        "marzipano",
                                        "pano.jpg",
                                        "set",
                                        "--tile-size",
                                        "256",
                                        "--face-size=1024",
                                        "--fallback-size",
                                        "64",
                                        "--format",
                                        "webp",
                                        "--quality",
                                        "90",
                                        "--viewer-base",
                                        "https://example.org/lib",
                                        "--force",
                                        "--jobs",
                                        "3",
                                        "--from",
                                        "c6x1",
                                        "--filter",
                                        "bilinear"});
    ASSERT_EQ(named.action, ConvertOptions::kConvert) << named.error;
    const TileSetJob job = TileSetJobOf(named);
    // The chosen viewer is checked by name, since naming it on the command line must still resolve
    // to an entry in the same table.
    EXPECT_STREQ(job.request.viewer->name, "marzipano");
    EXPECT_EQ(job.request.tile_size, 256);
    EXPECT_EQ(job.request.face_size, 1024);
    EXPECT_EQ(job.request.fallback_size, 64);
    EXPECT_EQ(job.request.format, &kWebpCodec);
    EXPECT_EQ(job.request.quality, 90);
    EXPECT_EQ(job.request.script_base, "https://example.org/lib");
    // --force is stored as replace, the permission to replace an existing output.
    EXPECT_TRUE(job.replace);
    EXPECT_EQ(job.jobs, 3);
    // The shared options reach the tile job too: the c6x1 input layout and the bilinear filter.
    EXPECT_EQ(job.from.layout, CubeLayout::kC6x1);
    EXPECT_EQ(job.sampling.filter, SampleFilter::kBilinear);

    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    // Tiles need exactly INPUT and OUTDIR as named files, not standard streams. Each tile option
    // has its own range: tile sizes from 16 to 8192, but face size up to 65536. --from takes only
    // equirect or cube layouts. Options that shape a single output image (--width, --depth 16,
    // fields of view, --metadata, --exact, --out-dir) are refused. The last three rows show that
    // tile-only options are refused without --to tiles.
    const Case refused[] = {
        {{"--to", "tiles", "pano.jpg"}, "--to tiles needs INPUT and OUTDIR"},
        {{"--to", "tiles", "a", "b", "c"}, "unexpected argument \"c\""},
        {{"--to", "tiles", "-", "set"},
         "--to tiles reads a file and writes a folder, not a standard stream"},
        {{"--to", "tiles", "a", "b", "--viewer", "other"},
         "--viewer needs pannellum, marzipano, psv, krpano, not \"other\""},
        {{"--to", "tiles", "a", "b", "--tile-size", "8"},
         "--tile-size needs a number from 16 to 8192, not 8"},
        {{"--to", "tiles", "a", "b", "--fallback-size", "x"},
         "--fallback-size needs a number from 16 to 8192, not \"x\""},
        {{"--to", "tiles", "a", "b", "--face-size", "65537"},
         "--face-size needs 0 (from the source) or a number from 1 to 65536, not 65537"},
        {{"--to", "tiles", "a", "b", "--quality", "0"},
         "--quality needs a number from 1 to 100, not 0"},
        {{"--to", "tiles", "a", "b", "--format", "hdr"},
         "--format of tiles needs jpeg, webp or png, not hdr"},
        {{"--to", "tiles", "a", "b", "--from", "fisheye"},
         "--from of tiles needs auto, equirect or a cube layout, not fisheye"},
        {{"--to", "tiles", "a", "b", "--width", "1024"},
         "--width does not apply to --to tiles (its finest faces are --face-size)"},
        {{"--to", "tiles", "a", "b", "--depth", "16", "--format", "png"},
         "--depth 16 does not apply to --to tiles, which a browser shows as 8-bit RGB"},
        {{"--to", "tiles", "a", "b", "--h-fov", "90"},
         "--h-fov applies to a view OUTPUT: --to flat, fisheye and the like"},
        {{"--to", "tiles", "a", "b", "--metadata", "none"},
         "--metadata does not apply to --to tiles"},
        {{"--to", "tiles", "--exact", "a", "b"}, "--to tiles does not go with --exact"},
        {{"--to", "tiles", "--out-dir", "d", "a"},
         "--to tiles makes one folder from one INPUT; it takes no --out-dir"},
        {{"a", "b", "--tile-size", "256"}, "--tile-size applies to --to tiles only"},
        {{"a", "b", "--viewer", "psv"}, "--viewer applies to --to tiles only"},
        {{"a", "b", "--force"}, "--force applies to --to tiles only"},
    };
    // Same check as the other refusal tables: a usage error with exactly the expected message.
    for (const Case& c : refused) {
        const ConvertOptions o = Parse(c.args);
        EXPECT_EQ(o.action, ConvertOptions::kUsageError) << c.error;
        EXPECT_EQ(o.error, c.error);
    }
}

}  // namespace
