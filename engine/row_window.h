// RowWindow: some consecutive rows of one of the general pass's outputs
// (engine/general_pass.h), as an output of its own, so the loop makes only
// those: a band of a cube map's rows, say, while the rest are not held.
// Whatever the loop asks of a row, the window asks of the output's row.
#pragma once

#include <utility>

template <class Output>
class RowWindow {
  public:
    static constexpr bool kSeesEverywhere = Output::kSeesEverywhere;

    // Rows first .. first + rows - 1 of output, which must outlive the window.
    RowWindow(const Output& output, int first, int rows)
        : output_(output), first_(first), rows_(rows) {}

    int Rows() const { return rows_; }
    bool Turned() const { return output_.Turned(); }
    double SampleAngle() const { return output_.SampleAngle(); }

    template <bool kSteps = true, class Visit>
    void ForEachPixel(int r, Visit visit) const {
        output_.template ForEachPixel<kSteps>(first_ + r, visit);
    }
    // A run of a row's pixels, where the output gives them so.
    template <class O = Output>
    auto RowPixels() const -> decltype(std::declval<const O&>().RowPixels()) {
        return output_.RowPixels();
    }
    template <class O = Output, class... Rest>
    auto RunOfPixels(int r, Rest&&... rest) const
        -> decltype(std::declval<const O&>().RunOfPixels(r, std::forward<Rest>(rest)...)) {
        return output_.RunOfPixels(first_ + r, std::forward<Rest>(rest)...);
    }

  private:
    const Output& output_;
    int first_;
    int rows_;
};
