// The general pass's parts: one loop for every pair of projections and every
// way of sampling, and the outputs and inputs it joins (engine/sampled_pass.cpp
// builds them from the job's two sides). The output side deals out its rows and gives, for each
// pixel, the directions of its n x n samples (and their change to the next sample, the footprint a
// widening filter needs) and the memory its value goes to; the view is turned between the two
// sides; the input side reads the filtered value along a direction through its grown borders; an
// average of the pixel's samples writes the value. Rows are dealt out in strips to the jobs.
//   outputs: PanoramaOutput (equirectangular), CubeOutput (a cube map in any
//            layout), ViewOutput (a view image)
//            in any view projection (flat, fisheye, eac, ...)
//   inputs:  CubeInput (a grown cube), PanoramaInput (a grown panorama),
//            ViewInput (a view image grown by its edges, transparent where
//            it shows nothing), each widening its filter by the footprint
//            the output's steps give where the output is coarser
//            (sampling/footprint.h)
// A new kind of image is a new output and input here, with no new loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/cube_faces.h"
#include "engine/parallel_pass.h"
#include "projection/cross_sampler.h"
#include "projection/equirect_projection.h"
#include "projection/face_model.h"
#include "projection/view_projections.h"
#include "projection/view_rotation.h"
#include "sampling/filtered_reads.h"
#include "sampling/sampling_options.h"
#include "sampling/view_reads.h"

// An equirectangular panorama of bytes_per_pixel bytes a pixel: its samples'
// directions from the angle tables, each pixel written at its PanoramaColumn
// (from a table of the row's columns).
// A yaw alone is a shift of the sample columns, added before the trigonometry,
// so a yaw of whole columns reads exactly the columns of the unturned view.
class PanoramaOutput {
  public:
    static constexpr bool kSeesEverywhere = true;

    PanoramaOutput(TPixmap& panorama, int bytes_per_pixel, const SamplingOptions& sampling)
        : panorama_(panorama),
          bytes_(bytes_per_pixel),
          n_(sampling.supersample),
          turned_(!IsYawOnly(sampling.turn)),
          directions_(panorama.width, n_,
                      turned_ ? 0 : YawShiftInSamples(sampling.turn.yaw, panorama.width)),
          // The angle between neighbouring samples along a row (at the equator)
          // and down a column.
          step_(2 * 3.14159265358979323846 / (static_cast<double>(panorama.width) * n_)),
          columns_(static_cast<size_t>(panorama.width)) {
        for (int x = 0; x < panorama.width; ++x) {
            columns_[static_cast<size_t>(x)] = PanoramaColumn(x, panorama.width);
        }
    }

    int Rows() const { return panorama_.width / 2; }
    bool Turned() const { return turned_; }
    // The angle between neighbouring samples of the coarsest pixels (on the
    // equator, both ways), which bounds the footprint a filter widens by.
    double SampleAngle() const { return step_; }

    // visit(pixel memory, samples) for every pixel of row y; samples gives
    // Direction(j, i) and Steps(j, i, across, down) of sample (i, j).
    template <bool kSteps = true, class Visit>
    void ForEachPixel(int y, Visit visit) const {
        const int width = panorama_.width;
        uint8_t* row = panorama_.pixels + static_cast<ptrdiff_t>(y) * panorama_.pitch;
        for (int x = 0; x < width; ++x) {
            const Samples samples{*this, static_cast<size_t>(x) * n_, static_cast<size_t>(y) * n_};
            visit(row + static_cast<ptrdiff_t>(columns_[static_cast<size_t>(x)]) * bytes_, samples);
        }
    }

  private:
    struct Samples {
        const PanoramaOutput& output;
        size_t column;  // of the pixel's first sample
        size_t row;
        ViewDirection Direction(int j, int i) const {
            return output.directions_.Direction(column + i, row + j);
        }
        void Steps(int j, int i, ViewDirection& across, ViewDirection& down) const {
            output.directions_.Steps(column + i, row + j, output.step_, across, down);
        }
    };

