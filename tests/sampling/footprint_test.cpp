// The footprint rule: the footprint each input measures (its chart's finite
// differences across one output pixel) against the derivatives of the whole
// mapping, output pixel to input texel, worked out by central differences
// straight from the projections; and where the rule widens a filter and where
// it keeps the plain filter's value.
#include "sampling/footprint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "projection/equirect_projection.h"
#include "projection/face_model.h"
#include "projection/view_projections.h"
#include "sampling/filtered_reads.h"
#include "sampling/view_reads.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// An output: the direction through its point (x, y), in pixels.
using OutputMapping = std::function<ViewDirection(double x, double y)>;

OutputMapping PanoramaOutputOf(int width) {
    return [width](double x, double y) {
        const double longitude = -2 * kPi * x / width;
        const double polar = kPi * y / (width / 2.0);
        return ViewDirection{std::sin(polar) * std::cos(longitude), std::cos(polar),
                             std::sin(polar) * std::sin(longitude)};
    };
}

OutputMapping CubeOutputOf(CubeFace face, int s) {
    return [face, s](double x, double y) {
        return DirectionOnFace(face, 1 - 2 * x / s, 1 - 2 * y / s);
    };
}

OutputMapping ViewOutputOf(const ViewFrame& frame) {
    return [frame](double x, double y) { return *ViewDirectionOf(frame, x, y); };
}

