// The passes under the names the tests and benchmarks call them by: each a
// pair of the engine's general pass (engine/sampled_pass.h), or the exact pass
// from a cross or with a stop test, set up as a test wants it.
#pragma once

#include <atomic>

#include "engine/cube_faces.h"
#include "engine/parallel_pass.h"
#include "engine/pixel_pass.h"
#include "engine/sampled_pass.h"
#include "projection/centred_geometry.h"

// The exact pass from a cross of face size face_size.
inline bool RunPixelPass(const TPixmap& source, int face_size, TPixmap& panorama,
                         StopTest stop_requested) {
    // FacesOfCross cuts the cross into faces of face_size, and the bool from RunExactPass, which
    // alone sees stop_requested, is passed straight back.
    return RunExactPass(FacesOfCross(source, face_size), panorama, stop_requested);
}
// Fills only the rows from row_begin to row_end of the panorama, for tests that split the work by
// hand; there is no stop test here.
inline void RunPixelPassRows(const TPixmap& source, int face_size, TPixmap& panorama, int row_begin,
                             int row_end) {
    RunExactPassRows(FacesOfCross(source, face_size), panorama, row_begin, row_end);
}
// jobs goes to the parallel pass unchanged; rows_done, when given, is passed through so the caller
// can watch it, and stays null by default.
inline void RunParallelPixelPass(const TPixmap& source, int face_size, TPixmap& panorama, int jobs,
                                 std::atomic<int>* rows_done = nullptr) {
    RunParallelExactPass(FacesOfCross(source, face_size), panorama, jobs, rows_done);
}
// The same on deep texels (PIXEL_RGBA_FLOAT both), each copied whole.
inline void RunDeepPixelPass(const TPixmap& source, int face_size, TPixmap& panorama,
                             int jobs = 1) {
    // Unlike RunParallelPixelPass no rows_done counter is passed, and jobs defaults to one.
    RunParallelExactPass(FacesOfCross(source, face_size), panorama, jobs);
}

// A cube-map source sets the face pointer, leaves the pixmap pointer null and the frame default,
// and copies deep, linear and premultiply in the order the pass source lists them.
inline PassSource CubeSide(const CubeFaces& faces, bool deep = false, bool linear = false,
                           bool premultiply = false) {
    return {PassShape::kCubeMap, &faces, nullptr, {}, deep, linear, premultiply};
}
// The panorama counterpart of CubeSide: the pixmap pointer is set and the face pointer is null.
inline PassSource PanoramaSide(const TPixmap& panorama, bool deep = false, bool linear = false,
                               bool premultiply = false) {
    return {PassShape::kPanorama, nullptr, &panorama, {}, deep, linear, premultiply};
}
// Targets carry no deep, linear or premultiply flags, only the shape, one pointer and a frame.
inline PassTarget PanoramaTarget(TPixmap& panorama) {
    return {PassShape::kPanorama, nullptr, &panorama, {}};
}
inline PassTarget CubeTarget(CubeFaces& faces) {
    return {PassShape::kCubeMap, &faces, nullptr, {}};
}
// Only a view target carries a real frame; panorama and cube targets leave it default.
inline PassTarget ViewTarget(TPixmap& view, const ViewFrame& frame) {
    return {PassShape::kView, nullptr, &view, frame};
}

// A cube map into a panorama, exact or centred (the general pass's nearest).
inline bool RunFacePixelPass(const CubeFaces& faces, PanoramaGeometry geometry, TPixmap& panorama,
                             StopTest stop_requested) {
    // A panorama narrower than two pixels has nothing to fill: width 1 gives 1 / 2 = 0, so the
    // pass is skipped and true is returned as though it had finished.
    if (panorama.width <= 0 || panorama.width / 2 <= 0) {
        return true;
    }
    // Only the exact geometry sees stop_requested; the centred one runs the general pass with
    // default SamplingOptions on one job, is given no stop test, and reports true.
    if (geometry == PanoramaGeometry::kExact) {
        return RunExactPass(faces, panorama, stop_requested);
    }
    RunGeneralPass(CubeSide(faces), PanoramaTarget(panorama), SamplingOptions{}, 1);
    return true;
}

