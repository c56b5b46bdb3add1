// The plan of a web viewer's tile set: the viewers it is made for, one row
// each (their faces, where each face looks, the names of their tiles, the
// files that tell the viewer about the set), and the levels planned for one
// set: each level's face size and how many tiles cross it. The job that makes
// a set is engine/tile_set_job.h; the rows are engine/tile_viewers.cpp.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/codec.h"
#include "projection/face_model.h"

// One face as a viewer names and lays it out: looking at centre, the face's
// columns run along right and its rows along down (unit vectors, in the
// engine's directions: +Y up, the panorama's middle column at -Z).
struct TileFace {
    const char* name;
    ViewDirection centre;
    ViewDirection right;
    ViewDirection down;
};

// One level of a set: faces of face_size texels, cut into tiles across and
// down; number as the viewer counts it.
struct TileLevel {
    int number = 0;
    int face_size = 0;
    int tiles = 0;
};

struct TileViewerRow;

// How a viewer's levels relate to its tile size.
enum class TileLevelRule {
    // Each level half the next finer one, down to one tile a face; a level's
    // last tile of a row may be narrower, so the finest face must halve into
    // whole texels at every level (pannellum, krpano).
    kHalving,
    // Every level a whole number of tiles: the finest any multiple of the
    // tile, the coarser ones the tile times 1, 2, 4, ... below it (Marzipano).
    kWholeTiles,
    // Every level a power of two tiles across, each half the next (Photo
    // Sphere Viewer's tiles adapter).
    kPowerOfTwoTiles,
};

// The sizes a tile set may ask for: a tile or fallback face of 16 to 8192
// texels (a viewer draws each as one texture; below 16 a tile's request
// costs more than its pixels), a finest face up to 65536 (the detail of a
// panorama about 200000 pixels wide).
constexpr int kMinTileSize = 16;
constexpr int kMaxTileSize = 8192;
constexpr int kMaxTileFaceSize = 65536;

// What a caller asks of a set; 0 leaves a size to the plan.
struct TileRequest {
    const TileViewerRow* viewer = nullptr;
    int tile_size = 512;
    int face_size = 0;  // of the finest level
    int fallback_size = 1024;
    const TImageCodec* format = nullptr;  // JPEG unless set
    int quality = 75;
    // Where index.html finds the viewer's scripts (a folder URL ending in "/").
    std::string script_base;
};

struct TilePlan {
    const TileViewerRow* viewer = nullptr;
    int tile_size = 0;
    std::vector<TileLevel> levels;  // coarsest first
    int fallback_size = 0;          // of the fallback faces; 0: none
    int preview_size = 0;           // of each face in the preview strip; 0: none
    const TImageCodec* format = nullptr;
    int quality = 75;
    std::string script_base;

    const TileLevel& Finest() const { return levels.back(); }
    // The tile's extension (the format's first).
    std::string Extension() const { return std::string(format->extensions[0]); }
};

// A text file the set holds beside its tiles.
struct TileSetText {
    std::string path;
    std::string text;
};

struct TileViewerRow {
    const char* name;
    TileLevelRule rule;
    int first_level_number;  // of the coarsest level, as the viewer counts
    std::array<TileFace, 6> faces;
    // The path of a tile, relative to the set's folder.
    std::string (*tile_path)(const TilePlan& plan, const TileLevel& level, int face, int row,
                             int column);
    // The path of a fallback face; null: the set has none.
    std::string (*fallback_path)(const TilePlan& plan, int face);
    // The preview strip (every face of preview_size stacked downwards in the
    // order of preview_faces, as names of faces); null: none.
    const char* preview_path;
    std::array<int, 6> preview_faces;
    // The configuration files and index.html.
    std::vector<TileSetText> (*texts)(const TilePlan& plan);
};

// The rows, pannellum first (the default).
std::span<const TileViewerRow> TileViewers();
const TileViewerRow* TileViewerNamed(std::string_view name);
// "pannellum, marzipano, psv, krpano".
std::string TileViewerNames();

// Whether a viewer's browser shows tiles in format (JPEG, WebP, PNG), and
// those formats' names, "jpeg, webp or png".
bool IsTileFormat(const TImageCodec& format);
std::string TileFormatNames();

// The face size a source shows its detail at: a panorama's width / pi, a
// cube map's own.
int NaturalFaceSize(bool cube_map, int width_or_face_size);

// Plans the levels for request: the finest level's face the one asked, else
// natural_face_size rounded so that every level is whole for the viewer.
// Returns "" or the one line saying why the sizes asked cannot be.
std::string PlanTileSet(const TileRequest& request, int natural_face_size, TilePlan& plan);
