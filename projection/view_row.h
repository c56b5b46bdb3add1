// What a view projection is, as one row of the table of views
// (view_table.cpp): its names, its fields of view, its pictures, its frame's
// measures, and its pair of functions (the direction of an image point, the
// point of a direction) with what the fast reads and the footprint rule ask
// of it. Everything the rest of the code knows of a projection it asks a row
// (view_projections.h); nothing switches on the kind. A row's functions take
// the frame's constants (ViewShape) worked out once per frame, and are chosen
// once per frame, as pointers.
#pragma once

#include <optional>
#include <span>

#include "cube2latlon/projection.h"
#include "projection/face_model.h"

// The views, the public API's own (in the order of the table's rows).
using ViewProjection = cube2latlon::ViewKind;

// A view image: its projection, its size and its fields of view in degrees
// (per lens for dfisheye; those that take none show what their name says).
struct ViewFrame {
    ViewProjection projection = ViewProjection::kFlat;
    int width = 0;
    int height = 0;
    double h_fov = 90;
    double v_fov = 90;
};

// A point of a view image, in pixels from its top left corner.
struct ViewPoint {
    double x, y;
};

// The texel whose value the texel (x, y) of a view image stands in for when a
// filter reads it (ViewPoints::TexelStandingFor).
struct ViewTexel {
    int x, y;
};

// The separate pictures an image holds, across and down (a filter reads no
// texel of a neighbouring picture, which shows elsewhere).
struct ViewCells {
    int across;
    int down;
};

// How a projection measures the distance from its centre for an angle from
// forward (or, down a cylinder, of latitude): the reach of a field of view is
// this measure of its half angle, and the image spans -reach to reach. A
// measure that grows without end before a half turn (the tangent) bounds the
// field of view below twice that angle.
struct ViewMeasure {
    double (*reach_of)(double angle);
    double (*angle_of)(double reach);
    double field_below;  // degrees a field of view stays under; 0: any up to 360
};
// The angle itself, the measure of the equidistant and cylindrical projections.
inline double SameAngle(double angle) { return angle; }
constexpr ViewMeasure kAngleMeasure{SameAngle, SameAngle, 0};

// A frame and what its row's functions need of it, worked out once.
struct ViewShape {
    ViewFrame frame;
    double reach_across;  // the measures of half the fields of view
    double reach_down;
    double per_reach_across;  // 1 / reach_across and 1 / reach_down
    double per_reach_down;
    double limit;                // the larger half angle, at most pi
    double lens_width;           // a picture's width (a lens's, of a dual fisheye)
    double per_half_lens_width;  // 2 / lens_width and 2 / the height: texels to reaches
    double per_half_height;
    double radius;  // the smaller radius of a fisheye's circle, in texels
};

// What a separable row keeps per sample column (of x) and per sample row (of y).
struct AxisValues {
    double first, second;
};

// A row's fields default to the common case: no field of view taken, the
// whole sphere shown, angles across and down, one picture, a quarter of the
// width to a face, no stand-ins, not separable.
struct ViewRow {
    // names[0] is ours (v360's too, where v360 has the projection); the rest
    // are other words for it, v360's among them. Unused ones are null.
    const char* names[4] = {};
    // A few words for the help and the docs ("a perspective view").
    const char* what = "";
    bool takes_fov = false;
    double default_fov = 90;   // horizontal, in degrees, for those that take one
    double fixed_h_fov = 360;  // the extent of those that take none
    double fixed_v_fov = 360;
    ViewMeasure across = kAngleMeasure;
    ViewMeasure down = kAngleMeasure;
    ViewCells cells = {1, 1};
    // The faces across a cube map's width, for a face size from the width.
    int faces_across = 4;

    // The direction image point (x, y) looks along, or nothing.
    std::optional<ViewDirection> (*direction)(const ViewShape& shape, double x, double y) = nullptr;
    // The point that shows d, or nothing.
    std::optional<ViewPoint> (*point)(const ViewShape& shape, const ViewDirection& d) = nullptr;
    // The texel standing in for texel (x, y) under a filter; null: itself.
    ViewTexel (*standing_for)(const ViewShape& shape, int x, int y) = nullptr;
    // A separable row: the direction is combine(column(x), row(y)), so a pass
    // keeps a table per sample column and row; null otherwise.
    AxisValues (*column)(const ViewShape& shape, double x) = nullptr;
    AxisValues (*row)(const ViewShape& shape, double y) = nullptr;
    ViewDirection (*combine)(AxisValues column, AxisValues row) = nullptr;
};

// Every row, in the order of the views' values: row i is ViewProjection(i).
std::span<const ViewRow> ViewTable();