ViewDirection Minus(const ViewDirection& a, const ViewDirection& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The spans from central differences of position(direction(x, y)) at the
// pixel's centre, a hundredth of a pixel each side.
AxisSpans ReferenceSpans(const OutputMapping& output,
                         const std::function<TexelPosition(const ViewDirection&)>& position,
                         double x, double y) {
    constexpr double h = 0.01;
    const TexelPosition left = position(output(x - h, y));
    const TexelPosition right = position(output(x + h, y));
    const TexelPosition up = position(output(x, y - h));
    const TexelPosition below = position(output(x, y + h));
    return {std::hypot(right.u - left.u, below.u - up.u) / (2 * h),
            std::hypot(right.v - left.v, below.v - up.v) / (2 * h)};
}

TEST(Footprint, EachInputsFootprintFollowsTheWholeMappingsDerivatives) {
    struct Case {
        std::string pair;
        OutputMapping output;
        double x, y;  // the pixel's centre
        std::function<AxisSpans(const ViewDirection&, const ViewDirection&, const ViewDirection&)>
            footprint;
        std::function<TexelPosition(const ViewDirection&)> position;
    };
    constexpr int kFace = 256;
    constexpr int kWidth = 1024;
    const auto on_cube = [](const ViewDirection& d, const ViewDirection& across,
                            const ViewDirection& down) {
        return FootprintOnFace(FacePointOf(d).face, d, across, down, kFace);
    };
    const auto cube_position = [](const ViewDirection& d) {
        const FacePoint point = FacePointOf(d);
        return TexelPosition{(1 - point.au) * 0.5 * kFace - 0.5,
                             (1 - point.av) * 0.5 * kFace - 0.5};
    };
    const auto on_panorama = [](const ViewDirection& d, const ViewDirection& across,
                                const ViewDirection& down) {
        return FootprintOnPanorama(d, across, down, kWidth, kWidth / 2);
    };
    const auto panorama_position = [](const ViewDirection& d) {
        return TexelOnPanorama(d, kWidth, kWidth / 2);
    };
    const ViewFrame flat = FrameOf(ViewProjection::kFlat, 400, 300, {});
    const PaddedView<TexelBytes> view(flat, 2, [](int, int) { return TexelBytes{}; });
    const auto on_view = [&](const ViewDirection& d, const ViewDirection& across,
                             const ViewDirection& down) {
        const ViewPoint p = *ViewPointOf(flat, d);
        return FootprintOnView(view, p, view.PictureOf(p.x, p.y), d, across, down);
    };
    const auto view_position = [&](const ViewDirection& d) {
        const ViewPoint point = *ViewPointOf(flat, d);
        return TexelPosition{point.x, point.y};
    };
    const Case cases[] = {
        // Panorama pixels on faces: the equator, near a cube corner, near the pole.
        {"pano 2048 from cube, equator", PanoramaOutputOf(2048), 700.5, 512.5, on_cube,
         cube_position},
        {"pano 2048 from cube, corner", PanoramaOutputOf(2048), 255.5, 310.5, on_cube,
         cube_position},
        {"pano 512 from cube, polar", PanoramaOutputOf(512), 40.5, 12.5, on_cube, cube_position},
        // Face texels on a panorama: a face's centre and edge, a polar face near its corner.
        {"front 64 from pano, centre", CubeOutputOf(CubeFace::kFront, 64), 32.5, 30.5, on_panorama,
         panorama_position},
        {"right 64 from pano, edge", CubeOutputOf(CubeFace::kRight, 64), 0.5, 20.5, on_panorama,
         panorama_position},
        {"up 64 from pano, corner", CubeOutputOf(CubeFace::kUp, 64), 3.5, 60.5, on_panorama,
         panorama_position},
        // A turned view's pixels on a panorama, a panorama's on a view.
        {"flat from pano", ViewOutputOf(FrameOf(ViewProjection::kFlat, 160, 90, {110.0, {}, {}})),
         20.5, 70.5, on_panorama, panorama_position},
        {"fisheye from cube", ViewOutputOf(FrameOf(ViewProjection::kFisheye, 128, 128, {})), 100.5,
         30.5, on_cube, cube_position},
        {"pano 256 from flat", PanoramaOutputOf(256), 74.5, 60.5, on_view, view_position},
    };
    for (const Case& c : cases) {
        const ViewDirection d = c.output(c.x, c.y);
        const AxisSpans measured =
            c.footprint(d, Minus(c.output(c.x + 1, c.y), d), Minus(c.output(c.x, c.y + 1), d));
        const AxisSpans reference = ReferenceSpans(c.output, c.position, c.x, c.y);
        // A one-pixel difference against the derivative: within 3%.
        EXPECT_NEAR(measured.u, reference.u, 0.03 * reference.u + 1e-6) << c.pair;
        EXPECT_NEAR(measured.v, reference.v, 0.03 * reference.v + 1e-6) << c.pair;
        EXPECT_GT(measured.u + measured.v, 0.05) << c.pair;
    }
}

TEST(Footprint, AFilterWidensOnlyBeyondWhatTheInputsOwnSpacingCovers) {
    struct Case {
        const char* what;
        double span;
        double covered;
        double stretch;
    };
    const Case cases[] = {
        {"within a texel", 1.0, kCoveredTexels, 1},
        {"at what the plain filter covers", 1.8, kCoveredTexels, 1},
        {"four texels", 4.0, kCoveredTexels, std::sqrt(16 - kCoveredTexels * kCoveredTexels)},
        // Near a face corner the same angle is three times as many texels.
        {"four texels where texels are a third", 4.0, 3 * kCoveredTexels, 1},
        {"twelve texels where texels are a third", 12.0, 3 * kCoveredTexels,
         std::sqrt(144 - 9 * kCoveredTexels * kCoveredTexels)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(FilterStretch(c.span, c.covered), c.stretch, 1e-12) << c.what;
    }
    // A face corner's texels along an axis are 2 / 3 sqrt 2 of a face centre's.
    const AxisSpans corner = CoveredOnFace(1, 1);
    EXPECT_NEAR(corner.u, kCoveredTexels * 3 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(corner.v, corner.u, 1e-12);
    EXPECT_NEAR(CoveredOnFace(0, 0).u, kCoveredTexels, 1e-12);
}

TEST(Footprint, AnOutputAsFineAsTheInputNeverWidensAndKeepsThePlainValue) {
    // Widening is possible only where the output's coarsest pixel is coarser
    // than what the input's own spacing covers.
    EXPECT_EQ(WidestStretch(SampleFilter::kBicubic, 2 * kPi / 512, 2.0 / 64), 1);
    EXPECT_EQ(WidestStretch(SampleFilter::kBicubic, 2 * kPi / 128, 2.0 / 64), kMaxFilterScale);
    EXPECT_EQ(WidestStretch(SampleFilter::kNearest, 2 * kPi / 128, 2.0 / 64), 1);
    // A panorama pixel near a face corner spans several of the corner's small
    // texels but no more than the face's own spacing covers: the plain value.
    const PaddedCube<TexelBytes> cube(16, 30, [](CubeFace face, int u, int v) {
        const auto level = static_cast<uint8_t>(37 * u + 11 * v + 50 * static_cast<int>(face));
        return TexelBytes{{level, static_cast<uint8_t>(255 - level), 9, 255}};
    });
    const OutputMapping panorama = PanoramaOutputOf(48);
    const ViewDirection d = panorama(17.6, 7.6);  // by the corner of front, right and up
    const ViewDirection across = Minus(panorama(18.6, 7.6), d);
    const ViewDirection down = Minus(panorama(17.6, 8.6), d);
    const FacePoint point = FacePointOf(d);
    ASSERT_GT(std::min(std::fabs(point.au), std::fabs(point.av)), 0.8);
    const AxisSpans span = FootprintOnFace(point.face, d, across, down, 16);
    ASSERT_GT(std::max(span.u, span.v), 2.0);
    VisitFilterKernel(SampleFilter::kLanczos3, [&]<class Kernel>() {
        const FilteredValue plain = SampleCube<Kernel>(cube, d);
        const FilteredValue over = SampleCubeOver<Kernel>(cube, d, across, down, 8);
        EXPECT_EQ(std::memcmp(plain.c, over.c, sizeof plain.c), 0);
    });
}

}  // namespace
