// The public API from a caller's seat: only include/cube2latlon and the
// installed library's target. Images written and read back at every depth,
// the in-memory conversion against the file conversion (the file decoded and
// compared value by value), refusals in the engine's words, cancellation from
// every kind of pass, progress to the last row, and callbacks that raise.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cube2latlon/cube2latlon.h"

namespace c2l = cube2latlon;
namespace fs = std::filesystem;

namespace {

// A fresh folder, removed with what it holds.
class Scratch {
  public:
    // Each Scratch takes a fresh subfolder of the system's temporary directory, named from one
    // draw of std::random_device, so tests that run side by side write into separate folders;
    // create_directories also makes any missing parents.
    Scratch() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("c2l-api-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    // The error_code overload of remove_all reports a failure instead of throwing it, so a folder
    // that cannot be removed never throws out of a destructor, which would end the program.
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Gives a plain string so paths join words in expected messages: in "OUTPUT " + scratch /
    // "in.png" the / binds tighter than the +, so the path is made first and then appended.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // Lists only the top-level entries of the folder, by name alone, sorted so they can be
    // compared with a fixed vector whatever order the directory iterator returns them in.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    fs::path path_;
};

// The value sample c of pixel (x, y) holds: distinct between neighbours, so a
// misplaced sample shows, and covering the type's range.
double Pattern(int x, int y, int c) {
    // Each coordinate and the channel is multiplied by its own constant and the three are xor'ed.
    // Unsigned arithmetic wraps on overflow, so large products are well defined.
    const uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^
                       (static_cast<uint32_t>(y) * 19349663u) ^
                       (static_cast<uint32_t>(c) * 83492791u);
    // h % 65536 lies in 0..65535, and dividing by 65535 maps that onto [0, 1] with both ends
    // reachable. For example, 65535 gives 1.0, which becomes 255 in u8 and 65535 in u16.
    return (h % 65536) / 65535.0;
}

// An image of the pattern. Floats are exact in a half and in RGBE: each
// pixel's channels are 2^-k times 1, 1/2, 1/4 (alpha 1/2).
c2l::Image PatternImage(int width, int height, int channels, c2l::SampleType type,
                        c2l::Encoding encoding = c2l::Encoding::kSrgb) {
    // Create's status is checked with EXPECT and not ASSERT because gtest's ASSERT macros can only
    // be used in functions that return void; a failure is recorded and the image still comes back.
    c2l::Image image;
    EXPECT_TRUE(c2l::Image::Create(width, height, channels, type, encoding, image).Ok());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // Channels are interleaved within a row, so the sample index counts samples, not
                // bytes. For example, pixel 2, channel 1 of a 3-channel row is sample 7.
                const size_t i = static_cast<size_t>(x) * channels + c;
                const double v = Pattern(x, y, c);
                switch (type) {
                    case c2l::SampleType::kU8:
                        // Adding 0.5 before the cast rounds to the nearest step; v never leaves
                        // [0, 1], so the value stays within 0..255.
                        image.Row(y)[i] = static_cast<uint8_t>(v * 255 + 0.5);
                        break;
                    case c2l::SampleType::kU16:
                        // RowOf<uint16_t> views the row as 16-bit samples, so the same sample
                        // index i applies and no byte offset is needed.
                        image.RowOf<uint16_t>(y)[i] = static_cast<uint16_t>(v * 65535 + 0.5);
                        break;
                    case c2l::SampleType::kF32:
                        // k = (int)(Pattern(x, y, 7) * 8) truncates to 0..8, and channel c adds c
                        // to the exponent. For example, Pattern 0.3 gives k = 2 and channels 0.25,
                        // 0.125, 0.0625; alpha is fixed at 0.5.
                        image.RowOf<float>(y)[i] =
                            c == 3 ? 0.5f
                                   : std::ldexp(1.0f, -static_cast<int>(Pattern(x, y, 7) * 8) - c);
                        break;
                }
            }
        }
    }
    return image;
}

// Where two images first differ, or "" when they hold the same samples.
std::string Difference(const c2l::Image& a, const c2l::Image& b) {
    // Encoding takes part in the check, but the message prints only sizes and sample types. Two
    // images that differ only in encoding therefore give a "shape" line whose halves read alike.
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Channels() != b.Channels() ||
        a.Samples() != b.Samples() || a.ColourEncoding() != b.ColourEncoding()) {
        return "shape " + std::to_string(a.Width()) + "x" + std::to_string(a.Height()) + "x" +
               std::to_string(a.Channels()) + " " + c2l::SampleTypeName(a.Samples()) + " vs " +
               std::to_string(b.Width()) + "x" + std::to_string(b.Height()) + "x" +
               std::to_string(b.Channels()) + " " + c2l::SampleTypeName(b.Samples());
    }
    // Rows are compared one at a time over RowBytes, the packed bytes of the samples alone. This
    // lets images with different strides (such as a view with padded rows) compare equal. Floats
    // are compared bitwise.
    for (int y = 0; y < a.Height(); ++y) {
        if (std::memcmp(a.Row(y), b.Row(y), a.RowBytes()) != 0) {
            return "row " + std::to_string(y);
        }
    }
    // Callers compare the result with "" in EXPECT_EQ, so a failure prints where the images part.
    return "";
}

// Uses EXPECT because the function returns a value. A failed read hands back whatever ReadImage
// left in image, and later comparisons report the rest.
c2l::Image Read(const std::string& path) {
    c2l::Image image;
    const c2l::Status status = c2l::ReadImage(path, image);
    EXPECT_TRUE(status.Ok()) << c2l::Describe(status);
    return image;
}

// Compression is set low for these small test files. ASSERT_TRUE here only returns from Write
// itself, so a failed write does not stop the calling test; its later reads then fail too.
void Write(const std::string& path, const c2l::Image& image, int png_depth = 0) {
    c2l::WriteOptions options;
    options.png_depth = png_depth;
    options.compression = 1;
    const c2l::Status status = c2l::WriteImage(path, image, options);
    ASSERT_TRUE(status.Ok()) << c2l::Describe(status);
}

// Shorthand for a cube-map source or target in the given layout.
c2l::Projection Cube(c2l::CubeMapLayout layout) { return c2l::Projection::CubeMap(layout); }
const c2l::Projection kPanorama = c2l::Projection::Equirectangular();

