// cube2latlon-convert --to tiles end to end: the set pannellum's config.json
// names is there, every tile at its size; each viewer's faces look where the
// viewer expects them (every texel of every level, checked against the scene
// it was made from, at yaw and pitch as the viewers count them); a full OUTDIR
// is refused unless --force, and a failed run leaves the old set whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "image/loader.h"
#include "image/pixmap.h"
#include "tests/support/child_process.h"
#include "tests/support/cross_fixtures.h"
#include "tests/support/scratch_files.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

ChildResult Convert(std::vector<std::string> args, const std::string& folder) {
    args.insert(args.begin(), C2L_CONVERT_PATH);
    ChildProcess child(args, folder, {{"DISPLAY", ""}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    std::optional<ChildResult> result = child.Wait(120000);
    EXPECT_TRUE(result.has_value()) << "did not finish";
    return result.value_or(ChildResult{});
}

// A scene smooth everywhere on the sphere, as yaw (0 ahead, 90 degrees to the
// right) and pitch (up) give it.
uint32_t SceneAt(double yaw, double pitch) {
    const auto level = [](double v) { return static_cast<uint32_t>(std::lround(128 + 100 * v)); };
    return 0xff000000u | level(std::cos(yaw) * std::cos(pitch)) << 16 |
           level(std::sin(yaw) * std::cos(pitch)) << 8 | level(std::sin(pitch));
}

// The scene as an equirectangular panorama: its middle column straight ahead,
// yaw growing to the right.
std::string WriteScene(const ScratchDir& folder, int width) {
    const PixmapRef panorama = TPixmap::Create(width, width / 2, PIXEL_RGB888, kRowAlignment);
    for (int y = 0; y < width / 2; ++y) {
        for (int x = 0; x < width; ++x) {
            WritePixel(*panorama, x, y,
                       SceneAt(2 * kPi * ((x + 0.5) / width - 0.5),
                               kPi * (0.5 - (y + 0.5) / (width / 2))));
        }
    }
    const std::string path = folder / "scene.png";
    WritePng(*panorama, path);
    return path;
}

// A face as the viewers lay it out: a side face at yaw (upright), the top
// (its lower edge towards yaw 0) or the bottom (its upper edge towards yaw 0),
// or either of those turned half a turn.
struct ViewerFace {
    const char* name;
    enum Kind { kSide, kTop, kBottom } kind;
    double yaw_degrees;
    bool turned = false;
};

// The faces as pannellum, Marzipano and krpano name and lay them out.
const std::vector<ViewerFace> kLetterFaces = {
    {"f", ViewerFace::kSide, 0},   {"r", ViewerFace::kSide, 90}, {"b", ViewerFace::kSide, 180},
    {"l", ViewerFace::kSide, -90}, {"u", ViewerFace::kTop, 0},   {"d", ViewerFace::kBottom, 0}};

// The yaw and pitch texel (i, j) of a face of size s shows.
std::pair<double, double> YawPitchOf(const ViewerFace& face, int i, int j, int s) {
    const double a = (face.turned ? -1 : 1) * (-1 + 2 * (i + 0.5) / s);  // right
    const double b = (face.turned ? -1 : 1) * (-1 + 2 * (j + 0.5) / s);  // down
    double x = a, y = 0, z = 0;  // x right, y up, z ahead (yaw 0)
    if (face.kind == ViewerFace::kSide) {
        const double t = face.yaw_degrees * kPi / 180;
        x = a * std::cos(t) + std::sin(t);
        z = -a * std::sin(t) + std::cos(t);
        y = -b;
    } else if (face.kind == ViewerFace::kTop) {
        y = 1;
        z = b;
    } else {
        y = -1;
        z = -b;
    }
    return {std::atan2(x, z), std::atan2(y, std::hypot(x, z))};
}

// The largest channel difference between a tile read from path, cut from
// face at (x0, y0) of a face of size s, and the scene.
int SceneDifference(const std::string& path, const ViewerFace& face, int x0, int y0, int s,
                    int width, int height) {
    const PixmapRef tile = LoadPixmapFromUrl(path);
    EXPECT_NE(tile, nullptr) << path;
    if (tile == nullptr) {
        return 255;
    }
    EXPECT_EQ(tile->width, width) << path;
    EXPECT_EQ(tile->height, height) << path;
    int worst = 0;
    for (int y = 0; y < tile->height; ++y) {
        for (int x = 0; x < tile->width; ++x) {
            const auto [yaw, pitch] = YawPitchOf(face, x0 + x, y0 + y, s);
            const uint32_t want = SceneAt(yaw, pitch);
            const uint32_t got = ReadPixel(*tile, x, y);
            for (int shift : {0, 8, 16}) {
                worst = std::max(worst, std::abs(static_cast<int>((want >> shift) & 255) -
                                                 static_cast<int>((got >> shift) & 255)));
            }
        }
    }
    return worst;
}

int JsonNumber(const std::string& json, const std::string& key) {
    std::smatch match;
    const std::regex pattern("\"" + key + "\": *([0-9]+)");
    EXPECT_TRUE(std::regex_search(json, match, pattern)) << key << " in " << json;
    return match.empty() ? 0 : std::stoi(match[1]);
}

class TilesCli : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { InstallPixmapLoaders(); }
    ScratchDir folder;
};

// Every tile of every level as pannellum finds it from config.json: its name,
// its size (the last of a row narrower), and the scene where pannellum shows it.
TEST_F(TilesCli, PannellumSetHoldsEveryTileConfigNames) {
    const std::string scene = WriteScene(folder, 512);
    const ChildResult run = Convert({"--to", "tiles", scene, "set", "--tile-size", "64",
                                     "--face-size", "160", "--format", "png"},
                                    folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string config = ReadText(folder / "set/config.json");
    EXPECT_NE(config.find("\"path\": \"/%l/%s%y_%x\""), std::string::npos) << config;
    EXPECT_NE(config.find("\"fallbackPath\": \"/fallback/%s\""), std::string::npos);
    EXPECT_NE(config.find("\"extension\": \"png\""), std::string::npos);
    const int tile = JsonNumber(config, "tileResolution");
    const int levels = JsonNumber(config, "maxLevel");
    const int cube = JsonNumber(config, "cubeResolution");
    ASSERT_EQ(tile, 64);
    ASSERT_EQ(cube, 160);
    ASSERT_EQ(levels, 3);  // 40 (one tile), 80, 160
    int files = 0;
    for (int level = 1; level <= levels; ++level) {
        const int s = cube >> (levels - level);
        const int count = (s + tile - 1) / tile;
        for (const ViewerFace& face : kLetterFaces) {
            for (int y = 0; y < count; ++y) {
                for (int x = 0; x < count; ++x) {
                    const std::string name = "set/" + std::to_string(level) + "/" + face.name +
                                             std::to_string(y) + "_" + std::to_string(x) + ".png";
                    EXPECT_LE(
                        SceneDifference(folder / name, face, x * tile, y * tile, s,
                                        std::min(tile, s - x * tile), std::min(tile, s - y * tile)),
                        3)
                        << name;
                    ++files;
                }
            }
        }
        EXPECT_EQ(NamesIn(folder / ("set/" + std::to_string(level))).size(),
                  static_cast<size_t>(6 * count * count));
    }
    EXPECT_EQ(files, 6 * (1 + 4 + 9));
    for (const ViewerFace& face : kLetterFaces) {
        EXPECT_LE(SceneDifference(folder / ("set/fallback/" + std::string(face.name) + ".png"),
                                  face, 0, 0, cube, cube, cube),
                  3)
            << face.name;
    }
    EXPECT_NE(ReadText(folder / "set/index.html").find("pannellum.viewer"), std::string::npos);
    // Nothing but the set is left beside it.
    EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"scene.png", "set"}));
}

