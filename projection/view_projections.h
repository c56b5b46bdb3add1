// The views a panorama or a cube map can be turned into and read from, each a
// row of the table of views (view_row.h, view_table.cpp): what the rest of
// the code asks of a projection, answered by its row. The names and what each
// view is are in the table; the frame of a view image, the direction of its
// points and the point of a direction are worked out here, the row's
// functions chosen once per frame.
// Points are in pixels from the image's top left corner (pixel centres at
// i + 0.5); directions use the view's axes: forward -Z, up +Y, right -X.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "projection/face_model.h"
#include "projection/view_row.h"

// The row of projection, or null for a value no row has (a caller's cast).
const ViewRow* FindViewRow(ViewProjection projection);
// The row of projection, which must have one.
const ViewRow& RowOf(ViewProjection projection);

// A view's own name ("flat", "sg", ...), "?" for a value no row has; and the
// projection of a name, its own or any other word for it (stereographic,
// orthographic, he, half-equirect, ...).
const char* ViewProjectionName(ViewProjection projection);
std::optional<ViewProjection> ViewProjectionNamed(std::string_view name);
// Every view, in the table's order.
std::vector<ViewProjection> AllViewProjections();

// Whether projection takes a field of view (mercator, hequirect and eac show
// a fixed part of the sphere).
bool TakesFieldOfView(ViewProjection projection);

// The fields of view asked for, in degrees; unset ones follow from the others
// and the image's aspect.
struct FieldOfViewRequest {
    std::optional<double> horizontal, vertical, diagonal;
};

// The pictures an image of projection holds, across and down: the
// equi-angular cube map's 2 rows of faces (the three faces of a row meet on
// the sphere, and the rows are padded apart), a dual fisheye's 2 lenses,
// else one. A filter reads no texel of a neighbouring picture, which shows
// elsewhere.
ViewCells CellsOf(ViewProjection projection);

// The default horizontal field of view of projection: 180 for the fisheyes
// and the projections of the sphere about forward (sg, equisolid, og), else 90.
double DefaultFieldOfView(ViewProjection projection);

// The face size of a cube map made of a view source width texels wide: a
// third of it for the equi-angular cube map, a quarter for any other (as a
// panorama's).
int FaceSizeFromWidth(ViewProjection projection, int width);

// The frame of projection at width x height with the fields of view asked
// for: both given are taken as they are; one given (or the diagonal, or
// neither: the default horizontal) sets the others by the aspect (a
// picture's: a lens's), the pixels square at the centre.
ViewFrame FrameOf(ViewProjection projection, int width, int height,
                  const FieldOfViewRequest& request);

// A frame's constants, as its row's functions take them.
ViewShape ShapeOf(const ViewFrame& frame);

// The direction point (x, y) of frame looks along, or nothing when it sees
// nothing (outside a fisheye's circle).
std::optional<ViewDirection> ViewDirectionOf(const ViewFrame& frame, double x, double y);

// ViewDirectionOf for every sample of a pass, n x n samples to a pixel
// (sample i of pixel x at x + (i + 0.5) / n): the frame's constants worked
// out once; for a separable row (its direction of its column and its row
// apart: cylindrical, mercator, hequirect, eac) its values once per sample
// column and row, as the panorama's angle tables.
class ViewDirections {
  public:
    ViewDirections(const ViewFrame& frame, int n);

    // The direction of sample column c and sample row r, or nothing.
    std::optional<ViewDirection> Direction(size_t c, size_t r) const {
        if (combine_) {
            return combine_(columns_[c], rows_[r]);
        }
        return direction_(shape_, (c + 0.5) / n_, (r + 0.5) / n_);
    }
    // The direction of image point (x, y), or nothing.
    std::optional<ViewDirection> At(double x, double y) const { return direction_(shape_, x, y); }

  private:
    ViewShape shape_;
    int n_;
    decltype(ViewRow::direction) direction_;
    decltype(ViewRow::combine) combine_;
    std::vector<AxisValues> columns_, rows_;  // of a separable row
};

// The point of frame that shows d, or nothing when frame does not show it.
std::optional<ViewPoint> ViewPointOf(const ViewFrame& frame, const ViewDirection& d);

// ViewPointOf and the texels standing in for others, for many points of one
// frame: its constants worked out once. The texel a texel (x, y) stands in
// for when a filter reads it: itself where its centre lies within a fisheye's
// circle (or a lens's, or the image for the projections without one), else
// the texel just inside the circle on the way to its centre, so a filter
// reaching past a lens's edge reads that edge and not the black outside.
class ViewPoints {
  public:
    explicit ViewPoints(const ViewFrame& frame);

    const ViewFrame& Frame() const { return shape_.frame; }
    std::optional<ViewPoint> Of(const ViewDirection& d) const { return point_(shape_, d); }
    ViewTexel TexelStandingFor(int x, int y) const {
        return standing_for_ ? standing_for_(shape_, x, y) : ViewTexel{x, y};
    }

  private:
    ViewShape shape_;
    decltype(ViewRow::point) point_;
    decltype(ViewRow::standing_for) standing_for_;
};