// Each row names a file whose extension picks its format, with the depth and channels that format
// is expected to give back unchanged.
TEST(ApiImages, WrittenAndReadBackAtEveryDepth) {
    const struct {
        const char* file;
        int channels;
        c2l::SampleType type;
        c2l::Encoding encoding;
    } cases[] = {
        {"rgb8.png", 3, c2l::SampleType::kU8, c2l::Encoding::kSrgb},
        {"grey8.png", 1, c2l::SampleType::kU8, c2l::Encoding::kSrgb},
        {"rgba8.png", 4, c2l::SampleType::kU8, c2l::Encoding::kSrgb},
        {"rgb16.png", 3, c2l::SampleType::kU16, c2l::Encoding::kSrgb},
        {"rgba16.PNG", 4, c2l::SampleType::kU16, c2l::Encoding::kSrgb},
        {"rgba.exr", 4, c2l::SampleType::kF32, c2l::Encoding::kLinear},
        {"rgb.exr", 3, c2l::SampleType::kF32, c2l::Encoding::kLinear},
        {"rgb.hdr", 3, c2l::SampleType::kF32, c2l::Encoding::kLinear},
    };
    // One folder serves all rows; each row writes its own file name, so rows do not overwrite one
    // another.
    Scratch scratch;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.file);
        // 37 x 11 is an odd width: a row of 3 u8 channels is 111 bytes, which is not a multiple of
        // 2 or 4. The upper-case "rgba16.PNG" must still be taken as PNG.
        const c2l::Image written = PatternImage(37, 11, row.channels, row.type, row.encoding);
        Write(scratch / row.file, written);
        // The read-back image must match in shape, sample type and encoding as well as in samples.
        // The float rows are written as kLinear because EXR and HDR come back linear.
        EXPECT_EQ(Difference(Read(scratch / row.file), written), "");
    }
    // A grey 16-bit image comes back as RGB of equal channels.
    const c2l::Image grey = PatternImage(5, 3, 1, c2l::SampleType::kU16);
    // A 16-bit grey PNG is the one case in this test that does not return its own channel count.
    Write(scratch / "grey16.png", grey);
    const c2l::Image read = Read(scratch / "grey16.png");
    ASSERT_EQ(read.Channels(), 3);
    ASSERT_EQ(read.Samples(), c2l::SampleType::kU16);
    // Only row 2, the last of the 3 rows, is checked; each grey sample must appear three times at
    // 3x, 3x + 1 and 3x + 2.
    for (int x = 0; x < 5; ++x) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(read.RowOf<uint16_t>(2)[3 * x + c], grey.RowOf<uint16_t>(2)[x]);
        }
    }
}

// An image over the readers' limit on its bytes is refused from its sizes,
// before any memory is had for it, made or seen.
TEST(ApiImages, AnImageOverTheMemoryLimitIsRefusedFromItsSize) {
    // 65536 x 49152 pixels x 3 bytes is 9663676416 bytes, which is 9216 MiB. The width of 65536 is
    // within the allowed range (see the last check), so the refusal comes from the memory limit
    // alone.
    const c2l::Status checked = c2l::CheckImageSize(65536, 49152, 3, c2l::SampleType::kU8);
    EXPECT_EQ(checked.kind, c2l::Status::kBadOptions);
    EXPECT_EQ(
        checked.detail.rfind("a 65536 x 49152 image of 3 u8 channels is 9216 MiB, over the ", 0),
        0u)
        << checked.detail;
    c2l::Image image;
    // Create must refuse with exactly the same words as CheckImageSize, so both go through one
    // size check.
    EXPECT_EQ(c2l::Image::Create(65536, 49152, 3, c2l::SampleType::kU8, c2l::Encoding::kSrgb, image)
                  .detail,
              checked.detail);
    uint8_t sample = 0;
    // A one-byte buffer is described as 65536 x 65536 pixels of 4 floats (64 GiB, rows of 65536 *
    // 16 bytes). It must be refused from the sizes alone, before any of the buffer is read.
    EXPECT_EQ(c2l::Image::View(&sample, 65536, 65536, 4, c2l::SampleType::kF32,
                               c2l::Encoding::kLinear, 65536 * 16, image)
                  .kind,
              c2l::Status::kBadOptions);
    // Neither refusal leaves anything in image.
    EXPECT_TRUE(image.Empty());
    // 8192 x 4096 x 4 floats is 512 MiB, which lies under the limit.
    EXPECT_TRUE(c2l::CheckImageSize(8192, 4096, 4, c2l::SampleType::kF32).Ok());
    EXPECT_EQ(c2l::CheckImageSize(65537, 1, 1, c2l::SampleType::kU8).detail,
              "an image needs a width and height from 1 to 65536, not 65537 x 1");
}

TEST(ApiImages, UnknownKindsAndBadFilesAreRefusedInWords) {
    Scratch scratch;
    const c2l::Image image = PatternImage(4, 4, 3, c2l::SampleType::kU8);
    // The three names are an extension that is not known, no extension at all, and a path under a
    // "dir.png" that does not exist. Each is refused as an option, naming the file and listing
    // every known extension.
    for (const char* name : {"picture.bmp", "no-extension", "dir.png/picture"}) {
        SCOPED_TRACE(name);
        const c2l::Status status = c2l::WriteImage(scratch / name, image);
        EXPECT_EQ(status.kind, c2l::Status::kBadOptions);
        EXPECT_EQ(status.file, scratch / name);
        for (const char* known : {".png", ".hdr", ".exr"}) {
            EXPECT_NE(status.detail.find(known), std::string::npos) << status.detail;
        }
    }
    // No refused write leaves a file or folder behind, not even "dir.png".
    EXPECT_TRUE(scratch.Names().empty());
    // The file has a .png name but not PNG content. The reader judges it by its bytes and lists
    // every format it can read.
    std::ofstream(scratch / "text.png") << "not an image at all";
    c2l::Image untouched;
    const c2l::Status garbage = c2l::ReadImage(scratch / "text.png", untouched);
    EXPECT_EQ(garbage.kind, c2l::Status::kBadInput);
    EXPECT_EQ(c2l::Describe(garbage),
              scratch / "text.png" +
                  ": not a PNG, JPEG, Radiance HDR, OpenEXR, WebP, TIFF or KTX2 image");
    // A failed read leaves the destination image empty.
    EXPECT_TRUE(untouched.Empty());
    EXPECT_EQ(c2l::ReadImage(scratch / "missing.png", untouched).kind, c2l::Status::kBadInput);
}

// One conversion both ways: the source written to a file and read back (so
// both sides start from the same samples), converted in memory and from the
// file; the file's result decoded must hold the in-memory values.
struct Case {
    const char* name;
    int source_width;
    int source_height;
    c2l::SampleType source_type;
    int source_channels;
    c2l::Projection from;
    c2l::Projection to;
    c2l::ConvertOptions options;
    const char* output;  // the file ConvertFile writes; {face} for six
};

// Width 96 is even (an odd width is refused, as OptionsOutOfRangeAreRefused shows), and face_size
// 12 sets the side of each face for cube outputs. Two jobs are used, so the conversions run the
// multi-job path.
c2l::ConvertOptions Options(c2l::Filter filter, c2l::SampleType samples = c2l::SampleType::kU8,
                            bool keep_alpha = false) {
    c2l::ConvertOptions options;
    options.filter = filter;
    options.samples = samples;
    options.keep_alpha = keep_alpha;
    options.width = 96;
    options.face_size = 12;
    options.jobs = 2;
    return options;
}