    TPixmap& panorama_;
    int bytes_;
    int n_;
    bool turned_;
    EquirectDirections directions_;
    double step_;
    std::vector<int> columns_;  // PanoramaColumn of every sample column, worked out once
};

// A cube map in any layout: row r is texel row r % s of face r / s, each
// texel's samples looking through their points on the face.
class CubeOutput {
  public:
    static constexpr bool kSeesEverywhere = true;

    CubeOutput(CubeFaces& faces, const SamplingOptions& sampling)
        : faces_(faces), n_(sampling.supersample), turned_(IsTurned(sampling.turn)) {}

    int Rows() const { return kCubeFaceCount * faces_.face_size; }
    bool Turned() const { return turned_; }
    // At a face's centre, its coarsest.
    double SampleAngle() const { return 2.0 / (static_cast<double>(faces_.face_size) * n_); }

    template <bool kSteps = true, class Visit>
    void ForEachPixel(int r, Visit visit) const {
        const int s = faces_.face_size;
        const CubeFace face = kCubeFaces[r / s];
        const int v = r % s;
        const FaceAddress address = AddressOfFace(faces_, face);
        uint8_t* texel = address.origin + v * address.step_v;
        for (int u = 0; u < s; ++u, texel += address.step_u) {
            visit(texel, Samples{face, u, v, s, n_});
        }
    }

  private:
    struct Samples {
        CubeFace face;
        int u, v, s, n;
        // The face position of sample i across (or j down) the texel.
        double Along(int index, int sample) const {
            return n == 1 ? TexelCentre(index, s) : 1 - 2 * (index + (sample + 0.5) / n) / s;
        }
        ViewDirection Direction(int j, int i) const {
            return DirectionOnFace(face, Along(u, i), Along(v, j));
        }
        // The change to the next sample along u and along v.
        void Steps(int j, int i, ViewDirection& across, ViewDirection& down) const {
            const ViewDirection d = Direction(j, i);
            const double step = 2.0 / (static_cast<double>(s) * n);
            const ViewDirection du = DirectionOnFace(face, Along(u, i) - step, Along(v, j));
            const ViewDirection dv = DirectionOnFace(face, Along(u, i), Along(v, j) - step);
            across = {du.x - d.x, du.y - d.y, du.z - d.z};
            down = {dv.x - d.x, dv.y - d.y, dv.z - d.z};
        }
    };

    CubeFaces& faces_;
    int n_;
    bool turned_;
};

// A view image of bytes_per_pixel bytes a pixel in one of the view
// projections. A sample that sees nothing has the direction (0, 0, 0); its
// value is transparent black.
class ViewOutput {
  public:
    static constexpr bool kSeesEverywhere = false;

    ViewOutput(TPixmap& image, int bytes_per_pixel, const ViewFrame& frame,
               const SamplingOptions& sampling)
        : image_(image),
          bytes_(bytes_per_pixel),
          frame_(frame),
          directions_(frame, sampling.supersample),
          n_(sampling.supersample),
          turned_(IsTurned(sampling.turn)) {}

    int Rows() const { return image_.height; }
    bool Turned() const { return turned_; }
    // At the view's centre, its coarsest.
    double SampleAngle() const { return CentrePixelAngle(frame_) / n_; }

