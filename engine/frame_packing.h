// How one side's image is packed in its file, beyond its projection, as
// ffmpeg's v360 packs it: a source's frame mirrored (ih_flip, iv_flip) and
// transposed (in_trans), a result's transposed (out_trans), and a cube map's
// faces in another order (in_forder, out_forder: the letters r l u d f b of
// the faces in its blocks, left to right then down) and each turned by
// quarter-turns (in_frot, out_frot: a digit 0-3 per block, clockwise). A
// source is unpacked as soon as it is decoded, a result packed just before
// it is saved, so the passes only ever see the plain frame.
#pragma once

#include <string_view>

#include "engine/cube_faces.h"
#include "image/pixmap.h"

struct FramePacking {
    bool transposed = false;     // rows for columns
    bool mirror_across = false;  // a source's frame, right for left (before the transpose)
    bool mirror_down = false;    // up for down
    char face_order[7] = {'r', 'l', 'u', 'd', 'f', 'b', 0};
    char face_turns[7] = {'0', '0', '0', '0', '0', '0', 0};
};

// A front end's text for a face order or turns into letters: six
// characters or fewer as they are, a longer text as one the rule book refuses.
void SetFaceLetters(char (&letters)[7], std::string_view text);

// Whether packing leaves the frame as it is; whether its faces are in the
// plain order, unturned.
bool IsPlainFrame(const FramePacking& packing);
bool HasPlainFaces(const FramePacking& packing);

// Whether order names each of r, l, u, d, f, b once; whether turns is six
// digits 0-3.
bool IsFaceOrder(const char* order);
bool IsFaceTurns(const char* turns);

// Whether a cube map in layout can have its faces ordered and turned: its
// blocks are a plain grid (c3x2, c6x1, c1x6).
bool TakesFaceOrder(CubeLayout layout);

// A decoded source's frame: mirrored, then transposed; the image itself when
// there is nothing to do.
PixmapRef UnpackedFrame(const PixmapRef& image, const FramePacking& packing);
// A result's frame as the file holds it: transposed.
PixmapRef PackedFrame(const PixmapRef& image, const FramePacking& packing);

// A cube map whose blocks hold the faces in packing's order and turns, as
// one in the plain order; and the other way.
CubeFaces FacesUnpacked(const CubeFaces& packed, const FramePacking& packing);
CubeFaces FacesPacked(const CubeFaces& plain, const FramePacking& packing);
