// Conversions between projections: any of a cube map (any layout), the
// equirectangular panorama and a view (every ViewKind) into any other, a cube
// map into another layout and a panorama into another size too, at every
// depth.
// Convert works image to image in memory; ConvertFile works file to file and
// overlaps decoding, the pass and encoding where it can. For the same options
// both give the same values: Convert's result is what ConvertFile's file holds
// once decoded (for Radiance and OpenEXR, before the file's own rounding to
// RGBE or half floats).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cube2latlon/image.h"
#include "cube2latlon/image_io.h"
#include "cube2latlon/projection.h"
#include "cube2latlon/status.h"

namespace cube2latlon {

enum class Filter {
    kNearest,
    kBilinear,
    kBicubic,
    kLanczos3,
    kLagrange9,  // the quadratic through the nearest texel and its neighbours
    kSpline16,
    kGaussian,  // soft: a bell over 4 taps
    kMitchell,  // Mitchell and Netravali's cubic, B = C = 1/3
};

// "nearest", "bilinear", "bicubic", "lanczos3", "lagrange9", "spline16",
// "gaussian", "mitchell".
const char* FilterName(Filter filter);
// The filter of a name: those above, or ffmpeg's words for them ("near",
// "linear", "cubic", "lanczos", "sp16", "gauss"); nothing for any other.
std::optional<Filter> FilterNamed(std::string_view name);

// The geometry of a conversion into a panorama.
enum class Geometry {
    kAuto,     // exact for plain sampling (nearest, one sample, no turn), centred otherwise
    kExact,    // cube2latlon's own: one texel per pixel with scales s - 1 and W - 1
    kCentred,  // pixel and texel centres; what filters, supersampling and turns need
};

// What one image of a conversion may take, decoded or made, as libspng lets a
// caller set: lower to refuse large sources early (a server's), or a larger
// share on a machine that does nothing else. Beyond them a source is refused
// with kBadInput, a result with kCannotWrite, before their pixels are made.
struct Limits {
    // The most bytes of pixels one image may take; 0: no cap of the caller's.
    long long largest_image_bytes = 0;
    // The share of this machine's memory (or its container's, where that is
    // less) one image may take: above 0, at most 1. A share of the machine's
    // memory is held between 1 GiB and 4 GiB, the container's is not.
    double memory_share = 0.5;
};

// The defaults are those of every front end, the converter's and Python's
// too: bicubic, centred geometry (and, in ConvertFileOptions, a cube map of
// any layout told by its shape, and PNG deflate level 1).
struct ConvertOptions {
    Filter filter = Filter::kBicubic;
    int supersample = 1;  // N x N samples per output pixel, 1 to 8
    // The turn of the view in degrees, -360 to 360: yaw to the right, pitch
    // up, roll clockwise as seen from the centre.
    double yaw = 0;
    double pitch = 0;
    double roll = 0;
    // The order of the turns (v360's rorder): each of 'y', 'p' and 'r' once,
    // the last turning a direction first; "ypr" rolls first and yaws last.
    std::string rotation_order = "ypr";
    // Mirrors of the turned direction (v360's h_flip, v_flip, d_flip): right
    // for left, up for down, forward for back.
    bool h_flip = false;
    bool v_flip = false;
    bool d_flip = false;
    // Added to the direction the output's projection gives, before the turn
    // (v360's h_offset, v_offset), -1 to 1: to the right and down, in that
    // direction's units (for flat, a shift of the image plane).
    double h_offset = 0;
    double v_offset = 0;
    // How the source's and the result's files pack their frames, as v360's
    // options of these names: the source's mirrored (ih_flip right for left,
    // iv_flip up for down) then transposed (in_trans); the result's transposed
    // (out_trans; its width and height are the image written's); a cube map's
    // faces in its blocks (c3x2, c6x1, c1x6), left to right then down, by
    // their letters (in_forder, out_forder: r l u d f b, each once) and turned
    // clockwise by quarter-turns (in_frot, out_frot: a digit 0-3 per block).
    bool ih_flip = false;
    bool iv_flip = false;
    bool in_trans = false;
    bool out_trans = false;
    std::string in_forder = "rludfb";
    std::string out_forder = "rludfb";
    std::string in_frot = "000000";
    std::string out_frot = "000000";
    // Of a panorama made; a cube map is always made centred (kExact is refused).
    Geometry geometry = Geometry::kCentred;
    int width =
        2048;  // of a panorama or view made: even, 2 to 16384; a panorama's height is width / 2
    int height = 0;     // of a view made: 1 to 16384; 0: its width
    int face_size = 0;  // of a cube map made: 1 to 4096; 0: the panorama's width / 4
    int jobs = 0;       // threads for the pass, 1 to 1024; 0: every core the process may use
    // The result's samples: u8, u16 (both sRGB), f32 (linear light). For
    // ConvertFile, as the file's format holds them (WhatFormatHolds): u16
    // where it holds 16 bits (PNG, TIFF), 8 bits otherwise; f32 refused
    // where it holds no floats; a format of floats only (Radiance HDR,
    // OpenEXR) writes floats whatever is asked.
    SampleType samples = SampleType::kU8;
    // RGBA out; refused where the format holds no alpha (Radiance HDR, JPEG).
    bool keep_alpha = false;
    Limits limits;
};

// How far the pass has got: rows_done of rows_total rows of the result (for a
// cube map, texel rows of its six faces).
struct Progress {
    int rows_done = 0;
    int rows_total = 0;
    double Fraction() const { return rows_total > 0 ? double(rows_done) / rows_total : 0.0; }
};

// What a conversion tells its caller while it works, and asks. Every member
// may be empty. The calls may come from any of the conversion's threads, but
// one at a time; none of them may take long. A callback that raises ends the
// conversion with kInternal.
struct Callbacks {
    // Before the pass and between its row strips, rows_done never going back;
    // when the conversion succeeds the last call has rows_done == rows_total.
    std::function<void(const Progress& progress)> progress;
    // Asked before the pass, between its row strips and before the save: true
    // stops the conversion, which then writes nothing (a file being written
    // beside the pass is dropped, one already there stays as it was) and
    // returns kCancelled.
    std::function<bool()> cancel;
    // A source converted all the same has something a person should know: one
    // line naming the file (its data was not whole, a cross is not 4:3).
    std::function<void(const std::string& line)> warning;
};

// A conversion's result: the panorama, or the cube map's one image, in image;
// a cube map in the faces layout as six images, by face (right, left, up,
// down, front, back), in faces.
struct Output {
    Image image;
    std::array<Image, kCubeFaceCount> faces;