    // The directions of row y's samples are worked out once, into a grid of
    // its n sample rows (and with kSteps the next one, and one more sample
    // column, for the change to the next sample), which every pixel reads.
    template <bool kSteps = true, class Visit>
    void ForEachPixel(int y, Visit visit) const {
        const size_t n = static_cast<size_t>(n_);
        const size_t columns = static_cast<size_t>(image_.width) * n + (kSteps ? 1 : 0);
        const size_t rows = n + (kSteps ? 1 : 0);
        std::vector<ViewDirection> grid(columns * rows);
        const size_t first_row = static_cast<size_t>(y) * n;
        const size_t last_table_column = static_cast<size_t>(image_.width) * n;
        const size_t last_table_row = static_cast<size_t>(image_.height) * n;
        for (size_t j = 0; j < rows; ++j) {
            for (size_t c = 0; c < columns; ++c) {
                const size_t r = first_row + j;
                // Beyond the image (the last step only) the point itself is projected.
                const std::optional<ViewDirection> d =
                    c < last_table_column && r < last_table_row
                        ? directions_.Direction(c, r)
                        : directions_.At((c + 0.5) / n_, (r + 0.5) / n_);
                grid[j * columns + c] = d.value_or(ViewDirection{0, 0, 0});
            }
        }
        uint8_t* pixel = image_.pixels + static_cast<ptrdiff_t>(y) * image_.pitch;
        for (int x = 0; x < image_.width; ++x, pixel += bytes_) {
            visit(pixel, Samples{grid.data() + static_cast<size_t>(x) * n, columns});
        }
    }

  private:
    struct Samples {
        const ViewDirection* first;  // the pixel's first sample in the row's grid
        size_t columns;
        ViewDirection Direction(int j, int i) const {
            return first[static_cast<size_t>(j) * columns + static_cast<size_t>(i)];
        }
        // The change to the next sample across and down (none beyond the edge
        // of what the view sees).
        void Steps(int j, int i, ViewDirection& across, ViewDirection& down) const {
            const ViewDirection d = Direction(j, i);
            const ViewDirection du = Direction(j, i + 1);
            const ViewDirection dv = Direction(j + 1, i);
            const bool seen_across = du.x != 0 || du.y != 0 || du.z != 0;
            const bool seen_down = dv.x != 0 || dv.y != 0 || dv.z != 0;
            across = seen_across ? ViewDirection{du.x - d.x, du.y - d.y, du.z - d.z}
                                 : ViewDirection{0, 0, 0};
            down = seen_down ? ViewDirection{dv.x - d.x, dv.y - d.y, dv.z - d.z}
                             : ViewDirection{0, 0, 0};
        }
    };

    TPixmap& image_;
    int bytes_;
    ViewFrame frame_;
    ViewDirections directions_;
    int n_;
    bool turned_;
};

// A cube map grown by its neighbours' texels, read with the filter widened to
// the pixel's footprint on the face where max_scale allows it.
template <class Texel>
struct CubeInput {
    const PaddedCube<Texel>& cube;
    double max_scale;  // 1: never widened

    bool Widens() const { return max_scale > 1; }
    template <class Kernel>
    FilteredValue Sample(const ViewDirection& d) const {
        return SampleCube<Kernel>(cube, d);
    }
    template <class Kernel>
    FilteredValue SampleOver(const ViewDirection& d, const ViewDirection& across,
                             const ViewDirection& down) const {
        return SampleCubeOver<Kernel>(cube, d, across, down, max_scale);
    }
};

// The strips of a source's growth, told to the pass's watch as its
// preparation: they are not the rows of the pass, and are never stopped.
class PreparationWatch final : public StripWatch {
  public:
    explicit PreparationWatch(StripWatch* pass) : pass_(pass) {}
    bool StopBeforeStrip(int rows_finished, int rows_total) override {
        if (pass_ != nullptr) {
            pass_->BeforePreparingStrip(rows_finished, rows_total);
        }
        return false;
    }

  private:
    StripWatch* const pass_;
};

// A cube grown as PaddedCube's reading constructor grows it, its rows dealt
// out in strips to jobs threads (the bytes are the same for any number). Of a
// large cube this takes a while before the pass's first row: its strips are
// told as the pass's preparation.
template <class Texel, class Read>
PaddedCube<Texel> GrowCubeInStrips(int s, int border, int jobs, const Read& read) {
    PaddedCube<Texel> cube(s, border);
    PreparationWatch preparing(CurrentStripWatch());
    const StripWatchScope told(&preparing);
    RunInRowStrips(cube.Rows(), jobs,
                   [&](int row_begin, int row_end) { cube.GrowRows(row_begin, row_end, read); });
    return cube;
}