// Takes the options by value and returns a changed copy, adding a turn of yaw and pitch and 2x
// supersampling to any case.
c2l::ConvertOptions Turned(c2l::ConvertOptions options) {
    options.yaw = 30;
    options.pitch = -12.5;
    options.supersample = 2;
    return options;
}

// The hcross sources are 64 x 48, four by three blocks of 16, as SixImagesInAreSixFaces cuts them.
// The sources cover u8 and u16 and 3 and 4 channels, and the targets reach panoramas, every cube
// output kind and views.
std::vector<Case> Cases() {
    using L = c2l::CubeMapLayout;
    using S = c2l::SampleType;
    using F = c2l::Filter;
    return {
        {"exact cross", 64, 48, S::kU8, 3, Cube(L::kHcross), kPanorama, Options(F::kNearest),
         "exact.png"},
        {"bicubic cross", 64, 48, S::kU8, 3, Cube(L::kAuto), kPanorama, Options(F::kBicubic),
         "bicubic.png"},
        {"16-bit into 8", 48, 64, S::kU16, 3, Cube(L::kVcross), kPanorama, Options(F::kBilinear),
         "strip.png"},
        {"deep with alpha", 64, 48, S::kU16, 4, Cube(L::kHcross), kPanorama,
         Turned(Options(F::kLanczos3, S::kU16, true)), "alpha16.png"},
        {"into floats", 96, 16, S::kU8, 3, Cube(L::kC6x1), kPanorama, Options(F::kBicubic, S::kF32),
         "floats.exr"},
        {"way back", 96, 48, S::kU8, 3, kPanorama, Cube(L::kC3x2), Options(F::kNearest),
         "back.png"},
        {"way back filtered", 96, 48, S::kU8, 4, kPanorama, Cube(L::kHcross),
         Turned(Options(F::kBicubic, S::kU8, true)), "back-alpha.png"},
        {"way back into faces", 96, 48, S::kU16, 3, kPanorama, Cube(L::kFaces),
         Options(F::kBilinear, S::kU16), "face-{face}.png"},
        {"cube into a fisheye", 64, 48, S::kU8, 4, Cube(L::kHcross),
         c2l::Projection::View(c2l::ViewKind::kFisheye, {200, 0, 0}, 40),
         Turned(Options(F::kBicubic, S::kU8, true)), "fisheye.png"},
        {"dual fisheye into a panorama", 96, 48, S::kU8, 3,
         c2l::Projection::View(c2l::ViewKind::kDualFisheye), kPanorama, Options(F::kBilinear),
         "from-dual.png"},
        {"eac into a cube map", 96, 64, S::kU16, 3,
         c2l::Projection::View(c2l::ViewKind::kEquiAngularCube), Cube(L::kC6x1),
         Options(F::kBilinear, S::kU16), "eac-strip.png"},
    };
}

// Replaces the first "{face}" with the face's name. If the pattern has no placeholder, find
// returns npos and std::string::replace throws std::out_of_range, so only face patterns may be
// passed.
std::string FaceFile(const std::string& pattern, c2l::CubeFace face) {
    std::string name = pattern;
    name.replace(name.find(c2l::kFacePlaceholder), std::strlen(c2l::kFacePlaceholder),
                 c2l::CubeFaceName(face));
    return name;
}

// The file's result as it reads back, the in-memory result as it would.
void ExpectFileHolds(const Scratch& scratch, const std::string& file, const c2l::Image& memory) {
    SCOPED_TRACE(file);
    c2l::Image expected;
    // Integer results are compared with a plain copy of themselves, since the file stores them
    // exactly.
    if (memory.Samples() == c2l::SampleType::kF32) {
        // The file rounds to half floats: so must the values it is held to.
        Write(scratch / "expected.exr", memory);
        expected = Read(scratch / "expected.exr");
    } else {
        // A failed Clone returns from this helper only; the comparison below is then skipped.
        ASSERT_TRUE(memory.Clone(expected).Ok());
    }
    EXPECT_EQ(Difference(Read(file), expected), "");
}

TEST(ApiConvert, InMemoryGivesTheValuesOfTheFile) {
    for (const Case& row : Cases()) {
        SCOPED_TRACE(row.name);
        // Each case gets its own folder, so no output of an earlier case can be read as this
        // one's.
        Scratch scratch;
        const c2l::Image source =
            PatternImage(row.source_width, row.source_height, row.source_channels, row.source_type);
        Write(scratch / "source.png", source);
        const c2l::Image input = Read(scratch / "source.png");
        c2l::Output output;
        const c2l::Status converted = c2l::Convert(input, row.from, row.to, row.options, output);
        ASSERT_TRUE(converted.Ok()) << c2l::Describe(converted);
        // The four members are source projection, target projection, conversion options and write
        // options; {} keeps the default write options.
        c2l::ConvertFileOptions file_options{row.from, row.to, row.options, {}};
        const c2l::Status filed =
            c2l::ConvertFile(scratch / "source.png", scratch / row.output, file_options);
        ASSERT_TRUE(filed.Ok()) << c2l::Describe(filed);
        // Six-face cube output leaves output.image empty and fills one image per face. Each face
        // must be face_size square and match its own file, named by FaceFile.
        if (row.to.layout == c2l::CubeMapLayout::kFaces && row.to.IsCubeMap()) {
            EXPECT_TRUE(output.image.Empty());
            for (int face = 0; face < c2l::kCubeFaceCount; ++face) {
                const auto name = static_cast<c2l::CubeFace>(face);
                const c2l::Image& image = output.Face(name);
                EXPECT_EQ(image.Width(), row.options.face_size);
                EXPECT_EQ(image.Height(), row.options.face_size);
                ExpectFileHolds(scratch, FaceFile(scratch / row.output, name), image);
            }
            // The single-image checks below do not apply to face sets.
            continue;
        }
        ASSERT_FALSE(output.image.Empty());
        // The output has four channels only when alpha is kept, and three otherwise.
        EXPECT_EQ(output.image.Channels(), row.options.keep_alpha ? 4 : 3);
        // The output's sample type follows options.samples, not the source. For example, "16-bit
        // into 8" reads u16 and must give u8.
        EXPECT_EQ(output.image.Samples(), row.options.samples);
        ExpectFileHolds(scratch, scratch / row.output, output.image);
    }
}