    Image& Face(CubeFace face) { return faces[static_cast<int>(face)]; }
    const Image& Face(CubeFace face) const { return faces[static_cast<int>(face)]; }
};

// Converts input, in projection from, into projection to: a cube map into an
// equirectangular panorama, a panorama into a cube map, or either into a view
// (always pixel centres: geometry is not read). A cube map in the
// faces layout is six images in CubeFace order (one size, square); anything
// else is one. Messages name the source "input image" (a face "right face",
// and so on). output is replaced on success, left as it was otherwise.
Status Convert(std::span<const Image> input, const Projection& from, const Projection& to,
               const ConvertOptions& options, Output& output, const Callbacks& callbacks = {});
// The same for one image.
Status Convert(const Image& input, const Projection& from, const Projection& to,
               const ConvertOptions& options, Output& output, const Callbacks& callbacks = {});

struct ConvertFileOptions {
    Projection from = Projection::CubeMap(CubeMapLayout::kAuto);
    Projection to = Projection::Equirectangular();
    ConvertOptions convert;
    // The file's kind (by the output's extension unless named) and a PNG's
    // deflate level; png_depth is not read (convert.samples says it).
    WriteOptions write;
};

// Converts the file at input_path into the file at output_path. Six face
// files are named by a path holding {face} (sky-{face}.png), on either side.
// The output is replaced only by a whole new file. Before anything is read:
// kBadOptions when an output is one of the inputs (the same file however it
// is spelled: another path, a symbolic or hard link), kCannotWrite when the
// output's folder is not there or is no folder.
Status ConvertFile(const std::string& input_path, const std::string& output_path,
                   const ConvertFileOptions& options, const Callbacks& callbacks = {});

}  // namespace cube2latlon
