// The views a panorama or a cube map can be turned into and read from, each a
// pair of functions in the manner of the panorama's projection: the direction
// an image point looks along, and the point of the image a direction falls on.
//   flat         rectilinear perspective (a camera's view)
//   fisheye      equidistant: the angle from forward grows with the radius;
//                points outside the circle of the larger field of view see nothing
//   dfisheye     two equidistant fisheyes side by side, backward on the left,
//                forward on the right (a dual-lens camera), each lens's field of view
//   sg           stereographic ("little planet"): the radius grows with the
//                tangent of half the angle from forward
//   equisolid    the radius grows with the sine of half the angle (equal areas)
//   og           orthographic: the radius is the sine of the angle; the front
//                half of the sphere at most
//   cylindrical  longitude across, the tangent of latitude down
//   mercator     longitude across the whole turn, Mercator's latitude down
//                (from -pi to pi, about 85 degrees either way)
//   hequirect    half an equirectangular panorama: longitude and latitude from
//                -90 to 90 degrees (VR180)
//   eac          the equi-angular cube map, 3 x 2: left, front, right above;
//                down, back, up below, turned a quarter (ffmpeg v360's layout,
//                with its 2 pixels of padding at the image's sides and above
//                and below each row); each face's position grows with the
//                angle, not its tangent
// Points are in pixels from the image's top left corner (pixel centres at
// i + 0.5); directions use the view's axes: forward -Z, up +Y, right -X.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "projection/face_model.h"

enum class ViewProjection {
    kFlat,
    kFisheye,
    kCylindrical,
    kMercator,
    kDualFisheye,
    kStereographic,
    kEquisolid,
    kOrthographic,
    kHalfEquirect,
    kEquiAngularCube,
};

// "flat", "fisheye", "cylindrical", "mercator", "dfisheye", "sg", "equisolid",
// "og", "hequirect", "eac"; and the projection of a name, these or the longer
// words (stereographic, orthographic, he, half-equirect).
const char* ViewProjectionName(ViewProjection projection);
std::optional<ViewProjection> ViewProjectionNamed(std::string_view name);

// Whether projection takes a field of view (mercator, hequirect and eac show
// a fixed part of the sphere).
bool TakesFieldOfView(ViewProjection projection);

// The fields of view asked for, in degrees; unset ones follow from the others
// and the image's aspect.
struct FieldOfViewRequest {
    std::optional<double> horizontal, vertical, diagonal;
};

// A view image: its projection, its size and its fields of view in degrees
// (per lens for dfisheye; those that take none show what their name says).
struct ViewFrame {
    ViewProjection projection = ViewProjection::kFlat;
    int width = 0;
    int height = 0;
    double h_fov = 90;
    double v_fov = 90;
};

// The separate pictures an image of projection holds, across and down: the
// equi-angular cube map's 2 rows of faces (the three faces of a row meet on
// the sphere, and the rows are padded apart), a dual fisheye's 2 lenses,
// else one. A filter reads no texel of a neighbouring picture, which shows
// elsewhere.
struct ViewCells {
    int across;
    int down;
};
ViewCells CellsOf(ViewProjection projection);

// The default horizontal field of view of projection: 180 for the fisheyes
// and the projections of the sphere about forward (sg, equisolid, og), else 90.
double DefaultFieldOfView(ViewProjection projection);

// The frame of projection at width x height with the fields of view asked
// for: both given are taken as they are; one given (or the diagonal, or
// neither: the default horizontal) sets the others by the aspect, the pixels
// square at the centre.
ViewFrame FrameOf(ViewProjection projection, int width, int height,
                  const FieldOfViewRequest& request);

// The direction point (x, y) of frame looks along, or nothing when it sees
// nothing (outside a fisheye's circle).
std::optional<ViewDirection> ViewDirectionOf(const ViewFrame& frame, double x, double y);

// ViewDirectionOf for every sample of a pass, n x n samples to a pixel
// (sample i of pixel x at x + (i + 0.5) / n): the reaches worked out once; for
// the projections whose longitude depends on the column alone and whose
// latitude on the row alone (cylindrical, mercator, hequirect) their sines and
// cosines once per sample column and row, as the panorama's angle tables; and
// for the equi-angular cube map each sample column's and row's cell and face
// position (the tangent of its angle).
class ViewDirections {
  public:
    ViewDirections(const ViewFrame& frame, int n);

    // The direction of sample column c and sample row r, or nothing.
    std::optional<ViewDirection> Direction(size_t c, size_t r) const {
        if (separable_) {
            return ViewDirection{-ring_[r] * sin_lon_[c], -down_[r], -ring_[r] * cos_lon_[c]};
        }
        if (!cell_column_.empty()) {
            return CellDirection(c, r);
        }
        return At((c + 0.5) / n_, (r + 0.5) / n_);
    }
    // The direction of image point (x, y), or nothing.
    std::optional<ViewDirection> At(double x, double y) const;

  private:
    ViewDirection CellDirection(size_t c, size_t r) const;

    ViewFrame frame_;
    int n_;
    double reach_across_;
    double reach_down_;
    bool separable_;
    // Per sample column: the sine and cosine of its longitude; per sample row:
    // the horizontal ring's radius and the downward component.
    std::vector<double> sin_lon_, cos_lon_, ring_, down_;
    // Per sample column and row of the equi-angular cube map: its cell's
    // column and row, and its face position across and down the cell.
    std::vector<int> cell_column_, cell_row_;
    std::vector<double> face_across_, face_down_;
};

// The point of frame that shows d, or nothing when frame does not show it.
struct ViewPoint {
    double x, y;
};
std::optional<ViewPoint> ViewPointOf(const ViewFrame& frame, const ViewDirection& d);

// The texel whose value the texel (x, y) of frame's image stands in for
// when a filter reads it: itself where its centre lies within a fisheye's
// circle (or a lens's, or the image for the projections without one), else
// the texel just inside the circle on the way to its centre, so a filter
// reaching past a lens's edge reads that edge and not the black outside.
struct ViewTexel {
    int x, y;
};

// ViewPointOf and the texels standing in for others, for many points of one
// frame: its reaches and a fisheye's circle worked out once.
class ViewPoints {
  public:
    explicit ViewPoints(const ViewFrame& frame);

    const ViewFrame& Frame() const { return frame_; }
    std::optional<ViewPoint> Of(const ViewDirection& d) const;
    ViewTexel TexelStandingFor(int x, int y) const;

  private:
    ViewFrame frame_;
    double reach_across_;
    double reach_down_;
    double per_reach_across_;  // 1 / reach_across_ and 1 / reach_down_: Of multiplies
    double per_reach_down_;
    double limit_;                // a fisheye's larger half angle, at most pi
    double radius_;               // the smaller radius of a fisheye's circle, in texels
    double per_half_lens_width_;  // 2 / a lens's width and 2 / the height: texels to reaches
    double per_half_height_;
};