// WriteOptions::metadata decides alike for a panorama written and one
// converted into the same kind of file: none unless asked for.
TEST(ApiImages, GPanoMetadataAsTheWriteOptionsSay) {
    Scratch scratch;
    const c2l::Image cross = PatternImage(64, 48, 3, c2l::SampleType::kU8);
    Write(scratch / "cross.png", cross);
    const c2l::Image panorama = PatternImage(96, 48, 3, c2l::SampleType::kU8);
    // Reads the whole file as bytes and looks for the GPano projection tag anywhere in it, so the
    // check does not depend on where the format stores metadata.
    auto tagged = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        return bytes.find("GPano:ProjectionType") != std::string::npos;
    };
    const struct {
        c2l::PanoramaTags tags;
        const char* file;
        bool carries;
    } rows[] = {
        {c2l::PanoramaTags::kNone, "none.jpg", false},
        {c2l::PanoramaTags::kAuto, "auto.jpg", true},
        {c2l::PanoramaTags::kAuto, "auto.png", false},
        {c2l::PanoramaTags::kGPano, "gpano.png", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        c2l::WriteOptions write;
        write.metadata = row.tags;
        // The panorama is written straight out, and the same WriteOptions are then given to a
        // conversion from the cross; both files must carry the tag or both must lack it.
        ASSERT_TRUE(
            c2l::WriteImage(scratch / ("written-" + std::string(row.file)), panorama, write).Ok());
        EXPECT_EQ(tagged(scratch / ("written-" + std::string(row.file))), row.carries);
        c2l::ConvertFileOptions options{Cube(c2l::CubeMapLayout::kHcross), kPanorama,
                                        Options(c2l::Filter::kBilinear), write};
        const c2l::Status converted = c2l::ConvertFile(
            scratch / "cross.png", scratch / ("converted-" + std::string(row.file)), options);
        ASSERT_TRUE(converted.Ok()) << c2l::Describe(converted);
        EXPECT_EQ(tagged(scratch / ("converted-" + std::string(row.file))), row.carries);
    }
}

// Every projection by the converter's names, v360's words too; and a view
// made is the options' width by the projection's height (default the width).
TEST(ApiConvert, ProjectionsByNameAndAViewsSize) {
    const struct {
        const char* name;
        c2l::ProjectionKind kind;
        c2l::CubeMapLayout layout;
        c2l::ViewKind view;
    } names[] = {
        {"e", c2l::ProjectionKind::kEquirectangular, c2l::CubeMapLayout::kHcross,
         c2l::ViewKind::kFlat},
        {"c3x2", c2l::ProjectionKind::kCubeMap, c2l::CubeMapLayout::kC3x2, c2l::ViewKind::kFlat},
        {"auto", c2l::ProjectionKind::kCubeMap, c2l::CubeMapLayout::kAuto, c2l::ViewKind::kFlat},
        {"stereographic", c2l::ProjectionKind::kView, c2l::CubeMapLayout::kHcross,
         c2l::ViewKind::kStereographic},
        {"eac", c2l::ProjectionKind::kView, c2l::CubeMapLayout::kHcross,
         c2l::ViewKind::kEquiAngularCube},
    };
    for (const auto& row : names) {
        SCOPED_TRACE(row.name);
        const std::optional<c2l::Projection> projection = c2l::ProjectionNamed(row.name);
        ASSERT_TRUE(projection);
        EXPECT_EQ(projection->kind, row.kind);
        EXPECT_EQ(projection->layout, row.layout);
        EXPECT_EQ(projection->view, row.view);
    }
    // An unknown name gives an empty optional, not a fallback projection.
    EXPECT_FALSE(c2l::ProjectionNamed("sphere"));
    EXPECT_STREQ(c2l::ViewKindName(c2l::ViewKind::kOrthographic), "og");
    // A view kind outside the known ones is named "?" and not refused.
    EXPECT_STREQ(c2l::ViewKindName(c2l::ViewKind{4096}), "?");
    // The table ProjectionNamed reads, as front ends list it: each name gives
    // its entry's projection; every view's own name once, in the library's order.
    std::string views;
    for (const c2l::ProjectionName& entry : c2l::ProjectionNames()) {
        SCOPED_TRACE(entry.name);
        const std::optional<c2l::Projection> named = c2l::ProjectionNamed(entry.name);
        ASSERT_TRUE(named);
        EXPECT_EQ(named->kind, entry.projection.kind);
        EXPECT_EQ(named->view, entry.projection.view);
        EXPECT_EQ(named->layout, entry.projection.layout);
        // An entry is marked source-only exactly when it is a cube map with the kAuto layout;
        // every other entry may also be a target.
        EXPECT_EQ(entry.source_only, entry.projection.IsCubeMap() &&
                                         entry.projection.layout == c2l::CubeMapLayout::kAuto);
        // Only entries marked own give a view's name, and that name must equal ViewKindName.
        // Collecting them in table order checks the order as well.
        if (entry.own && entry.projection.IsView()) {
            EXPECT_STREQ(c2l::ViewKindName(entry.projection.view), entry.name);
            views += std::string(views.empty() ? "" : " ") + entry.name;
        }
    }
    // rfind(..., 0) == 0 means the list starts with these names; more views may follow them.
    EXPECT_EQ(views.rfind("flat fisheye dfisheye sg equisolid og cylindrical mercator hequirect "
                          "eac",
                          0),
              0u)
        << views;
    EXPECT_EQ(c2l::ProjectionNamed("cube")->layout, c2l::CubeMapLayout::kAuto);

    const c2l::Image cross = PatternImage(32, 24, 3, c2l::SampleType::kU8);
    c2l::ConvertOptions options = Options(c2l::Filter::kBilinear);
    options.width = 30;
    c2l::Output output;
    // A flat view with height 20 from a 32 x 24 cross must come out at the options' width of 30 by
    // the view's 20.
    ASSERT_TRUE(c2l::Convert(cross, Cube(c2l::CubeMapLayout::kHcross),
                             c2l::Projection::View(c2l::ViewKind::kFlat, {}, 20), options, output)
                    .Ok());
    EXPECT_EQ(output.image.Width(), 30);
    EXPECT_EQ(output.image.Height(), 20);
    // A cross given as a panorama is refused, not read as one.
    const c2l::Status same =
        c2l::Convert(cross, kPanorama, kPanorama, Options(c2l::Filter::kNearest), output);
    EXPECT_EQ(same.kind, c2l::Status::kBadInput);
    EXPECT_NE(same.detail.find("shaped as a cube map (hcross), not a panorama"), std::string::npos)
        << same.detail;
}