// Each other viewer's faces, at the finest level, where that viewer looks
// (each names its faces and tiles its own way), and its files.
TEST_F(TilesCli, EveryViewerFindsItsFacesWhereItLooks) {
    const std::string scene = WriteScene(folder, 512);
    struct Row {
        const char* viewer;
        const char* config;
        std::vector<ViewerFace> faces;
        std::string (*tile)(const char* face);  // the finest level's first tile
    };
    const Row rows[] = {
        {"marzipano", "data.js", kLetterFaces,
         [](const char* face) { return "tiles/2/" + std::string(face) + "/0/0.png"; }},
        {"psv",
         "config.json",
         {{"front", ViewerFace::kSide, 0},
          {"right", ViewerFace::kSide, 90},
          {"back", ViewerFace::kSide, 180},
          {"left", ViewerFace::kSide, -90},
          {"top", ViewerFace::kTop, 0, true},
          {"bottom", ViewerFace::kBottom, 0, true}},
         [](const char* face) { return "tiles/1/" + std::string(face) + "/0_0.png"; }},
        {"krpano", "tour.xml", kLetterFaces,
         [](const char* face) { return "2/" + std::string(face) + "/1_1.png"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.viewer);
        const std::string out = std::string("set-") + row.viewer;
        const ChildResult run =
            Convert({"--to", "tiles", scene, out, "--viewer", row.viewer, "--tile-size", "64",
                     "--face-size", "128", "--format", "png"},
                    folder.Path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(PathExists(folder / (out + "/" + row.config)));
        EXPECT_TRUE(PathExists(folder / (out + "/index.html")));
        for (const ViewerFace& face : row.faces) {
            EXPECT_LE(SceneDifference(folder / (out + "/" + row.tile(face.name)), face, 0, 0, 128,
                                      64, 64),
                      3)
                << face.name;
        }
    }
}

// krpano's XML as its documentation lays it out (krpano, view, preview,
// image, cube with url and multires), and every tile its multires names
// there at its size (levels and tiles counted from 1), and no other.
TEST_F(TilesCli, KrpanoXmlNamesEveryTileThere) {
    const std::string scene = WriteScene(folder, 512);
    const ChildResult run = Convert({"--to", "tiles", scene, "set", "--viewer", "krpano",
                                     "--tile-size", "64", "--face-size", "160"},
                                    folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string xml = ReadText(folder / "set/tour.xml");
    const std::regex layout(
        "^<krpano version=\"[0-9.]+\">\n +<view [^>]*/>\n +<preview url=\"([^\"]+)\" />\n"
        " +<image>\n +<cube url=\"%l/%s/%v_%h\\.jpg\" multires=\"([0-9,]+)\" />\n"
        " +</image>\n</krpano>\n$");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(xml, match, layout)) << xml;
    EXPECT_TRUE(PathExists(folder / ("set/" + match[1].str())));
    std::vector<int> sizes;
    const std::string list = match[2];
    for (size_t start = 0; start < list.size();) {
        const size_t comma = std::min(list.find(',', start), list.size());
        sizes.push_back(std::stoi(list.substr(start, comma - start)));
        start = comma + 1;
    }
    ASSERT_EQ(sizes, (std::vector<int>{64, 40, 80, 160}));
    const int tile = sizes[0];
    for (size_t level = 1; level < sizes.size(); ++level) {
        const int s = sizes[level];
        const int count = (s + tile - 1) / tile;
        for (const char* face : {"l", "f", "r", "b", "u", "d"}) {
            const std::string folder_name = "set/" + std::to_string(level) + "/" + face;
            EXPECT_EQ(NamesIn(folder / folder_name).size(), static_cast<size_t>(count * count));
            for (int v = 1; v <= count; ++v) {
                for (int h = 1; h <= count; ++h) {
                    const PixmapRef image =
                        LoadPixmapFromUrl(folder / (folder_name + "/" + std::to_string(v) + "_" +
                                                    std::to_string(h) + ".jpg"));
                    ASSERT_NE(image, nullptr) << folder_name << " " << v << "_" << h;
                    EXPECT_EQ(image->width, std::min(tile, s - (h - 1) * tile));
                    EXPECT_EQ(image->height, std::min(tile, s - (v - 1) * tile));
                }
            }
        }
    }
}

// A folder that holds anything is not written into unless --force; --force
// replaces it whole; a run that fails leaves the old set as it was.
TEST_F(TilesCli, AnOldSetIsKeptUnlessReplacedWhole) {
    const std::string scene = WriteScene(folder, 256);
    std::filesystem::create_directory(folder / "set");
    WriteFile(folder / "set/mine.txt", std::string_view("keep"));
    const std::vector<std::string> make = {"--to", "tiles", scene, "set", "--tile-size", "32"};
    ChildResult run = Convert(make, folder.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
    EXPECT_EQ(NamesIn(folder / "set"), std::vector<std::string>{"mine.txt"});

    std::vector<std::string> forced = make;
    forced.push_back("--force");
    WriteFile(folder / "broken.png", std::string_view("not an image"));
    std::vector<std::string> broken = forced;
    broken[2] = "broken.png";
    run = Convert(broken, folder.Path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(NamesIn(folder / "set"), std::vector<std::string>{"mine.txt"});

    run = Convert(forced, folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(PathExists(folder / "set/mine.txt"));
    EXPECT_TRUE(PathExists(folder / "set/config.json"));
    EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"broken.png", "scene.png", "set"}));
}

// A run killed outright leaves the folder it was building; the next run into
// the same parent removes it, its process being gone, and puts back an old set
// a run killed in its last renames had moved aside, but leaves what a process
// still at work is building.
TEST_F(TilesCli, FoldersOfKilledRunsGoAtTheNextRun) {
    const std::string scene = WriteScene(folder, 1024);
    ChildProcess child({C2L_CONVERT_PATH, "--to", "tiles", scene, "set", "--face-size", "2048",
                        "--tile-size", "64", "--format", "png"},
                       folder.Path(), {{"DISPLAY", ""}});
    const auto building = [this] {
        std::vector<std::string> found;
        for (const std::string& name : NamesIn(folder.Path())) {
            if (name.starts_with(".set.building-")) {
                found.push_back(name);
            }
        }
        return found;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (building().empty() && child.Running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    child.Signal(SIGKILL);
    const std::optional<ChildResult> killed = child.Wait(60000);
    ASSERT_TRUE(killed.has_value());
    ASSERT_EQ(killed->status, SIGKILL) << killed->err;
    ASSERT_EQ(building().size(), 1u) << "the kill left no folder";

    const std::string gone = std::to_string(child.Pid());
    const std::string us = std::to_string(getpid());
    std::filesystem::create_directory(folder / (".old.replaced-" + gone + "-0123456789abcdef"));
    WriteFile(folder / (".old.replaced-" + gone + "-0123456789abcdef/mine.txt"), "old set");
    std::filesystem::create_directory(folder / (".live.building-" + us + "-0123456789abcdef"));
    const ChildResult next =
        Convert({"--to", "tiles", scene, "other", "--tile-size", "64"}, folder.Path());
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(NamesIn(folder.Path()),
              (std::vector<std::string>{".live.building-" + us + "-0123456789abcdef", "old",
                                        "other", "scene.png"}));
    EXPECT_EQ(ReadText(folder / "old/mine.txt"), "old set");
}

// The sizes a viewer cannot take are refused in one line naming those it can.
TEST_F(TilesCli, SizesAViewerCannotTakeAreRefused) {
    const std::string scene = WriteScene(folder, 256);
    const struct {
        std::vector<std::string> options;
        const char* words;
    } rows[] = {
        {{"--face-size", "130", "--tile-size", "32"}, "a multiple of 8: 128 or 136"},
        {{"--viewer", "marzipano", "--face-size", "100", "--tile-size", "64"}, "64 or 128"},
        {{"--viewer", "psv", "--face-size", "192", "--tile-size", "64"}, "128 or 256"},
        {{"--viewer", "other"}, "--viewer needs pannellum, marzipano, psv, krpano"},
        {{"--format", "hdr"}, "jpeg, webp or png"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = {"--to", "tiles", scene, "set"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const ChildResult run = Convert(args, folder.Path());
        EXPECT_EQ(run.status, 64) << row.words;
        EXPECT_NE(run.err.find(row.words), std::string::npos) << run.err;
        EXPECT_FALSE(PathExists(folder / "set"));
    }
}

}  // namespace