// A panorama grown by its wrap and its reflection across the poles, read
// with the filter widened to the pixel's footprint where max_scale allows it.
template <class Texel>
struct PanoramaInput {
    const PaddedPanorama<Texel>& panorama;
    double max_scale;  // 1: never widened

    bool Widens() const { return max_scale > 1; }
    template <class Kernel>
    FilteredValue Sample(const ViewDirection& d) const {
        return SamplePanorama<Kernel>(panorama, d);
    }
    template <class Kernel>
    FilteredValue SampleOver(const ViewDirection& d, const ViewDirection& across,
                             const ViewDirection& down) const {
        return SamplePanoramaOver<Kernel>(panorama, d, across, down, max_scale);
    }
};

// A view image in frame's projection, widened as the others; directions it
// does not show read transparent black.
template <class Texel>
struct ViewInput {
    const PaddedView<Texel>& view;
    double max_scale;  // 1: never widened

    bool Widens() const { return max_scale > 1; }
    template <class Kernel>
    FilteredValue Sample(const ViewDirection& d) const {
        return SampleView<Kernel>(view, d);
    }
    template <class Kernel>
    FilteredValue SampleOver(const ViewDirection& d, const ViewDirection& across,
                             const ViewDirection& down) const {
        return SampleViewOver<Kernel>(view, d, across, down, max_scale);
    }
};

// Fills every pixel of output from input, each strip averaging through its
// own copy of average_of_pixel (Add a sample's value, Write the pixel). With
// save_beside (an output whose rows are its image's rows) the save takes the
// rows as they are made.
template <class Output, class Input, class Average>
void GeneralPassLoop(const Output& output, const Input& input, const SamplingOptions& sampling,
                     const Average& average_of_pixel, int jobs,
                     SaveBesidePass* save_beside = nullptr) {
    const int n = sampling.supersample;
    const bool turned = output.Turned();
    const ViewRotation rotation(sampling.turn);
    VisitFilterKernel(sampling.filter, [&]<class Kernel>() {
        const auto rows = [&]<bool kWiden>(int row_begin, int row_end) {
            Average average = average_of_pixel;
            for (int r = row_begin; r < row_end; ++r) {
                output.template ForEachPixel<kWiden>(r, [&](uint8_t* pixel, const auto& samples) {
                    for (int j = 0; j < n; ++j) {
                        for (int i = 0; i < n; ++i) {
                            ViewDirection d = samples.Direction(j, i);
                            if constexpr (!Output::kSeesEverywhere) {
                                if (d.x == 0 && d.y == 0 && d.z == 0) {
                                    average.Add(FilteredValue{});
                                    continue;
                                }
                            }
                            if (turned) {
                                d = rotation.Apply(d);
                            }
                            if constexpr (kWiden) {
                                ViewDirection across;
                                ViewDirection down;
                                samples.Steps(j, i, across, down);
                                if (turned) {
                                    across = rotation.ApplyStep(across);
                                    down = rotation.ApplyStep(down);
                                }
                                average.Add(input.template SampleOver<Kernel>(d, across, down));
                            } else {
                                average.Add(input.template Sample<Kernel>(d));
                            }
                        }
                    }
                    average.Write(pixel);
                });
            }
        };
        const RowStripWork strips = [&](int row_begin, int row_end) {
            if (input.Widens()) {
                rows.template operator()<true>(row_begin, row_end);
            } else {
                rows.template operator()<false>(row_begin, row_end);
            }
        };
        if (save_beside != nullptr) {
            RunInRowStripsWithSave(output.Rows(), jobs, strips, nullptr, *save_beside);
        } else {
            RunInRowStrips(output.Rows(), jobs, strips);
        }
    });
}
