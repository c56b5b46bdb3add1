// The plan of a stream's conversion for one plane geometry, made once and used
// for every frame, as v360 makes its remap once: for each sample of the output
// plane its direction, the turn, where the input shows it, the footprint that
// widens the filter and the taps the filter reads, resolved through the
// input's borders (a view's pictures grown by their edges, a fisheye's rim, a
// panorama's wrap and its reflection across the poles) into the input plane's
// own samples. Most pixels read a plain block of taps: the block's first
// sample and the phases of the two axes' weights (a table of the kernel's
// weights at 1/1024 texel). The rest (near borders, widened or supersampled,
// partly seeing nothing) keep their taps and weights whole.
// A frame is then only the weighted sums, plane by plane, row strip by strip.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/job_projection.h"
#include "projection/view_row.h"
#include "sampling/sampling_options.h"

// One side of a plane's conversion: a panorama or a view (its frame at the
// plane's size) and where the plane's samples sit (FramePlane's shifts).
struct PlaneSide {
    bool panorama = true;
    ViewFrame frame;  // of a view; for a panorama its width and height alone
    double shift_x = 0;
    double shift_y = 0;
};

class SideGeometry;

class PlanePlan {
  public:
    // The plan from source to target with sampling, its rows made on jobs threads.
    PlanePlan(const PlaneSide& source, const PlaneSide& target, const SamplingOptions& sampling,
              int jobs);

    int Rows() const { return target_height_; }
    // Of the pixels, how many read taps of their own (the rest a plain block).
    long long ExplicitPixels() const;

    // Rows row_begin .. row_end - 1 of target from source (planes of the
    // plan's sizes, samples of Sample); a sample that sees nothing is black,
    // values are held to 0 .. most.
    template <class Sample>
    void Apply(const Sample* source, Sample* target, int row_begin, int row_end, int black,
               int most) const;

  private:
    struct Block {
        int32_t
            first;  // the first tap's sample; below 0, -1 - the pixel's number in its row's list
        uint16_t phase_u;
        uint16_t phase_v;
    };
    // The pixels of a row that read taps of their own.
    struct OwnTaps {
        std::vector<uint32_t> start;  // of each pixel's taps, and the end
        std::vector<int32_t> sample;
        std::vector<float> weight;
        std::vector<float> black;  // each pixel's weight of black
    };

    template <class Kernel>
    void MakeRow(const SideGeometry& source, const SideGeometry& target,
                 const SamplingOptions& sampling, double max_scale, int y);
    template <class Sample, int kTaps>
    void ApplyRows(const Sample* source, Sample* target, int row_begin, int row_end, int black,
                   int most) const;

    int source_width_ = 0;
    int source_height_ = 0;
    int target_width_ = 0;
    int target_height_ = 0;
    int taps_ = 0;               // of a plain block along each axis
    std::vector<float> phases_;  // kPhases x taps_ weights
    std::vector<Block> blocks_;  // target_width_ x target_height_
    std::vector<OwnTaps> own_;   // a row each
};
