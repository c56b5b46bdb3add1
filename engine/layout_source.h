// Loading a cube map in a named layout (or the one its shape says), and the
// one-line refusals of a source that does not fit: which file, the size found
// and the size expected.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/cube_faces.h"
#include "image/loader.h"

// Loads one image; name is INPUT as given ("-" for standard input).
using ImageLoader = std::function<PixmapRef(const std::string& name, LoadFailure& failure)>;

// pattern with every kFacePlaceholder replaced by the face's name in naming.
std::string FaceFileName(const std::string& pattern, CubeFace face,
                         FaceNaming naming = FaceNaming::kWords);

struct CubeSource {
    CubeFaces faces;      // loaded when refusal is empty
    std::string refusal;  // one line without the program's name
};

// Loads input as layout; no layout means auto: the faces layout when input holds
// kFacePlaceholder, otherwise the layout of the image's shape. display_name is
// what refusals call a single input. hcross keeps the cross pass's rules (face
// size width / 4, at least three face sizes tall); every other layout needs
// exactly its grid of square faces, the six files one size and pixel format.
// Six files are named in naming.
CubeSource LoadCubeSource(const std::string& input, const std::string& display_name,
                          std::optional<CubeLayout> layout, ImageLoader load,
                          FaceNaming naming = FaceNaming::kWords);

// Why LoadCubeSource refuses a single width x height image in layout (none:
// auto, the layout of its shape), in one line naming the file; "" when it
// fits. Asked from the header too, before the image is decoded.
std::string CubeImageShapeRefusal(const std::string& name, long long width, long long height,
                                  std::optional<CubeLayout> layout);

// Why a face file of width x height is refused: it is not square, or not the
// size of the first face (first_size; 0 while none is loaded).
std::string FaceShapeRefusal(const std::string& name, long long width, long long height,
                             const std::string& first_name, int first_size);
// One image in layout (not faces) as a cube map, its shape checked against
// the layout's grid (hcross: the cross pass's rules), or the refusal naming name.
CubeSource FitCubeImage(PixmapRef image, const std::string& name, CubeLayout layout);

// The face size --to writes for a width x height panorama (face_size_option,
// or the width / 4 when that is 0), or a refusal: the face size lies outside 1
// to kMaxConvertFaceSize. A panorama of any size is read (360 degrees across
// its width, 180 down its height); a cropped one's size is its full panorama's.
std::string PanoramaRefusal(int width, int height, int face_size_option, const std::string& name,
                            int& face_size);

// A line for a panorama more than 1% off 2:1 (it is read all the same, its
// pixels not square), or "".
std::string PanoramaShapeWarning(const TPixmap& panorama, const std::string& name);
