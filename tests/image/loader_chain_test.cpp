// LoadPixmapFromUrl and the decoder chain: chain order, files that are not
// images (or not files), the one-line reasons, and the public suites.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "image/jpeg_loader.h"
#include "image/loader.h"
#include "image/png_loader.h"
#include "tests/support/image_fixtures.h"

namespace {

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
    EXPECT_EQ(first->_succ->_succ, nullptr);
}

TEST_F(LoaderChain, NewDecoderGoesToTheHeadAndLeavesOnDestruction) {
    struct Refuser : TPixmapLoader {
        PixmapRef LoadPixmap(TStream&, LoadFailure&) override { return nullptr; }
    };
    TPixmapLoader* before = FirstPixmapLoader();
    {
        Refuser refuser;
        EXPECT_EQ(FirstPixmapLoader(), &refuser);
        EXPECT_EQ(refuser._succ, before);
    }
    EXPECT_EQ(FirstPixmapLoader(), before);
}

// Every decoder starts at the noted position, whatever the one before it read.
TEST_F(LoaderChain, EachAttemptStartsFromTheBeginning) {
    struct Reader : TPixmapLoader {
        PixmapRef LoadPixmap(TStream& stream, LoadFailure&) override {
            char buffer[5];
            stream.Read(buffer, sizeof buffer);  // moves on, finds nothing
            return nullptr;
        }
    };
    PngImage image;
    image.width = image.height = 2;
    image.rows = {{1, 2}, {3, 4}};
    WriteFile(dir_ / "grey.png", EncodePng(image));
    Reader reader;  // now ahead of both real decoders
    PixmapRef pixmap = LoadPixmapFromUrl(dir_ / "grey.png");
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(ReadPixel(*pixmap, 1, 1), 0xFF040404u);
}

TEST_F(LoaderChain, BackslashesInTheNameBecomeSlashes) {
    PngImage image;
    image.width = image.height = 1;
    image.rows = {{9}};
    WriteFile(dir_ / "cubemap1.png", EncodePng(image));
    std::string url = dir_ / "cubemap1.png";
    url[url.rfind('/')] = '\\';
    EXPECT_NE(LoadPixmapFromUrl(url), nullptr);
    EXPECT_EQ(FileNameFromUrl("a\\b\\c.png"), "a/b/c.png");
}

struct BadFileCase {
    const char* name;
    Bytes bytes;
    LoadFailure::Kind kind;
    const char* described;  // the whole line, or null to skip the text check
};

TEST_F(LoaderChain, FilesThatAreNotImagesGiveNullAndSayWhy) {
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

TEST_F(LoaderChain, MissingFileCannotBeOpened) {
    LoadFailure failure;
    EXPECT_EQ(LoadPixmapFromUrl(dir_ / "cubemap1.png", &failure), nullptr);
    EXPECT_EQ(failure.kind, LoadFailure::kCannotOpen);
    EXPECT_EQ(DescribeLoadFailure("cubemap1.png", failure),
              "cubemap1.png: cannot open (No such file or directory)");
    // Without a failure record the call is just as quiet.
    EXPECT_EQ(LoadPixmapFromUrl(dir_ / "cubemap1.png"), nullptr);
}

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

TEST_F(LoaderChain, UnreadableFileCannotBeOpened) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads files whatever their mode";
    }
    WriteFile(dir_ / "cubemap1.png", {1, 2, 3});
    chmod((dir_ / "cubemap1.png").c_str(), 0);
    LoadFailure failure;
    EXPECT_EQ(LoadPixmapFromUrl(dir_ / "cubemap1.png", &failure), nullptr);
    EXPECT_EQ(failure.kind, LoadFailure::kCannotOpen);
    EXPECT_EQ(DescribeLoadFailure("cubemap1.png", failure),
              "cubemap1.png: cannot open (Permission denied)");
}

TEST_F(LoaderChain, SizeReasonNamesTheLimits) {
    LoadFailure failure;
    EXPECT_FALSE(WithinImageLimits(1000000, 1000000, 3, failure));
    EXPECT_EQ(DescribeLoadFailure("cubemap1.png", failure),
              "cubemap1.png: image too large (1000000 x 1000000; the limit is 65536 pixels a "
              "side and 1024 MiB of pixels)");
    // The largest cross the limits are meant to admit: face size 4096, RGBA.
    LoadFailure untouched;
    EXPECT_TRUE(WithinImageLimits(16384, 12288, 4, untouched));
    EXPECT_EQ(untouched.kind, LoadFailure::kNone);
}

// The public suites: every file either loads with a decoded format and a sane
// size, or is refused with a reason; none may crash or raise.
void SweepFolder(const std::string& folder, bool suite_naming) {
    int loaded = 0, refused = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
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
        } else {
            ++refused;
            EXPECT_NE(failure.kind, LoadFailure::kNone);
            EXPECT_FALSE(DescribeLoadFailure(name, failure).empty());
        }
    }
    ::testing::Test::RecordProperty("loaded", loaded);
    ::testing::Test::RecordProperty("refused", refused);
    EXPECT_GT(loaded + refused, 0);
}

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
        if (name.rfind("basn", 0) != 0) continue;
        SCOPED_TRACE(name);
        LoadFailure failure;
        PixmapRef pixmap = LoadPixmapFromUrl(entry.path().string(), &failure);
        ASSERT_NE(pixmap, nullptr) << DescribeLoadFailure(name, failure);
        EXPECT_EQ(pixmap->width, 32);
        EXPECT_EQ(pixmap->height, 32);
        const std::string twin_path = suite + "/i" + name;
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
