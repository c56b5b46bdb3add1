// Texel access through the layout table, and making and re-arranging cube maps.
#include "engine/cube_faces.h"

#include <cstring>

TPixmap& ImageOf(const CubeFaces& faces, CubeFace face) {
    // The faces layout keeps one image per face, indexed by the face's value; every other layout
    // keeps a single image at index 0.
    const size_t index = faces.layout == CubeLayout::kFaces ? static_cast<size_t>(face) : 0;
    return *faces.images[index];
}

uint32_t ReadFaceTexel(const CubeFaces& faces, CubeFace face, int u, int v) {
    // LayoutPixelOf turns face texel (u, v) into a pixel of the layout image, so reads and writes
    // both follow the one layout table.
    const LayoutPixel pixel = LayoutPixelOf(faces.layout, face, u, v, faces.face_size);
    return ReadPixel(ImageOf(faces, face), pixel.x, pixel.y);
}

void WriteFaceTexel(CubeFaces& faces, CubeFace face, int u, int v, uint32_t argb) {
    const LayoutPixel pixel = LayoutPixelOf(faces.layout, face, u, v, faces.face_size);
    WritePixel(ImageOf(faces, face), pixel.x, pixel.y, argb);
}

FaceAddress AddressOfFace(const CubeFaces& faces, CubeFace face) {
    const TPixmap& image = ImageOf(faces, face);
    const LayoutPixel first = LayoutPixelOf(faces.layout, face, 0, 0, faces.face_size);
    const ptrdiff_t bytes = BytesPerPixel(image.format);
    // For a half-turned face both steps are negative, so texel (0, 0) sits at the far corner of
    // its block and u and v walk backwards from there.
    const ptrdiff_t turn = PlacementOf(faces.layout, face).half_turn ? -1 : 1;
    return {PixelPtr(image, first.x, first.y), turn * bytes, turn * image.pitch};
}

CubeFaces CreateCubeFaces(CubeLayout layout, int s, int format) {
    CubeFaces faces{layout, s, {}};
    const LayoutGrid grid = GridOf(layout);
    // Six images for the faces layout and one for every other layout.
    const int count = layout == CubeLayout::kFaces ? kCubeFaceCount : 1;
    for (int i = 0; i < count; ++i) {
        // Each image is sized by the layout grid: a grid of 4 x 3 blocks with s = 256 gives 1024 x
        // 768.
        PixmapRef image = TPixmap::Create(grid.columns * s, grid.rows * s, format, kRowAlignment);
        // Zeroing the whole image leaves the blocks that hold no face black.
        std::memset(image->pixels, 0, image->capacity);
        faces.images.push_back(image);
    }
    return faces;
}

CubeFaces ArrangeFaces(const CubeFaces& faces, CubeLayout layout) {
    const int s = faces.face_size;
    // The output format is taken from the front face's image.
    CubeFaces arranged = CreateCubeFaces(layout, s, ImageOf(faces, CubeFace::kFront).format);
    const size_t bytes =
        static_cast<size_t>(BytesPerPixel(ImageOf(faces, CubeFace::kFront).format));
    for (const CubeFace face : kCubeFaces) {
        const FaceAddress from = AddressOfFace(faces, face);
        const FaceAddress to = AddressOfFace(arranged, face);
        for (int v = 0; v < s; ++v) {
            for (int u = 0; u < s; ++u) {
                // Both sides go through face addresses, so half turns in either layout are undone
                // or applied, and each texel is copied whole.
                std::memcpy(to.origin + u * to.step_u + v * to.step_v,
                            from.origin + u * from.step_u + v * from.step_v, bytes);
            }
        }
    }
    return arranged;
}

CubeFaces FacesOfCross(const TPixmap& cross, int face_size) {
    // A reference that owns nothing: the images of a cube map are shared
    // references, and this one only borrows the cross.
    const PixmapRef borrowed(const_cast<TPixmap*>(&cross), [](TPixmap*) {});
    return {CubeLayout::kHcross, face_size, {borrowed}};
}