TEST(ApiConvert, SixImagesInAreSixFaces) {
    // A cross cut into its six faces (blocks by face: right, left, up, down,
    // front, back) gives the cross's own panorama, exact and filtered.
    const int s = 16;
    const c2l::Image cross = PatternImage(4 * s, 3 * s, 3, c2l::SampleType::kU8);
    // Each row is {column, row} in face-sized blocks, in face order. For example, the right face
    // is block {2, 1}: rows 16..31 of the cross, starting 2 * 16 * 3 = 96 bytes in.
    const int blocks[c2l::kCubeFaceCount][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
    std::vector<c2l::Image> faces(c2l::kCubeFaceCount);
    for (int face = 0; face < c2l::kCubeFaceCount; ++face) {
        ASSERT_TRUE(
            c2l::Image::Create(s, s, 3, c2l::SampleType::kU8, c2l::Encoding::kSrgb, faces[face])
                .Ok());
        for (int v = 0; v < s; ++v) {
            // Copies 3 * s bytes, one face row of 3 u8 channels, from row (block row * s + v) of
            // the cross, starting block column * s * 3 bytes in.
            std::memcpy(faces[face].Row(v),
                        cross.Row(blocks[face][1] * s + v) + blocks[face][0] * s * 3, 3 * s);
        }
    }
    for (const c2l::Filter filter : {c2l::Filter::kNearest, c2l::Filter::kBicubic}) {
        SCOPED_TRACE(c2l::FilterName(filter));
        const c2l::ConvertOptions options = Options(filter);
        c2l::Output from_cross;
        c2l::Output from_faces;
        ASSERT_TRUE(
            c2l::Convert(cross, Cube(c2l::CubeMapLayout::kHcross), kPanorama, options, from_cross)
                .Ok());
        const c2l::Status status =
            c2l::Convert(faces, Cube(c2l::CubeMapLayout::kAuto), kPanorama, options, from_faces);
        ASSERT_TRUE(status.Ok()) << c2l::Describe(status);
        EXPECT_EQ(Difference(from_faces.image, from_cross.image), "");
    }
    // Five images are not a cube map; six of two sizes are refused by face.
    c2l::Output output;
    // A span of the first five faces is refused as an option, a wrong count, and not as a bad
    // image.
    const c2l::Status five =
        c2l::Convert(std::span<const c2l::Image>(faces.data(), 5), Cube(c2l::CubeMapLayout::kFaces),
                     kPanorama, Options(c2l::Filter::kNearest), output);
    EXPECT_EQ(five.kind, c2l::Status::kBadOptions);
    // Face index 3 is the down face in the order above, and making it 17 x 17 gets a refusal that
    // names that face.
    faces[3] = PatternImage(s + 1, s + 1, 3, c2l::SampleType::kU8);
    const c2l::Status sizes = c2l::Convert(faces, Cube(c2l::CubeMapLayout::kFaces), kPanorama,
                                           Options(c2l::Filter::kNearest), output);
    EXPECT_EQ(sizes.kind, c2l::Status::kBadInput);
    EXPECT_EQ(sizes.file, "down face");
    EXPECT_NE(sizes.detail.find("the six faces must be one size"), std::string::npos)
        << sizes.detail;
}

TEST(ApiConvert, WrongShapesAreRefusedInTheFilesWords) {
    const struct {
        int width;
        int height;
        c2l::Projection from;
        c2l::Projection to;
        const char* words;  // a part of the refusal
    } cases[] = {
        {100, 70, Cube(c2l::CubeMapLayout::kVcross), kPanorama, "does not fit the vcross layout"},
        {100, 70, Cube(c2l::CubeMapLayout::kAuto), kPanorama, "has none of the shapes"},
        {64, 40, Cube(c2l::CubeMapLayout::kHcross), kPanorama, "too short for a cube cross"},
    };
    Scratch scratch;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.words);
        const c2l::Image image = PatternImage(row.width, row.height, 3, c2l::SampleType::kU8);
        Write(scratch / "shape.png", image);
        c2l::Output output;
        const c2l::Status memory =
            c2l::Convert(image, row.from, row.to, Options(c2l::Filter::kNearest), output);
        EXPECT_EQ(memory.kind, c2l::Status::kBadInput);
        // In memory, the refusal names "input image". The file call below must give the same
        // detail but name the file's path.
        EXPECT_EQ(memory.file, "input image");
        EXPECT_NE(memory.detail.find(row.words), std::string::npos) << memory.detail;
        const c2l::Status file =
            c2l::ConvertFile(scratch / "shape.png", scratch / "out.png",
                             {row.from, row.to, Options(c2l::Filter::kNearest), {}});
        EXPECT_EQ(file.kind, c2l::Status::kBadInput);
        EXPECT_EQ(file.file, scratch / "shape.png");
        EXPECT_EQ(file.detail, memory.detail);
        // The refused conversion leaves the output empty.
        EXPECT_TRUE(output.image.Empty());
    }
}

// An output that is an input, however it is named, is refused before anything
// is read, and the input is left whole; so is an output into a folder that is
// not there.
TEST(ApiConvert, AnOutputOverItsInputOrIntoNoFolderIsRefusedFirst) {
    Scratch scratch;
    Write(scratch / "in.png", PatternImage(64, 48, 3, c2l::SampleType::kU8));
    Write(scratch / "face-front.png", PatternImage(8, 8, 3, c2l::SampleType::kU8));
    fs::create_directories(scratch / "sub");
    // A symbolic link and a hard link give in.png two more names, so sameness must be judged by
    // the file itself and not by the path's text.
    fs::create_symlink(scratch / "in.png", scratch / "link.png");
    fs::create_hard_link(scratch / "in.png", scratch / "hard.png");
    const auto bytes = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    // Both possible inputs are snapshotted, so the end of the test can show that no refusal
    // touched them.
    const std::string before = bytes(scratch / "in.png");
    const std::string face_before = bytes(scratch / "face-front.png");
    const c2l::Projection cross = Cube(c2l::CubeMapLayout::kHcross);
    const struct {
        std::string input;
        std::string output;
        c2l::Projection from;
        c2l::Projection to;
        c2l::Status::Kind kind;
        std::string line;
    } cases[] = {
        {scratch / "in.png", scratch / "in.png", cross, kPanorama, c2l::Status::kBadOptions,
         "OUTPUT " + scratch / "in.png" + " is the same file as INPUT " + scratch / "in.png" +
             "; writing there would destroy the input"},
        {scratch / "in.png", scratch / "sub/../in.png", cross, kPanorama, c2l::Status::kBadOptions,
         "OUTPUT " + scratch / "sub/../in.png" + " is the same file as INPUT " +
             scratch / "in.png" + "; writing there would destroy the input"},
        {scratch / "in.png", scratch / "./link.png", cross, kPanorama, c2l::Status::kBadOptions,
         "OUTPUT " + scratch / "./link.png" + " is the same file as INPUT " + scratch / "in.png" +
             "; writing there would destroy the input"},
        {scratch / "hard.png", scratch / "in.png", cross, kPanorama, c2l::Status::kBadOptions,
         "OUTPUT " + scratch / "in.png" + " is the same file as INPUT " + scratch / "hard.png" +
             "; writing there would destroy the input"},
        {scratch / "face-front.png", scratch / "face-{face}.png", kPanorama,
         Cube(c2l::CubeMapLayout::kFaces), c2l::Status::kBadOptions,
         "OUTPUT " + scratch / "face-front.png" + " is the same file as INPUT " +
             scratch / "face-front.png" + "; writing there would destroy the input"},
        {scratch / "in.png", scratch / "none/out.png", cross, kPanorama, c2l::Status::kCannotWrite,
         scratch / "none/out.png" + ": the folder " + scratch / "none" + " does not exist"},
        {scratch / "in.png", scratch / "in.png/out.png", cross, kPanorama,
         c2l::Status::kCannotWrite,
         scratch / "in.png/out.png" + ": " + scratch / "in.png" + " is not a folder"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.output);
        const c2l::Status status = c2l::ConvertFile(
            row.input, row.output, {row.from, row.to, Options(c2l::Filter::kNearest), {}});
        EXPECT_EQ(status.kind, row.kind);
        EXPECT_EQ(c2l::Describe(status), row.line);
    }
    EXPECT_EQ(bytes(scratch / "in.png"), before);
    EXPECT_EQ(bytes(scratch / "face-front.png"), face_before);
    // The same input converts to a fresh name afterwards, so every refusal came from the paths
    // alone.
    EXPECT_TRUE(c2l::ConvertFile(scratch / "in.png", scratch / "out.png",
                                 {cross, kPanorama, Options(c2l::Filter::kNearest), {}})
                    .Ok());
}

