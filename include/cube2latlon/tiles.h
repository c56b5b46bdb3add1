// A web viewer's multi-resolution tile set made from a panorama or cube map
// file: what cube2latlon-convert --to tiles makes, with the same names. Each
// level's faces are made from the sphere (filtered across face edges), cut
// into tiles and encoded on every core, beside the viewer's own files and an
// index.html that shows the set; the folder appears whole or not at all.
#pragma once

#include <string>

#include "cube2latlon/convert.h"
#include "cube2latlon/image_io.h"
#include "cube2latlon/projection.h"
#include "cube2latlon/status.h"

namespace cube2latlon {

struct TileSetOptions {
    // The viewer the set is for: "pannellum", "marzipano", "psv" (Photo
    // Sphere Viewer) or "krpano".
    std::string viewer = "pannellum";
    int tile_size = 512;  // a tile's edge in texels, 16 to 8192
    // The finest level's face, up to 65536; 0: the source's detail (a
    // panorama's width / pi, a cube map's face) rounded so every level is
    // whole for the viewer. A size the viewer cannot take is refused naming
    // the two nearest it can.
    int face_size = 0;
    int fallback_size = 1024;               // pannellum's and psv's fallback faces, 16 to 8192
    FileFormat format = FileFormat::kJpeg;  // kJpeg, kWebp or kPng
    int quality = 75;                       // of JPEG and WebP tiles, 1 to 100
    // Where index.html loads the viewer's scripts from (a folder's URL);
    // empty: a public CDN (krpano's: beside the page).
    std::string viewer_base;
    // An output folder that holds anything is refused (kCannotWrite) unless
    // this is set; then it is replaced whole once the new set is.
    bool force = false;
    // What the source is: a cube map in a layout (kAuto: by its shape) or the
    // equirectangular panorama.
    Projection from = Projection::CubeMap(CubeMapLayout::kAuto);
    // The filter, the turn, jobs and limits (the sizes and samples are not
    // read: a tile set is 8-bit RGB).
    ConvertOptions convert;
};

// Makes the tile set of the file input_path (six face files by a path holding
// {face}) in the folder output_folder, whose parent must be there. Progress
// counts the texel rows of every level's six faces; cancel is asked between
// rows of tiles and leaves no set. Refusals as the converter words them,
// without its dashes.
Status MakeTileSet(const std::string& input_path, const std::string& output_folder,
                   const TileSetOptions& options, const Callbacks& callbacks = {});

}  // namespace cube2latlon
