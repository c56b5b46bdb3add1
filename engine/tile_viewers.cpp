// The web viewers a tile set is made for, one row each: pannellum, Marzipano,
// Photo Sphere Viewer (its cube-map tiles adapter) and krpano. A row says
// where each face looks, how the levels and tiles are named and the files
// that tell the viewer of the set (its configuration and a ready index.html,
// which takes a view from its address: #yaw=30&pitch=-10&hfov=90).
#include <string>
#include <vector>

#include "engine/tile_plan.h"

namespace {

// The engine's directions of the viewers' front (the panorama's middle
// column, our front face), right, back, left, up and down.
constexpr ViewDirection kFront{0, 0, -1};
// kRight and kLeft are opposites on X, as kFront and kBack are on Z and kUp and kDown on Y; every
// face in each viewer's table is built from these six, so changing one moves that face in every
// viewer.
constexpr ViewDirection kRight{-1, 0, 0};
constexpr ViewDirection kBack{0, 0, 1};
constexpr ViewDirection kLeft{1, 0, 0};
constexpr ViewDirection kUp{0, 1, 0};
constexpr ViewDirection kDown{0, -1, 0};

// Every viewer here lays a side face upright and (but for one) the up and
// down faces as seen turning up or down from the front.
constexpr TileFace Side(const char* name, ViewDirection centre, ViewDirection right) {
    // Each side's right is the centre of the next side in the order front, right, back, left, so
    // neighbouring sides meet edge to edge; down is always kDown, so row 0 is the face's top edge.
    return {name, centre, right, kDown};
}
// Down points to the front, so the top face's last row borders the front face's first row.
constexpr TileFace Top(const char* name) { return {name, kUp, kRight, kFront}; }
// Down points to the back, so the bottom face's first row borders the front face's last row.
constexpr TileFace Bottom(const char* name) { return {name, kDown, kRight, kBack}; }
// Photo Sphere Viewer's up and down faces are those turned half a turn.
constexpr TileFace TurnedTop(const char* name) { return {name, kUp, kLeft, kBack}; }
constexpr TileFace TurnedBottom(const char* name) { return {name, kDown, kLeft, kFront}; }

// std::to_string gives plain decimal with no padding, so a level or tile index of 10 is named
// "10", not "010".
std::string Number(int value) { return std::to_string(value); }

// The page's view from its address, read by every index.html.
constexpr const char* kViewFromAddress = R"(    var view = {};
    location.hash.slice(1).split('&').forEach(function (pair) {
        var parts = pair.split('=');
        if (parts.length == 2 && isFinite(parseFloat(parts[1]))) view[parts[0]] = parseFloat(parts[1]);
    });
)";

// The div PageStart writes fills the window with no scrollbars; Marzipano's page reads this div's
// clientWidth and clientHeight to turn a horizontal field of view into a vertical one.
constexpr const char* kPageStyle =
    "<style>html, body { margin: 0; width: 100%; height: 100%; overflow: hidden; }\n"
    "#panorama { width: 100%; height: 100%; }</style>\n";

// The head text goes after the title and before the style, and the result stops inside an open
// body after the empty panorama div; each Texts function appends its script and closes body and
// html.
std::string PageStart(const std::string& head) {
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>Panorama</title>\n" +
           head + kPageStyle + "</head>\n<body>\n<div id=\"panorama\"></div>\n";
}

// pannellum: tiles %l/%s%y_%x (levels from 1, the coarsest), fallback faces,
// config.json as its generate.py writes it.
constexpr TileFace kPannellumFaces[] = {Side("f", kFront, kRight),
                                        Side("r", kRight, kBack),
                                        Side("b", kBack, kLeft),
                                        Side("l", kLeft, kFront),
                                        Top("u"),
                                        Bottom("d")};

// The face index picks from the same array the row's faces come from, so a tile's name and the
// direction it was cut from agree. Row and column count from 0: level 2, face 1, row 0, column 3
// gives "2/r0_3." followed by the extension, matching the path "/%l/%s%y_%x".
std::string PannellumTile(const TilePlan& plan, const TileLevel& level, int face, int row,
                          int column) {
    return Number(level.number) + "/" + kPannellumFaces[face].name + Number(row) + "_" +
           Number(column) + "." + plan.Extension();
}

