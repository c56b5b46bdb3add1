// The planning of a tile set's levels by each viewer's rule, and the lines
// that say why a size asked for does not fit it.
#include "engine/tile_plan.h"

#include <algorithm>
#include <cmath>

#include "image/codec_table.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Levels under the halving rule for a finest face of s: one more for every
// halving until a face fits in one tile.
int HalvingLevels(int s, int tile) {
    int levels = 1;
    while (static_cast<long long>(tile) << (levels - 1) < s) {
        ++levels;
    }
    return levels;
}

// The finest face nearest s whose halvings are whole down to one tile.
int NearestHalvingSize(int s, int tile) {
    const int levels = HalvingLevels(s, tile);
    const int step = 1 << (levels - 1);
    return std::max(step, static_cast<int>(std::lround(static_cast<double>(s) / step)) * step);
}

int PowerOfTwoAbove(int value) {
    int power = 1;
    while (power < value) {
        power *= 2;
    }
    return power;
}

// The whole number of tiles nearest tiles that is a power of two or three
// times one (so the levels below it halve into whole tiles, or reach one tile
// in a step of three), the larger on a tie.
int NearestSmoothTiles(double tiles) {
    int best = 1;
    for (int power = 1; power <= (1 << 20); power *= 2) {
        for (const int candidate : {power, 3 * power}) {
            if (std::abs(candidate - tiles) <= std::abs(best - tiles)) {
                best = candidate;
            }
        }
    }
    return best;
}

std::string Said(int s) { return std::to_string(s); }

// The finest face for the viewer's rule: asked (checked), or natural rounded.
std::string FinestFace(TileLevelRule rule, int asked, int natural, int tile, int& s) {
    switch (rule) {
        case TileLevelRule::kHalving: {
            if (asked == 0) {
                s = NearestHalvingSize(natural, tile);
                return "";
            }
            const int step = 1 << (HalvingLevels(asked, tile) - 1);
            if (asked % step != 0) {
                const int below = asked / step * step;
                return "--face-size " + Said(asked) + " does not halve into whole texels at " +
                       "every level of " + Said(tile) + "-texel tiles (a multiple of " +
                       Said(step) + ": " + Said(below) + " or " + Said(below + step) + ")";
            }
            s = asked;
            return "";
        }
        case TileLevelRule::kWholeTiles: {
            if (asked == 0) {
                s = NearestSmoothTiles(static_cast<double>(natural) / tile) * tile;
                return "";
            }
            if (asked % tile != 0) {
                const int below = std::max(tile, asked / tile * tile);
                return "--face-size " + Said(asked) + " is not a whole number of " + Said(tile) +
                       "-texel tiles (" + Said(below) + " or " + Said(below + tile) + ")";
            }
            s = asked;
            return "";
        }
        case TileLevelRule::kPowerOfTwoTiles: {
            if (asked == 0) {
                const double tiles = std::max(1.0, static_cast<double>(natural) / tile);
                s = tile << static_cast<int>(std::lround(std::log2(tiles)));
                return "";
            }
            const int tiles = asked / tile;
            if (asked % tile != 0 || PowerOfTwoAbove(tiles) != tiles) {
                const int below = tile * std::max(1, PowerOfTwoAbove(tiles + 1) / 2);
                return "--face-size " + Said(asked) + " is not a power of two of " + Said(tile) +
                       "-texel tiles (" + Said(below) + " or " + Said(below * 2) + ")";
            }
            s = asked;
            return "";
        }
    }
    return "";
}

int TilesAcross(int face_size, int tile) { return (face_size + tile - 1) / tile; }

}  // namespace

namespace {

// The formats a browser shows, in the order a list of them names them.
constexpr const TImageCodec* kTileFormats[] = {&kJpegCodec, &kWebpCodec, &kPngCodec};

}  // namespace

bool IsTileFormat(const TImageCodec& format) {
    return std::find(std::begin(kTileFormats), std::end(kTileFormats), &format) !=
           std::end(kTileFormats);
}

std::string TileFormatNames() {
    std::string names;
    for (const TImageCodec* format : kTileFormats) {
        names.append(names.empty() ? "" : format == kTileFormats[2] ? " or " : ", ");
        names.append(format->name);
    }
    return names;
}

int NaturalFaceSize(bool cube_map, int width_or_face_size) {
    if (cube_map) {
        return width_or_face_size;
    }
    return std::max(1, static_cast<int>(std::lround(width_or_face_size / kPi)));
}

std::string PlanTileSet(const TileRequest& request, int natural_face_size, TilePlan& plan) {
    const TileViewerRow& viewer = *request.viewer;
    plan = {};
    plan.viewer = &viewer;
    plan.format = request.format;
    plan.quality = request.quality;
    plan.script_base = request.script_base;
    int tile = request.tile_size;
    // A tile larger than the face asked is the face itself, under the halving
    // rule (as generate.py has it); the other rules need whole tiles.
    if (viewer.rule == TileLevelRule::kHalving && request.face_size > 0) {
        tile = std::min(tile, request.face_size);
    }
    if (viewer.rule == TileLevelRule::kHalving && request.face_size == 0) {
        tile = std::min(tile, natural_face_size);
    }
    int s = 0;
    const std::string refusal =
        FinestFace(viewer.rule, request.face_size, natural_face_size, tile, s);
    if (!refusal.empty()) {
        return refusal;
    }
    plan.tile_size = tile;
    std::vector<int> sizes;
    if (viewer.rule == TileLevelRule::kHalving) {
        for (int level = HalvingLevels(s, tile); level >= 1; --level) {
            sizes.push_back(s >> (level - 1));
        }
    } else if (viewer.rule == TileLevelRule::kWholeTiles) {
        // Each level a whole multiple of the one below: halved while its
        // tiles halve, then one tile.
        for (int tiles = s / tile;; tiles /= 2) {
            sizes.insert(sizes.begin(), tiles * tile);
            if (tiles % 2 != 0) {
                break;
            }
        }
        if (sizes.front() != tile) {
            sizes.insert(sizes.begin(), tile);
        }
    } else {
        for (int size = tile; size < s; size *= 2) {
            sizes.push_back(size);
        }
        sizes.push_back(s);
    }
    for (size_t i = 0; i < sizes.size(); ++i) {
        plan.levels.push_back({viewer.first_level_number + static_cast<int>(i), sizes[i],
                               TilesAcross(sizes[i], tile)});
    }
    if (viewer.fallback_path != nullptr) {
        plan.fallback_size = std::min(request.fallback_size, s);
    }
    if (viewer.preview_path != nullptr) {
        // A whole part of the coarsest level (Marzipano's levels are each a
        // multiple of the one below), halved down to 256 where it can be.
        int preview = sizes.front();
        while (preview > 256 && preview % 2 == 0) {
            preview /= 2;
        }
        plan.preview_size = preview;
    }
    return "";
}