// Alpha asked of a format without it is refused in one sentence, whichever
// format it is, naming what holds alpha as WhatFormatHolds says.
TEST(ApiConvert, AlphaIntoAFormatWithoutItIsRefusedInOneSentence) {
    Scratch scratch;
    Write(scratch / "cross.png", PatternImage(32, 24, 3, c2l::SampleType::kU8));
    c2l::ConvertOptions options = Options(c2l::Filter::kNearest);
    options.keep_alpha = true;
    std::vector<std::string> details;
    // HDR and JPEG both lack alpha; each is refused as an option, and the two details must be the
    // same sentence.
    for (const char* name : {"o.hdr", "o.jpg"}) {
        const c2l::Status status =
            c2l::ConvertFile(scratch / "cross.png", scratch / name,
                             {Cube(c2l::CubeMapLayout::kHcross), kPanorama, options, {}});
        EXPECT_EQ(status.kind, c2l::Status::kBadOptions);
        details.push_back(status.detail);
    }
    EXPECT_EQ(details[0], details[1]);
    EXPECT_EQ(details[0].rfind("keeping alpha needs ", 0), 0u) << details[0];
    for (const auto& [format, title] : {std::pair{c2l::FileFormat::kPng, "PNG"},
                                        {c2l::FileFormat::kExr, "OpenEXR"},
                                        {c2l::FileFormat::kJpeg, "JPEG"},
                                        {c2l::FileFormat::kHdr, "Radiance HDR"}}) {
        const size_t at = details[0].find(title);
        ASSERT_NE(at, std::string::npos) << title;
        // Those that hold alpha come before the semicolon, the others after.
        EXPECT_EQ(at < details[0].find(';'), c2l::WhatFormatHolds(format).alpha) << title;
    }
    // No refused conversion leaves an output or a partial file behind.
    EXPECT_TRUE(scratch.Names() == std::vector<std::string>{"cross.png"});
}

// The caller's limits hold for the source read and the result made: a cap
// below a source's pixels refuses it before the pass, one below the result's
// refuses that; a share outside (0, 1] is refused as an option.
TEST(ApiConvert, TheCallersLimitsAreHeld) {
    Scratch scratch;
    Write(scratch / "cross.png", PatternImage(64, 48, 3, c2l::SampleType::kU8));
    const struct {
        long long largest;
        double share;
        int width;
        c2l::Status::Kind kind;
        const char* words;
    } rows[] = {
        {0, 0.5, 96, c2l::Status::kOk, ""},
        {64 * 48 * 3 - 1, 0.5, 32, c2l::Status::kBadInput, "as the caller's limits say"},
        {64 * 48 * 3, 0.5, 256, c2l::Status::kCannotWrite, "too large to make"},
        {0, 0, 96, c2l::Status::kBadOptions, "memory share above 0, at most 1"},
        {0, 1.5, 96, c2l::Status::kBadOptions, "memory share above 0, at most 1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.largest) + " " + std::to_string(row.share));
        c2l::ConvertFileOptions options;
        options.convert.width = row.width;
        options.convert.limits = {row.largest, row.share};
        const c2l::Status status =
            c2l::ConvertFile(scratch / "cross.png", scratch / "pano.png", options);
        // Describe is streamed on failure, so a wrong kind shows the full refusal.
        EXPECT_EQ(status.kind, row.kind) << c2l::Describe(status);
        EXPECT_NE(status.detail.find(row.words), std::string::npos) << status.detail;
        std::error_code ignored;
        // Each row's output is removed, so a file left by the row that succeeded cannot affect the
        // next. The error_code form does not throw when there is nothing to remove.
        fs::remove(scratch / "pano.png", ignored);
    }
}

TEST(ApiConvert, OptionsOutOfRangeAreRefused) {
    const c2l::Image cross = PatternImage(32, 24, 3, c2l::SampleType::kU8);
    // Applies one change to a fresh copy of the nearest-filter options, so each row differs from
    // valid options in exactly one way (the geometry row sets two fields that are refused
    // together).
    auto with = [](auto change) {
        c2l::ConvertOptions options = Options(c2l::Filter::kNearest);
        change(options);
        return options;
    };
    const struct {
        const char* words;
        c2l::Projection to;
        c2l::ConvertOptions options;
    } cases[] = {
        {"width needs an even number", kPanorama, with([](auto& o) { o.width = 95; })},
        {"supersample needs", kPanorama, with([](auto& o) { o.supersample = 9; })},
        {"yaw needs degrees", kPanorama, with([](auto& o) { o.yaw = NAN; })},
        {"jobs needs", kPanorama, with([](auto& o) { o.jobs = -1; })},
        {"needs geometry centred", kPanorama, with([](auto& o) {
             o.geometry = c2l::Geometry::kExact;
             o.filter = c2l::Filter::kBicubic;
         })},
        {"height needs", c2l::Projection::View(c2l::ViewKind::kFlat),
         with([](auto& o) { o.height = -1; })},
        {"to flat needs fields of view under 180",
         c2l::Projection::View(c2l::ViewKind::kFlat, {180, 0, 0}), with([](auto&) {})},
        {"d-fov sets both", c2l::Projection::View(c2l::ViewKind::kFisheye, {90, 0, 200}),
         with([](auto&) {})},
        {"takes no field of view", c2l::Projection::View(c2l::ViewKind::kMercator, {0, 60, 0}),
         with([](auto&) {})},
        {"geometry does not apply to a view", c2l::Projection::View(c2l::ViewKind::kFlat),
         with([](auto& o) { o.geometry = c2l::Geometry::kExact; })},
        {"to cylindrical needs v-fov under 180",
         c2l::Projection::View(c2l::ViewKind::kCylindrical, {0, 180, 0}), with([](auto&) {})},
        {"a view needs one of flat, fisheye, dfisheye", c2l::Projection::View(c2l::ViewKind{-1}),
         with([](auto&) {})},
        {"not view 4096", c2l::Projection::View(c2l::ViewKind{4096}), with([](auto&) {})},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.words);
        c2l::Output output;
        const c2l::Status status =
            c2l::Convert(cross, Cube(c2l::CubeMapLayout::kHcross), row.to, row.options, output);
        EXPECT_EQ(status.kind, c2l::Status::kBadOptions);
        EXPECT_NE(status.detail.find(row.words), std::string::npos) << status.detail;
    }
}