// Matches fallbackPath "/fallback/%s"; the job writes one such face for each of the six faces,
// fallback_size texels square.
std::string PannellumFallback(const TilePlan& plan, int face) {
    return std::string("fallback/") + kPannellumFaces[face].name + "." + plan.Extension();
}

// Used by both config.json and the page's inline object, so the two describe the set identically.
// maxLevel is the finest planned level's number and cubeResolution its face size; the last entry
// has no comma because it closes the object.
std::string PannellumMultiRes(const TilePlan& plan, const std::string& indent) {
    return indent + "\"path\": \"/%l/%s%y_%x\",\n" + indent +
           "\"fallbackPath\": \"/fallback/%s\",\n" + indent + "\"extension\": \"" +
           plan.Extension() + "\",\n" + indent + "\"tileResolution\": " + Number(plan.tile_size) +
           ",\n" + indent + "\"maxLevel\": " + Number(plan.Finest().number) + ",\n" + indent +
           "\"cubeResolution\": " + Number(plan.Finest().face_size) + "\n";
}

// config.json carries no basePath; only the page adds "." so the tile paths resolve against the
// page's own folder.
std::vector<TileSetText> PannellumTexts(const TilePlan& plan) {
    const std::string config =
        "{\n    \"type\": \"multires\",\n    \"hfov\": 100.0,\n"
        "    \"multiRes\": {\n" +
        PannellumMultiRes(plan, "        ") + "    }\n}\n";
    // RunTileSetJob makes a non-empty script_base end in "/", so the file names are appended to it
    // directly; an empty one falls back to a fixed CDN folder.
    const std::string base = plan.script_base.empty()
                                 ? "https://cdn.jsdelivr.net/npm/pannellum@2.5.7/build/"
                                 : plan.script_base;
    // Address values that are missing or not numbers fall back to yaw 0, pitch 0 and hfov 100, the
    // same hfov config.json uses.
    const std::string page =
        PageStart("<link rel=\"stylesheet\" href=\"" + base + "pannellum.css\">\n<script src=\"" +
                  base + "pannellum.js\"></script>\n") +
        "<script>\n" + kViewFromAddress + "    var multiRes = {\n        \"basePath\": \".\",\n" +
        PannellumMultiRes(plan, "        ") +
        "    };\n"
        "    window.viewer = pannellum.viewer('panorama', {\n"
        "        type: 'multires', multiRes: multiRes, autoLoad: true, showControls: false,\n"
        "        yaw: view.yaw || 0, pitch: view.pitch || 0, hfov: view.hfov || 100,\n"
        "        minHfov: 1, maxHfov: 120\n"
        "    });\n</script>\n</body>\n</html>\n";
    // Paths are relative to the set's folder; RunTileSetJob writes each with WriteText before the
    // folder is committed.
    return {{"config.json", config}, {"index.html", page}};
}

// Marzipano: tiles {z}/{f}/{y}/{x} (level 0 the preview strip's faces,
// fallbackOnly), data.js as its tool writes it.
constexpr TileFace kMarzipanoFaces[] = {Side("f", kFront, kRight),
                                        Side("r", kRight, kBack),
                                        Side("b", kBack, kLeft),
                                        Side("l", kLeft, kFront),
                                        Top("u"),
                                        Bottom("d")};

// Matches the page's "{z}/{f}/{y}/{x}" under tilesPath "tiles". Planned levels start at number 1
// because data.js lists the preview-only level first, at index 0.
std::string MarzipanoTile(const TilePlan& plan, const TileLevel& level, int face, int row,
                          int column) {
    return "tiles/" + Number(level.number) + "/" + kMarzipanoFaces[face].name + "/" + Number(row) +
           "/" + Number(column) + "." + plan.Extension();
}

