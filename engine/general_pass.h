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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/cube_faces.h"
#include "engine/parallel_pass.h"
#include "engine/pixel_averages.h"
#include "projection/cross_sampler.h"
#include "projection/equirect_projection.h"
#include "projection/face_model.h"
#include "projection/view_projections.h"
#include "projection/view_rotation.h"
#include "sampling/filtered_reads.h"
#include "sampling/pixel_runs.h"
#include "sampling/run_reads.h"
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

    // With one sample a pixel: the directions of pixels x .. x + count - 1 of
    // row y into d, and their memory into pixels.
    int RowPixels() const { return panorama_.width; }
    void RunOfPixels(int y, int x, int count, RunDirections& d, uint8_t** pixels) const {
        uint8_t* row = panorama_.pixels + static_cast<ptrdiff_t>(y) * panorama_.pitch;
        for (int i = 0; i < count; ++i) {
            const size_t column = static_cast<size_t>(x + i);
            const ViewDirection direction = directions_.Direction(column, static_cast<size_t>(y));
            d.x[i] = direction.x;
            d.y[i] = direction.y;
            d.z[i] = direction.z;
            pixels[i] = row + static_cast<ptrdiff_t>(columns_[column]) * bytes_;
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

    // With one sample a pixel: texels u .. u + count - 1 of row r, as
    // PanoramaOutput's.
    int RowPixels() const { return faces_.face_size; }
    void RunOfPixels(int r, int u, int count, RunDirections& d, uint8_t** pixels) const {
        const int s = faces_.face_size;
        const CubeFace face = kCubeFaces[r / s];
        const int v = r % s;
        const FaceAddress address = AddressOfFace(faces_, face);
        const double av = TexelCentre(v, s);
        for (int i = 0; i < count; ++i) {
            const ViewDirection direction = DirectionOnFace(face, TexelCentre(u + i, s), av);
            d.x[i] = direction.x;
            d.y[i] = direction.y;
            d.z[i] = direction.z;
            pixels[i] = address.origin + v * address.step_v + (u + i) * address.step_u;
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
    bool RunsReach() const {
        const double side = cube.FaceSize() + 2.0 * cube.Border();
        return ::RunsReach<Texel>(kCubeFaceCount * side * side);
    }
    template <class Kernel>
    void SampleRun(const PixelRunStages& stages, const RunDirections& d, int count,
                   RunValues& out) const {
        SampleCubeRun<Kernel>(stages, cube, d, count, out);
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
    bool RunsReach() const {
        const double border = panorama.Border();
        return ::RunsReach<Texel>((panorama.Width() + 2 * border) *
                                  (panorama.Height() + 2 * border));
    }
    template <class Kernel>
    void SampleRun(const PixelRunStages& stages, const RunDirections& d, int count,
                   RunValues& out) const {
        SamplePanoramaRun<Kernel>(stages, panorama, d, count, out);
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
    bool RunsReach() const { return true; }
    template <class Kernel>
    void SampleRun(const PixelRunStages&, const RunDirections& d, int count, RunValues& out) const {
        SampleViewRun<Kernel>(view, d, count, out);
    }
};

// The samples of the pixels of a strip's row a run at a time: their
// directions gathered, turned and read by the input's run stages, then
// averaged pixel by pixel as the per-pixel loop averages them.
template <class Kernel, class Output, class Input, class Average>
class PixelRun {
  public:
    PixelRun(const PixelRunStages& stages, const Input& input, const ViewRotation& rotation,
             bool turned, int samples_per_pixel, Average& average)
        : stages_(stages),
          input_(input),
          rotation_(rotation),
          turned_(turned),
          n2_(samples_per_pixel),
          average_(average) {
        for (float& alpha : values_.c[3]) {
            alpha = 0;  // an 8-bit read sums no alpha
        }
    }

    // Adds pixel, whose samples give Direction(j, i); reads the run first when
    // it has no room for them.
    template <class Samples>
    void Add(uint8_t* pixel, const Samples& samples, int n) {
        if (count_ + n2_ > kRunLength) {
            Flush();
        }
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                const ViewDirection d = samples.Direction(j, i);
                bool unseen = false;
                if constexpr (!Output::kSeesEverywhere) {
                    unseen = d.x == 0 && d.y == 0 && d.z == 0;
                }
                unseen_[count_] = unseen;
                directions_.x[count_] = unseen ? 0 : d.x;
                directions_.y[count_] = unseen ? 0 : d.y;
                directions_.z[count_] = unseen ? -1 : d.z;
                ++count_;
            }
        }
        pixels_[pixel_count_++] = pixel;
    }

    // Takes count pixels of one sample each (an empty run): fill(directions,
    // pixels) gives their directions and their memory.
    template <class Fill>
    void Take(int count, Fill fill) {
        fill(directions_, pixels_);
        for (int i = 0; i < count; ++i) {
            unseen_[i] = false;
        }
        count_ = count;
        pixel_count_ = count;
    }

    // Reads the run's samples and writes its pixels.
    void Flush() {
        if (count_ == 0) {
            return;
        }
        for (int i = count_; i < PaddedRunCount(count_); ++i) {
            directions_.x[i] = directions_.x[count_ - 1];
            directions_.y[i] = directions_.y[count_ - 1];
            directions_.z[i] = directions_.z[count_ - 1];
        }
        if (turned_) {
            stages_.turn(rotation_.Rows(), rotation_.Offset().x, rotation_.Offset().y, directions_,
                         PaddedRunCount(count_));
        }
        if constexpr (requires {
                          input_.template SampleRun<Kernel>(stages_, directions_, 1, values_);
                      }) {
            input_.template SampleRun<Kernel>(stages_, directions_, count_, values_);
        } else {
            // An input with no run stages of its own: each sample by its Sample.
            for (int i = 0; i < count_; ++i) {
                const FilteredValue value = input_.template Sample<Kernel>(
                    {directions_.x[i], directions_.y[i], directions_.z[i]});
                for (int c = 0; c < 4; ++c) {
                    values_.c[c][i] = value.c[c];
                }
            }
        }
        if constexpr (std::is_same_v<Average, PixelAverage> && Output::kSeesEverywhere) {
            if (n2_ == 1) {
                // One sample a pixel, rounded as PixelAverage rounds it.
                stages_.rounded_bytes(values_, PaddedRunCount(count_), bytes_);
                for (int p = 0; p < pixel_count_; ++p) {
                    pixels_[p][0] = static_cast<uint8_t>(bytes_.c[0][p]);
                    pixels_[p][1] = static_cast<uint8_t>(bytes_.c[1][p]);
                    pixels_[p][2] = static_cast<uint8_t>(bytes_.c[2][p]);
                }
                count_ = 0;
                pixel_count_ = 0;
                return;
            }
        }
        int sample = 0;
        for (int p = 0; p < pixel_count_; ++p) {
            for (int k = 0; k < n2_; ++k, ++sample) {
                if (unseen_[sample]) {
                    average_.Add(FilteredValue{});
                } else {
                    average_.Add(FilteredValue{{values_.c[0][sample], values_.c[1][sample],
                                                values_.c[2][sample], values_.c[3][sample]}});
                }
            }
            average_.Write(pixels_[p]);
        }
        count_ = 0;
        pixel_count_ = 0;
    }

  private:
    const PixelRunStages& stages_;
    const Input& input_;
    const ViewRotation& rotation_;
    bool turned_;
    int n2_;
    Average& average_;
    int count_ = 0;
    int pixel_count_ = 0;
    RunDirections directions_;
    RunValues values_;
    RunBytes bytes_;
    bool unseen_[kRunLength];
    uint8_t* pixels_[kRunLength];
};

// Fills every pixel of output from input, each strip averaging through its
// own copy of average_of_pixel (Add a sample's value, Write the pixel). With
// save_beside (an output whose rows are its image's rows) the save takes the
// rows as they are made. With stages (a vector path) the samples of a pixel
// that the filter does not widen are read a run at a time, to the same bytes.
template <class Output, class Input, class Average>
void GeneralPassLoop(const Output& output, const Input& input, const SamplingOptions& sampling,
                     const Average& average_of_pixel, int jobs,
                     SaveBesidePass* save_beside = nullptr,
                     const PixelRunStages* stages = PixelRunStagesOfCap()) {
    const int n = sampling.supersample;
    const bool turned = output.Turned();
    const ViewRotation rotation(sampling.turn);
    if constexpr (requires { input.RunsReach(); }) {
        if (!input.RunsReach()) {
            stages = nullptr;
        }
    }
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
        const auto runs = [&](int row_begin, int row_end) {
            Average average = average_of_pixel;
            PixelRun<Kernel, Output, Input, Average> run(*stages, input, rotation, turned, n * n,
                                                         average);
            for (int r = row_begin; r < row_end; ++r) {
                if constexpr (requires {
                                  output.RunOfPixels(0, 0, 0, std::declval<RunDirections&>(),
                                                     nullptr);
                              }) {
                    if (n == 1) {
                        const int width = output.RowPixels();
                        for (int x = 0; x < width; x += kRunLength) {
                            const int count = std::min(kRunLength, width - x);
                            run.Take(count, [&](RunDirections& d, uint8_t** pixels) {
                                output.RunOfPixels(r, x, count, d, pixels);
                            });
                            run.Flush();
                        }
                        continue;
                    }
                }
                output.template ForEachPixel<false>(
                    r, [&](uint8_t* pixel, const auto& samples) { run.Add(pixel, samples, n); });
                run.Flush();
            }
        };
        const RowStripWork strips = [&](int row_begin, int row_end) {
            if (input.Widens()) {
                rows.template operator()<true>(row_begin, row_end);
            } else if (stages != nullptr) {
                runs(row_begin, row_end);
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
