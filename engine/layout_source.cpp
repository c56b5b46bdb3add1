// Loading and checking a cube map for the face-model passes.
#include "engine/layout_source.h"

#include <cmath>

#include "engine/conversion_limits.h"
#include "engine/pixel_pass.h"
#include "engine/run_messages.h"

namespace {

// Gives the "width x height" text used in the refusals. It takes long long so that header sizes
// wider than an int can be shown.
std::string SizeText(long long width, long long height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Names a pixel format for the refusal given when the six faces differ. Every format other than
// the five listed is reported as "alpha".
const char* FormatName(int format) {
    switch (format) {
        case PIXEL_GREY8:
            return "grey";
        case PIXEL_RGB888:
        case PIXEL_BGR888:
            return "RGB";
        case PIXEL_RGBA8888:
        case PIXEL_BGRA8888:
            return "RGBA";
        default:
            return "alpha";
    }
}

// A refusal carries an empty CubeFaces, so callers must check refusal before reading faces.
CubeSource Refused(std::string line) { return {CubeFaces{}, std::move(line)}; }

// Loads the six files in kCubeFaces order and stops at the first load, shape or format failure.
// The first file sets the face size and the pixel format that every later file must match.
CubeSource LoadSixFaces(const std::string& pattern, ImageLoader load, FaceNaming naming) {
    CubeFaces faces{CubeLayout::kFaces, 0, {}};
    std::string first_name;
    for (const CubeFace face : kCubeFaces) {
        const std::string name = FaceFileName(pattern, face, naming);
        LoadFailure failure;
        PixmapRef image = load(name, failure);
        if (image == nullptr) {
            return Refused(DescribeLoadFailure(name, failure));
        }
        // faces.face_size is still 0 while checking the first file, so that file is only checked
        // for being square.
        const std::string refusal =
            FaceShapeRefusal(name, image->width, image->height, first_name, faces.face_size);
        if (!refusal.empty()) {
            return Refused(refusal);
        }
        // An empty images list means this is the first face, so its name is kept for later
        // refusals to cite.
        if (faces.images.empty()) {
            first_name = name;
            faces.face_size = image->width;
        } else if (image->format != faces.images.front()->format) {
            return Refused(name + ": " + FormatName(image->format) + " pixels, but " + first_name +
                           " has " + FormatName(faces.images.front()->format) +
                           ": the six faces must share one pixel format");
        }
        faces.images.push_back(image);
    }
    return {faces, ""};
}

}  // namespace

// Replaces every occurrence of the placeholder, not just the first.
std::string FaceFileName(const std::string& pattern, CubeFace face, FaceNaming naming) {
    const std::string placeholder = kFacePlaceholder;
    const std::string face_name = CubeFaceName(face, naming);
    std::string name = pattern;
    for (size_t at = name.find(placeholder); at != std::string::npos;
         at = name.find(placeholder, at)) {
        name.replace(at, placeholder.size(), face_name);
        // The search resumes after the inserted name, so a face name that itself contained the
        // placeholder would not be replaced again without end.
        at += face_name.size();
    }
    return name;
}

// An hcross image takes its checks and its face size from SourceRefusal and FaceSizeOf. Any other
// layout must be exactly its grid of square faces.
CubeSource FitCubeImage(PixmapRef image, const std::string& name, CubeLayout layout) {
    if (layout == CubeLayout::kHcross) {
        const std::string refusal = SourceRefusal(name, image.get(), LoadFailure{});
        if (!refusal.empty()) {
            return Refused(refusal);
        }
        return {CubeFaces{layout, FaceSizeOf(*image), {image}}, ""};
    }
    const LayoutGrid grid = GridOf(layout);
    // One row of faces takes its face size from the height, every other grid from the width.
    int s = grid.rows == 1 ? image->height : image->width / grid.columns;
    const bool fits = s >= 1 && image->width == grid.columns * s && image->height == grid.rows * s;
    if (!fits) {
        // The size is clamped so the refusal still suggests a real size. For example, a 2-wide
        // image in a 3-column grid gives s = 0, and the refusal reports face size 1, which needs 3
        // x 2.
        s = s < 1 ? 1 : s;
        return Refused(name + ": a " + SizeText(image->width, image->height) +
                       " image does not fit the " + CubeLayoutName(layout) + " layout (" +
                       std::to_string(grid.columns) + " x " + std::to_string(grid.rows) +
                       " square faces: face size " + std::to_string(s) + " needs " +
                       SizeText(grid.columns * s, grid.rows * s) + ")");
    }
    return {CubeFaces{layout, s, {image}}, ""};
}

// The placeholder is only consulted when no layout is named. A named single-image layout loads
// input as one file even if it holds the placeholder. Six-face refusals name each face's file, not
// display_name.
CubeSource LoadCubeSource(const std::string& input, const std::string& display_name,
                          std::optional<CubeLayout> layout, ImageLoader load, FaceNaming naming) {
    const bool holds_placeholder = input.find(kFacePlaceholder) != std::string::npos;
    if (layout == CubeLayout::kFaces || (!layout && holds_placeholder)) {
        return LoadSixFaces(input, load, naming);
    }
    LoadFailure failure;
    PixmapRef image = load(input, failure);
    if (image == nullptr) {
        return Refused(DescribeLoadFailure(display_name, failure));
    }
    // In auto mode the shape picks the layout. When no shape matches, CubeImageShapeRefusal is
    // called with no layout to explain why.
    if (!layout) {
        layout = LayoutOfShape(image->width, image->height);
        if (!layout) {
            return Refused(
                CubeImageShapeRefusal(display_name, image->width, image->height, layout));
        }
    }
    return FitCubeImage(image, display_name, *layout);
}

// Applies the same size rules as FitCubeImage, but on sizes alone, so a header can be checked
// before the image is decoded.
std::string CubeImageShapeRefusal(const std::string& name, long long width, long long height,
                                  std::optional<CubeLayout> layout) {
    const std::string size = SizeText(width, height);
    if (!layout) {
        // LayoutOfShape is only asked within kMaxImageSide, which keeps the casts to int in range.
        if (width <= kMaxImageSide && height <= kMaxImageSide) {
            layout = LayoutOfShape(static_cast<int>(width), static_cast<int>(height));
        }
        // An image exactly twice as wide as tall, such as 4096 x 2048, gets the panorama hint
        // instead of the list of known shapes.
        if (!layout && width == 2 * height) {
            return name + ": a " + size +
                   " image is shaped as a panorama, not a cube map; --from auto or --from "
                   "equirect reads it as one";
        }
        if (!layout) {
            return name + ": a " + size + " image has none of the shapes --layout auto knows (" +
                   KnownShapes() + "); name its layout with --layout";
        }
    }
    if (*layout == CubeLayout::kHcross) {
        // At least three face sizes tall (it is four wide by construction).
        const long long s = width / 4;
        // Example: 4000 x 2900 gives s = 1000, which needs 3000 rows, so the image is refused.
        if (height >= 3 * s) {
            return "";
        }
        return name + ": a " + size + " image is too short for a cube cross (face size " +
               std::to_string(s) + " needs at least " + std::to_string(3 * s) + " rows)";
    }
    const LayoutGrid grid = GridOf(*layout);
    // One row of faces takes its face size from the height, every other grid from the width.
    long long s = grid.rows == 1 ? height : width / grid.columns;
    if (s >= 1 && width == grid.columns * s && height == grid.rows * s) {
        return "";
    }
    s = s < 1 ? 1 : s;
    return name + ": a " + size + " image does not fit the " + CubeLayoutName(*layout) +
           " layout (" + std::to_string(grid.columns) + " x " + std::to_string(grid.rows) +
           " square faces: face size " + std::to_string(s) + " needs " +
           SizeText(grid.columns * s, grid.rows * s) + ")";
}

std::string FaceShapeRefusal(const std::string& name, long long width, long long height,
                             const std::string& first_name, int first_size) {
    const std::string size = SizeText(width, height);
    // Squareness is checked first, so a non-square face is never compared with the first face's
    // size.
    if (width != height) {
        return name + ": a " + size + " image is not a square face";
    }
    if (first_size > 0 && width != first_size) {
        return name + ": a " + size + " face, but " + first_name + " is " +
               SizeText(first_size, first_size) + ": the six faces must be one size";
    }
    return "";
}

// face_size is written even when the result is a refusal, so the refusal can quote it. Example:
// width 8192 with option 0 gives 2048. Width 3 gives 0, which is refused.
std::string PanoramaRefusal(int width, int height, int face_size_option, const std::string& name,
                            int& face_size) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    face_size = face_size_option != 0 ? face_size_option : width / 4;
    if (face_size < 1 || face_size > kMaxConvertFaceSize) {
        return name + ": a " + size + " panorama gives face size " + std::to_string(face_size) +
               ", outside 1 to " + std::to_string(kMaxConvertFaceSize) +
               "; choose one with --face-size";
    }
    return "";
}

std::string PanoramaShapeWarning(const TPixmap& panorama, const std::string& name) {
    // More than 1% off 2:1.
    const double aspect = static_cast<double>(panorama.width) / panorama.height;
    // 4096 x 2048 gives aspect/2 - 1 = 0, so there is no warning. 4000 x 2048 is about 2.3% off,
    // so it warns.
    if (std::fabs(aspect / 2 - 1) <= 0.01) {
        return "";
    }
    return name + ": a " + std::to_string(panorama.width) + " x " +
           std::to_string(panorama.height) +
           " image is not 2:1; it is read as a whole panorama (360 degrees across, 180 down), "
           "so its pixels are not square";
}