// The first level is the preview strip itself: tileSize and size are both preview_size, so each
// face is one tile and is fallbackOnly. The planned levels follow, coarsest first, each with the
// common tile size.
std::vector<TileSetText> MarzipanoTexts(const TilePlan& plan) {
    std::string levels = "        { \"tileSize\": " + Number(plan.preview_size) +
                         ", \"size\": " + Number(plan.preview_size) + ", \"fallbackOnly\": true }";
    for (const TileLevel& level : plan.levels) {
        levels += ",\n        { \"tileSize\": " + Number(plan.tile_size) +
                  ", \"size\": " + Number(level.face_size) + " }";
    }
    // faceSize is the finest level's, which the page's limiter uses to cap zoom; the initial fov
    // is a quarter turn in radians.
    const std::string data =
        "var APP_DATA = {\n  \"scenes\": [{\n    \"id\": \"0-panorama\",\n"
        "    \"name\": \"panorama\",\n    \"levels\": [\n" +
        levels + "\n    ],\n    \"faceSize\": " + Number(plan.Finest().face_size) +
        ",\n    \"initialViewParameters\": { \"yaw\": 0, \"pitch\": 0, \"fov\": 1.5707963 }\n"
        "  }],\n  \"name\": \"panorama\",\n  \"tilesPath\": \"tiles\",\n"
        "  \"extension\": \"" +
        plan.Extension() + "\",\n  \"previewPath\": \"tiles/preview." + plan.Extension() +
        "\"\n};\n";
    const std::string base = plan.script_base.empty()
                                 ? "https://cdn.jsdelivr.net/npm/marzipano@0.10.2/dist/"
                                 : plan.script_base;
    // The address's hfov becomes Marzipano's vertical fov through the box's aspect ratio: hfov 90
    // in a 1600 by 900 box gives 2 atan(tan 45° × 900 / 1600) = 2 atan(0.5625), about 58.7°. The
    // face order 'fblrud' matches the row's preview_faces {0, 2, 3, 1, 4, 5}.
    const std::string page =
        PageStart("<script src=\"" + base +
                  "marzipano.js\"></script>\n<script src=\"data.js\">"
                  "</script>\n") +
        "<script>\n" + kViewFromAddress +
        "    var scene = APP_DATA.scenes[0];\n"
        "    var viewer = new Marzipano.Viewer(document.getElementById('panorama'));\n"
        "    var source = Marzipano.ImageUrlSource.fromString(\n"
        "        APP_DATA.tilesPath + '/{z}/{f}/{y}/{x}.' + APP_DATA.extension,\n"
        "        { cubeMapPreviewUrl: APP_DATA.previewPath, cubeMapPreviewFaceOrder: 'fblrud' });\n"
        "    var geometry = new Marzipano.CubeGeometry(scene.levels);\n"
        "    var degrees = Math.PI / 180;\n"
        "    var limiter = Marzipano.RectilinearView.limit.traditional(scene.faceSize,\n"
        "        120 * degrees);\n"
        "    // Marzipano's field of view is the vertical one.\n"
        "    var box = document.getElementById('panorama');\n"
        "    var fov = 2 * Math.atan(Math.tan((view.hfov || 90) * degrees / 2) *\n"
        "        box.clientHeight / box.clientWidth);\n"
        "    var marzipanoView = new Marzipano.RectilinearView({\n"
        "        yaw: (view.yaw || 0) * degrees, pitch: -(view.pitch || 0) * degrees,\n"
        "        fov: fov }, limiter);\n"
        "    var marzipanoScene = viewer.createScene({ source: source, geometry: geometry,\n"
        "        view: marzipanoView, pinFirstLevel: true });\n"
        "    marzipanoScene.switchTo();\n"
        "    window.viewer = viewer;\n</script>\n</body>\n</html>\n";
    return {{"data.js", data}, {"index.html", page}};
}

// Photo Sphere Viewer's tiles adapter: tiles {level}/{face}/{row}_{col}
// (levels from 0, the coarsest), its base faces the fallback ones.
constexpr TileFace kPsvFaces[] = {Side("front", kFront, kRight),
                                  Side("right", kRight, kBack),
                                  Side("back", kBack, kLeft),
                                  Side("left", kLeft, kFront),
                                  TurnedTop("top"),
                                  TurnedBottom("bottom")};

// Matches the page's tilePath "tiles/{level}/{face}/{row}_{col}", with faces named in full; level
// numbers start at 0, the row's first_level_number.
std::string PsvTile(const TilePlan& plan, const TileLevel& level, int face, int row, int column) {
    return "tiles/" + Number(level.number) + "/" + kPsvFaces[face].name + "/" + Number(row) + "_" +
           Number(column) + "." + plan.Extension();
}