TEST(ApiConvert, FiltersAreNamedAsTheConverterNamesThem) {
    EXPECT_EQ(c2l::FilterNamed("cubic"), c2l::Filter::kBicubic);
    EXPECT_EQ(c2l::FilterNamed("gauss"), c2l::Filter::kGaussian);
    EXPECT_EQ(c2l::FilterNamed("sp16"), c2l::Filter::kSpline16);
    EXPECT_STREQ(c2l::FilterName(c2l::Filter::kMitchell), "mitchell");
    EXPECT_FALSE(c2l::FilterNamed("box"));
}

// Cancelling after the few first asks, in each kind of pass.
struct CancelCase {
    const char* name;
    c2l::Projection from;
    c2l::Projection to;
    c2l::ConvertOptions options;
    const char* output;  // the file ConvertFile writes
};

// Together the rows cover nearest, Lanczos, u16 and f32 outputs, and both directions between cross
// and panorama, including six face files.
std::vector<CancelCase> CancelCases() {
    return {
        {"cross pass", Cube(c2l::CubeMapLayout::kHcross), kPanorama, Options(c2l::Filter::kNearest),
         "out.png"},
        {"filtered pass", Cube(c2l::CubeMapLayout::kHcross), kPanorama,
         Options(c2l::Filter::kLanczos3), "out.png"},
        {"deep pass", Cube(c2l::CubeMapLayout::kHcross), kPanorama,
         Options(c2l::Filter::kNearest, c2l::SampleType::kU16), "out.png"},
        {"way back", kPanorama, Cube(c2l::CubeMapLayout::kC3x2), Options(c2l::Filter::kBilinear),
         "out.png"},
        {"deep way back", kPanorama, Cube(c2l::CubeMapLayout::kFaces),
         Options(c2l::Filter::kNearest, c2l::SampleType::kF32), "out-{face}.exr"},
    };
}

TEST(ApiConvert, CancelledConversionsSayCancelledAndWriteNothing) {
    Scratch scratch;
    const c2l::Image cross = PatternImage(256, 192, 3, c2l::SampleType::kU8);
    Write(scratch / "cross.png", cross);
    const c2l::Image panorama = PatternImage(256, 128, 3, c2l::SampleType::kU8);
    Write(scratch / "panorama.png", panorama);
    // Each row is taken by value, so its size and job count can be set here without changing
    // CancelCases.
    for (CancelCase row : CancelCases()) {
        for (const int jobs : {1, 2}) {
            SCOPED_TRACE(std::string(row.name) + ", jobs " + std::to_string(jobs));
            row.options.width = 512;
            row.options.face_size = 64;
            row.options.jobs = jobs;
            // The callback answers true from its fourth ask, so every pass must ask at least four
            // times for kCancelled to follow. The counter is atomic so the count holds if asks
            // come from more than one job at once.
            std::atomic<int> asked{0};
            c2l::Callbacks callbacks;
            callbacks.cancel = [&asked] { return ++asked > 3; };
            const bool from_cross = row.from.IsCubeMap();
            c2l::Output output;
            const c2l::Status memory = c2l::Convert(from_cross ? cross : panorama, row.from, row.to,
                                                    row.options, output, callbacks);
            EXPECT_EQ(memory.kind, c2l::Status::kCancelled) << c2l::Describe(memory);
            // A cancelled in-memory conversion names "input image" and leaves no output.
            EXPECT_EQ(c2l::Describe(memory), "input image: cancelled");
            EXPECT_TRUE(output.image.Empty());
            // The file call, over an output that is there already: it stays,
            // and nothing else is left.
            asked = 0;
            const std::string out = scratch / row.output;
            const std::string old = scratch / "out.png";
            // A file named out.png is placed before each file call; it must keep its old bytes.
            // Its name is also the target of every case but the face set.
            std::ofstream(old) << "old bytes";
            const std::string in = scratch / (from_cross ? "cross.png" : "panorama.png");
            const c2l::Status file =
                c2l::ConvertFile(in, out, {row.from, row.to, row.options, {}}, callbacks);
            EXPECT_EQ(file.kind, c2l::Status::kCancelled) << c2l::Describe(file);
            EXPECT_EQ(c2l::Describe(file), in + ": cancelled");
            std::ifstream kept(old);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old bytes");
            // Exactly the two inputs and out.png remain, so a cancel leaves no partial, temporary
            // or face file.
            EXPECT_EQ(scratch.Names(),
                      (std::vector<std::string>{"cross.png", "out.png", "panorama.png"}));
        }
    }
}

TEST(ApiConvert, ProgressRisesToTheLastRow) {
    Scratch scratch;
    const c2l::Image cross = PatternImage(128, 96, 3, c2l::SampleType::kU8);
    const c2l::Image panorama = PatternImage(128, 64, 3, c2l::SampleType::kU8);
    for (CancelCase row : CancelCases()) {
        SCOPED_TRACE(row.name);
        row.options.width = 256;
        row.options.face_size = 32;
        const bool from_cross = row.from.IsCubeMap();
        // A cross source gives a 256-wide panorama of 128 rows. The panorama source gives six
        // faces of 32 rows each, so 192 rows in all.
        const int rows = from_cross ? 128 : 6 * 32;
        std::vector<c2l::Progress> told;
        c2l::Callbacks callbacks;
        callbacks.progress = [&told](const c2l::Progress& progress) { told.push_back(progress); };
        c2l::Output output;
        const c2l::Status status = c2l::Convert(from_cross ? cross : panorama, row.from, row.to,
                                                row.options, output, callbacks);
        ASSERT_TRUE(status.Ok()) << c2l::Describe(status);
        ASSERT_FALSE(told.empty());
        for (size_t i = 0; i < told.size(); ++i) {
            EXPECT_EQ(told[i].rows_total, rows);
            // rows_total never changes between reports, and rows_done rises strictly with each
            // one, so no report repeats or goes back.
            EXPECT_TRUE(i == 0 || told[i].rows_done > told[i - 1].rows_done) << i;
        }
        EXPECT_EQ(told.back().rows_done, rows);
        // The last report gives a Fraction of exactly 1.0, not just close to it.
        EXPECT_EQ(told.back().Fraction(), 1.0);
        // The file call tells the same end.
        told.clear();
        // The same source is written to a file, so the file call counts the same rows.
        Write(scratch / "input.png", from_cross ? cross : panorama);
        const c2l::Status filed = c2l::ConvertFile(scratch / "input.png", scratch / row.output,
                                                   {row.from, row.to, row.options, {}}, callbacks);
        ASSERT_TRUE(filed.Ok()) << c2l::Describe(filed);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back().rows_done, rows);
    }
}

