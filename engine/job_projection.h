// JobProjection: one side of a conversion, as the library's Projection says
// it. The job, the converter's options and the library's calls all name their
// two projections with it.
#pragma once

#include <optional>

#include "projection/cube_layouts.h"
#include "projection/view_projections.h"

// One side of a conversion, as the library's Projection says it: a cube map in
// a layout, the equirectangular panorama, or a view in one of the view
// projections with its fields of view; or, for a source, kAuto: found from the
// file (its GPano metadata, then its name and shape).
struct JobProjection {
    enum Kind { kAuto, kCubeMap, kPanorama, kView };
    Kind kind = kPanorama;
    std::optional<CubeLayout> layout;  // of a cube map; none: by the source's name or shape
    ViewProjection view = ViewProjection::kFlat;  // of a view
    FieldOfViewRequest fov;                       // of a view
    int height = 0;                               // of a view made; 0: its width

    static JobProjection Auto() { return Of(kAuto); }
    static JobProjection Panorama() { return Of(kPanorama); }
    static JobProjection CubeMap(std::optional<CubeLayout> layout) {
        JobProjection side = Of(kCubeMap);
        side.layout = layout;
        return side;
    }
    static JobProjection View(ViewProjection view, FieldOfViewRequest fov = {}, int height = 0) {
        JobProjection side = Of(kView);
        side.view = view;
        side.fov = fov;
        side.height = height;
        return side;
    }
    bool IsCubeMap() const { return kind == kCubeMap; }
    bool IsPanorama() const { return kind == kPanorama; }
    bool IsView() const { return kind == kView; }

  private:
    static JobProjection Of(Kind kind) {
        JobProjection side;
        side.kind = kind;
        return side;
    }
};