// The same paths go into config.json's baseUrl, one per face name, so the adapter's base faces are
// these fallback faces.
std::string PsvFallback(const TilePlan& plan, int face) {
    return std::string("fallback/") + kPsvFaces[face].name + "." + plan.Extension();
}

// nbTiles is level.tiles, the tiles across one side of a face; entries are joined by ",\n" with
// none before the first.
std::vector<TileSetText> PsvTexts(const TilePlan& plan) {
    std::string levels;
    for (const TileLevel& level : plan.levels) {
        levels += std::string(levels.empty() ? "" : ",\n") +
                  "        { \"faceSize\": " + Number(level.face_size) +
                  ", \"nbTiles\": " + Number(level.tiles) + " }";
    }
    std::string faces;
    for (int face = 0; face < 6; ++face) {
        faces += std::string(face == 0 ? "" : ",\n") + "        \"" + kPsvFaces[face].name +
                 "\": \"" + PsvFallback(plan, face) + "\"";
    }
    // The page embeds this same text, so config.json and index.html cannot disagree.
    const std::string config = "{\n    \"levels\": [\n" + levels + "\n    ],\n" +
                               "    \"baseUrl\": {\n" + faces + "\n    },\n" +
                               "    \"tilePath\": \"tiles/{level}/{face}/{row}_{col}." +
                               plan.Extension() + "\"\n}\n";
    const std::string base =
        plan.script_base.empty() ? "https://cdn.jsdelivr.net/npm/" : plan.script_base;
    // config is spliced in without its final newline so that ";" follows the closing brace. After
    // 'ready', hfov is mapped linearly onto the zoom level: 120 (maxFov) gives 0, 1 (minFov) gives
    // 100, and the default 90 gives about 25.2.
    const std::string page =
        PageStart("<link rel=\"stylesheet\" href=\"" + base +
                  "@photo-sphere-viewer/core/index.css\">\n<script type=\"importmap\">\n{ "
                  "\"imports\": {\n  \"three\": \"" +
                  base + "three/build/three.module.js\",\n  \"@photo-sphere-viewer/core\": \"" +
                  base +
                  "@photo-sphere-viewer/core/index.module.js\",\n"
                  "  \"@photo-sphere-viewer/cubemap-adapter\": \"" +
                  base +
                  "@photo-sphere-viewer/cubemap-adapter/index.module.js\",\n"
                  "  \"@photo-sphere-viewer/cubemap-tiles-adapter\": \"" +
                  base +
                  "@photo-sphere-viewer/cubemap-tiles-adapter/index.module.js\"\n} }\n"
                  "</script>\n") +
        "<script type=\"module\">\n"
        "    import { Viewer } from '@photo-sphere-viewer/core';\n"
        "    import { CubemapTilesAdapter } from '@photo-sphere-viewer/cubemap-tiles-adapter';\n" +
        kViewFromAddress + "    var config = " + config.substr(0, config.size() - 1) +
        ";\n"
        "    var degrees = Math.PI / 180;\n"
        "    var hfov = view.hfov || 90;\n"
        "    window.viewer = new Viewer({\n"
        "        container: document.getElementById('panorama'),\n"
        "        adapter: CubemapTilesAdapter.withConfig({ baseBlur: false }),\n"
        "        panorama: { levels: config.levels, baseUrl: config.baseUrl,\n"
        "            tileUrl: function (face, col, row, level) {\n"
        "                return config.tilePath.replace('{level}', level).replace('{face}', "
        "face)\n"
        "                    .replace('{row}', row).replace('{col}', col); } },\n"
        "        defaultYaw: (view.yaw || 0) * degrees, defaultPitch: (view.pitch || 0) * "
        "degrees,\n"
        "        minFov: 1, maxFov: 120, defaultZoomLvl: 0, navbar: false,\n"
        "        loadingTxt: '', mousewheel: false\n"
        "    });\n"
        "    window.viewer.addEventListener('ready', function () {\n"
        "        window.viewer.zoom(100 * (120 - hfov) / 119);\n"
        "    }, { once: true });\n"
        "</script>\n</body>\n</html>\n";
    return {{"config.json", config}, {"index.html", page}};
}