// A tile set's progress counts the rows of every level's six faces, rising
// to the last; a cancel between rows of tiles leaves no set and nothing
// beside it.
TEST(ApiTiles, ProgressRisesToTheLastRowAndACancelLeavesNoSet) {
    Scratch scratch;
    Write(scratch / "panorama.png", PatternImage(256, 128, 3, c2l::SampleType::kU8));
    c2l::TileSetOptions options;
    options.tile_size = 16;
    options.face_size = 64;  // levels of 16, 32 and 64
    options.from = kPanorama;
    std::vector<c2l::Progress> told;
    c2l::Callbacks callbacks;
    callbacks.progress = [&told](const c2l::Progress& progress) { told.push_back(progress); };
    const c2l::Status made =
        c2l::MakeTileSet(scratch / "panorama.png", scratch / "set", options, callbacks);
    ASSERT_TRUE(made.Ok()) << c2l::Describe(made);
    ASSERT_FALSE(told.empty());
    for (size_t i = 0; i < told.size(); ++i) {
        // The three levels have faces of 16, 32 and 64 rows, six faces each, so 6 * 112 = 672 rows
        // in all.
        EXPECT_EQ(told[i].rows_total, 6 * (16 + 32 + 64));
        EXPECT_TRUE(i == 0 || told[i].rows_done > told[i - 1].rows_done) << i;
    }
    EXPECT_EQ(told.back().Fraction(), 1.0);

    int asked = 0;
    // The cancel answers true from its fourth ask, between rows of tiles.
    callbacks.cancel = [&asked] { return ++asked > 3; };
    const c2l::Status cancelled =
        c2l::MakeTileSet(scratch / "panorama.png", scratch / "other", options, callbacks);
    EXPECT_EQ(cancelled.kind, c2l::Status::kCancelled) << c2l::Describe(cancelled);
    // The first set stays, and the cancelled "other" set leaves nothing beside it.
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"panorama.png", "set"}));
}

TEST(ApiConvert, ARaisingCallbackEndsInInternal) {
    const c2l::Image cross = PatternImage(128, 96, 3, c2l::SampleType::kU8);
    c2l::ConvertOptions options = Options(c2l::Filter::kBilinear);
    options.width = 256;
    c2l::Callbacks raising_progress;
    raising_progress.progress = [](const c2l::Progress& progress) {
        // Throws only once some rows are done, so a report with rows_done of 0 passes and the
        // throw comes from within the pass.
        if (progress.rows_done > 0) {
            throw std::runtime_error("progress broke");
        }
    };
    c2l::Callbacks raising_cancel;
    // Throws a plain int, not a std::exception, so a thrown value of any type must end in
    // kInternal.
    raising_cancel.cancel = []() -> bool { throw 42; };
    for (const c2l::Callbacks* callbacks : {&raising_progress, &raising_cancel}) {
        c2l::Output output;
        const c2l::Status status = c2l::Convert(cross, Cube(c2l::CubeMapLayout::kHcross), kPanorama,
                                                options, output, *callbacks);
        EXPECT_EQ(status.kind, c2l::Status::kInternal);
        EXPECT_NE(status.detail.find("a callback raised"), std::string::npos) << status.detail;
        // A raising callback leaves no output image.
        EXPECT_TRUE(output.image.Empty());
    }
}

}  // namespace

// A view of the caller's samples converts as the image it shows does, with
// rows on the pixmaps' alignment (read in place) or off it (copied); and
// memory it cannot show is refused. Its owner lives as long as the view.
TEST(ApiImages, AViewOfTheCallersSamplesConvertsAsItsImage) {
    const c2l::Image packed = PatternImage(64, 48, 3, c2l::SampleType::kU8);
    c2l::ConvertOptions options = Options(c2l::Filter::kBilinear);
    c2l::Output expected;
    ASSERT_TRUE(
        c2l::Convert(packed, Cube(c2l::CubeMapLayout::kHcross), kPanorama, options, expected).Ok());
    // The packed row is 64 * 3 = 192 bytes. A padding of 4 gives a stride of 196, and a padding of
    // 5 gives 197, an odd stride.
    for (const size_t padding : {size_t{0}, size_t{4}, size_t{5}}) {
        SCOPED_TRACE(padding);
        const size_t stride = packed.RowBytes() + padding;
        auto samples = std::make_shared<std::vector<uint8_t>>(stride * 48 + 1);
        for (int y = 0; y < 48; ++y) {
            // Only the packed bytes of each row are copied; the padding after them is left at
            // zero.
            std::memcpy(samples->data() + y * stride, packed.Row(y), packed.RowBytes());
        }
        c2l::Image view;
        // The shared_ptr is passed as the view's owner.
        ASSERT_TRUE(c2l::Image::View(samples->data(), 64, 48, 3, c2l::SampleType::kU8,
                                     c2l::Encoding::kSrgb, stride, view, samples)
                        .Ok());
        // After the reset the view holds the only reference, so the conversion below reads memory
        // that only the view keeps alive.
        samples.reset();  // the view keeps them
        c2l::Output output;
        ASSERT_TRUE(
            c2l::Convert(view, Cube(c2l::CubeMapLayout::kHcross), kPanorama, options, output).Ok());
        // The view's result must match the packed image's result row for row, whatever the stride.
        for (int y = 0; y < output.image.Height(); ++y) {
            ASSERT_EQ(
                std::memcmp(output.image.Row(y), expected.image.Row(y), expected.image.RowBytes()),
                0)
                << "row " << y;
        }
    }
    uint16_t deep[16] = {};
    c2l::Image refused;
    const struct {
        void* data;
        size_t stride;
    } bad[] = {{nullptr, 8}, {deep, 7}, {deep, 9}};  // none, short, half a sample
    for (const auto& row : bad) {
        const c2l::Status status = c2l::Image::View(row.data, 2, 2, 2, c2l::SampleType::kU16,
                                                    c2l::Encoding::kSrgb, row.stride, refused);
        EXPECT_EQ(status.kind, c2l::Status::kBadOptions) << row.stride;
        // Each refused view leaves the image empty.
        EXPECT_TRUE(refused.Empty());
    }
}