inline void RunFilteredPanoramaPass(const CubeFaces& faces, const SamplingOptions& sampling,
                                    TPixmap& panorama, int jobs,
                                    SaveBesidePass* save_beside = nullptr) {
    // save_beside goes straight to the general pass and is null by default.
    RunGeneralPass(CubeSide(faces), PanoramaTarget(panorama), sampling, jobs, save_beside);
}
inline void RunFilteredDeepPass(const CubeFaces& faces, const SamplingOptions& sampling,
                                bool linear, bool premultiply, TPixmap& panorama, int jobs) {
    // The true given to CubeSide marks the source deep; linear and premultiply come from the
    // caller.
    RunGeneralPass(CubeSide(faces, true, linear, premultiply), PanoramaTarget(panorama), sampling,
                   jobs);
}
inline void RunFilteredCubePass(const TPixmap& panorama, const SamplingOptions& sampling,
                                CubeFaces& faces, int jobs) {
    // The reverse direction: the panorama is the source and the cube faces the target, with deep,
    // linear and premultiply all left false.
    RunGeneralPass(PanoramaSide(panorama), CubeTarget(faces), sampling, jobs);
}
inline void RunFilteredDeepCubePass(const TPixmap& panorama, const SamplingOptions& sampling,
                                    bool linear, bool premultiply, CubeFaces& faces, int jobs) {
    RunGeneralPass(PanoramaSide(panorama, true, linear, premultiply), CubeTarget(faces), sampling,
                   jobs);
}
inline void RunFilteredViewPass(const CubeFaces& faces, const ViewFrame& frame,
                                const SamplingOptions& sampling, bool deep, bool linear,
                                bool premultiply, TPixmap& view, int jobs) {
    // deep, linear and premultiply describe the source; the view target takes only its pixmap and
    // frame.
    RunGeneralPass(CubeSide(faces, deep, linear, premultiply), ViewTarget(view, frame), sampling,
                   jobs);
}
inline void RunFilteredViewPassFromPanorama(const TPixmap& panorama, const ViewFrame& frame,
                                            const SamplingOptions& sampling, bool deep, bool linear,
                                            bool premultiply, TPixmap& view, int jobs) {
    RunGeneralPass(PanoramaSide(panorama, deep, linear, premultiply), ViewTarget(view, frame),
                   sampling, jobs);
}

// A view image as a source: its pixels and frame, its kind.
struct ViewSource {
    // Held by reference, so the pixmap must outlive the ViewSource and every pass built from it.
    const TPixmap& pixels;
    ViewFrame frame;
    bool deep = false;
    bool linear = false;
    bool premultiply = false;
};
inline PassSource ViewSide(const ViewSource& source) {
    // The view source is the only source that carries a frame of its own into the pass, beside the
    // pixmap pointer.
    return {PassShape::kView, nullptr,       &source.pixels,    source.frame,
            source.deep,      source.linear, source.premultiply};
}
inline void RunPanoramaFromViewPass(const ViewSource& source, const SamplingOptions& sampling,
                                    TPixmap& panorama, int jobs) {
    RunGeneralPass(ViewSide(source), PanoramaTarget(panorama), sampling, jobs);
}
inline void RunViewFromViewPass(const ViewSource& source, const ViewFrame& frame,
                                const SamplingOptions& sampling, TPixmap& view, int jobs) {
    RunGeneralPass(ViewSide(source), ViewTarget(view, frame), sampling, jobs);
}
inline void RunCubeFromViewPass(const ViewSource& source, const SamplingOptions& sampling,
                                CubeFaces& faces, int jobs) {
    RunGeneralPass(ViewSide(source), CubeTarget(faces), sampling, jobs);
}