// krpano: tiles %l/%s/%v_%h (levels and tiles from 1), its multires image and
// the preview strip in one XML file.
constexpr TileFace kKrpanoFaces[] = {Side("l", kLeft, kFront),
                                     Side("f", kFront, kRight),
                                     Side("r", kRight, kBack),
                                     Side("b", kBack, kLeft),
                                     Top("u"),
                                     Bottom("d")};

// krpano counts tiles from 1, so row and column are raised by one: row 0, column 2 of face "f" at
// level 1 gives "1/f/1_3.", matching %v for the row and %h for the column.
std::string KrpanoTile(const TilePlan& plan, const TileLevel& level, int face, int row,
                       int column) {
    return Number(level.number) + "/" + kKrpanoFaces[face].name + "/" + Number(row + 1) + "_" +
           Number(column + 1) + "." + plan.Extension();
}

std::vector<TileSetText> KrpanoTexts(const TilePlan& plan) {
    // The multires attribute is the tile size followed by each level's face size, coarsest first:
    // tile 512 with faces of 512, 1024 and 2048 gives "512,512,1024,2048".
    std::string sizes = Number(plan.tile_size);
    for (const TileLevel& level : plan.levels) {
        sizes.append(",").append(Number(level.face_size));
    }
    // The preview url "preview." plus the extension is the file WritePreview makes from the row's
    // preview_path "preview", with faces in the table's order l, f, r, b, u, d.
    const std::string xml =
        "<krpano version=\"1.21\">\n"
        "    <view hlookat=\"0\" vlookat=\"0\" fovtype=\"HFOV\" fov=\"100\" fovmax=\"120\" />\n"
        "    <preview url=\"preview." +
        plan.Extension() +
        "\" />\n"
        "    <image>\n"
        "        <cube url=\"%l/%s/%v_%h." +
        plan.Extension() + "\" multires=\"" + sizes +
        "\" />\n"
        "    </image>\n"
        "</krpano>\n";
    // There is no default folder here; an empty script_base leaves "krpano.js" relative to the
    // page, so the script has to be placed in the set's folder.
    const std::string base = plan.script_base;
    const std::string page =
        PageStart("<script src=\"" + base + "krpano.js\"></script>\n") +
        "<script>\n    embedpano({ xml: 'tour.xml', target: 'panorama', html5: 'only' });\n"
        "</script>\n</body>\n</html>\n";
    return {{"tour.xml", xml}, {"index.html", page}};
}

// The named C arrays stay as the source because the path functions index them by face number;
// copying them into the row keeps the row's faces in that same order.
constexpr std::array<TileFace, 6> Faces(const TileFace (&faces)[6]) {
    return {faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]};
}

// Marzipano's preview strip in the order its page names (fblrud), krpano's
// in its own (lfrbud).
const TileViewerRow kTileViewers[] = {
    {"pannellum",
     TileLevelRule::kHalving,
     1,
     Faces(kPannellumFaces),
     PannellumTile,
     PannellumFallback,
     nullptr,
     {},
     PannellumTexts},
    {"marzipano",
     TileLevelRule::kWholeTiles,
     1,
     Faces(kMarzipanoFaces),
     MarzipanoTile,
     nullptr,
     "tiles/preview",
     {0, 2, 3, 1, 4, 5},
     MarzipanoTexts},
    {"psv",
     TileLevelRule::kPowerOfTwoTiles,
     0,
     Faces(kPsvFaces),
     PsvTile,
     PsvFallback,
     nullptr,
     {},
     PsvTexts},
    {"krpano",
     TileLevelRule::kHalving,
     1,
     Faces(kKrpanoFaces),
     KrpanoTile,
     nullptr,
     "preview",
     {0, 1, 2, 3, 4, 5},
     KrpanoTexts},
};

}  // namespace

// The span covers the static table in its own order, pannellum first.
std::span<const TileViewerRow> TileViewers() { return kTileViewers; }

// An exact, case-sensitive match on the row's name; "Krpano" or an empty name gives null.
const TileViewerRow* TileViewerNamed(std::string_view name) {
    for (const TileViewerRow& row : kTileViewers) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

// Joined with ", " in table order; the empty check keeps a separator off the first name.
std::string TileViewerNames() {
    std::string names;
    for (const TileViewerRow& row : kTileViewers) {
        names += (names.empty() ? "" : ", ") + std::string(row.name);
    }
    return names;
}
