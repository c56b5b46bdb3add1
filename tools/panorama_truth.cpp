// Supersampled shading of the sample scene into a panorama, rows split over threads.
#include "tools/panorama_truth.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "tools/sample_scene.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Averages n x n directions per pixel at offsets (i + 0.5) / n, so n = 1 takes only the pixel's
// centre and n = 2 takes offsets 0.25 and 0.75.
void RenderRow(TPixmap& panorama, int row, int n, SampleAveraging averaging) {
    for (int column = 0; column < panorama.width; ++column) {
        SceneAverage average(averaging);
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                const ViewDirection d =
                    PanoramaDirection(panorama.width, column, row, (i + 0.5) / n, (j + 0.5) / n);
                average.Add(ShadeDirection(d.x, d.y, d.z));
            }
        }
        WritePixel(panorama, column, row, average.Argb());
    }
}

}  // namespace

ViewDirection PanoramaDirection(int width, int column, int row, double fx, double fy) {
    // Column c shows the sample the exact geometry computes for c - W/4 (it writes
    // sample x to column x + W/4).
    const double lon = -2 * kPi * (column - width / 4 + fx) / width;
    // Integer width / 2 is the panorama height, so the polar angle runs from 0 at the top edge to
    // pi at the bottom edge.
    const double polar = kPi * (row + fy) / (width / 2);
    const double ring = std::sin(polar);
    return {std::cos(lon) * ring, std::cos(polar), std::sin(lon) * ring};
}

PanoramaPoint PanoramaPointOf(int width, ViewDirection d) {
    const int height = width / 2;
    // Inverts PanoramaDirection: -lon / (2 pi) is (column - W/4 + fx) / W, and adding 0.25
    // restores (column + fx) / W when W is a multiple of 4; the floor folds the result into [0,
    // 1).
    double turn = -std::atan2(d.z, d.x) / (2 * kPi) + 0.25;  // the column, in turns
    turn -= std::floor(turn);
    const double polar = std::atan2(std::hypot(d.x, d.z), d.y) / kPi;
    // The min calls keep the edge cases in range: turn * width can round up to width, and a
    // straight-down direction gives polar 1, which would be row height.
    return {std::min(static_cast<int>(turn * width), width - 1),
            std::min(static_cast<int>(polar * height), height - 1)};
}

PixmapRef RenderTruePanorama(int width, int samplesPerAxis, SampleAveraging averaging,
                             int threads) {
    PixmapRef panorama = TPixmap::Create(width, width / 2, PIXEL_RGB888, kRowAlignment);
    // Each thread claims rows by incrementing next_row, so every row is rendered once.
    std::atomic<int> next_row{0};
    const auto work = [&] {
        for (int row = next_row++; row < panorama->height; row = next_row++) {
            RenderRow(*panorama, row, samplesPerAxis, averaging);
        }
    };
    std::vector<std::thread> workers;
    // The calling thread is one of the workers, so a threads value of 1 or less renders everything
    // on it.
    for (int t = 1; t < std::max(threads, 1); ++t) {
        workers.emplace_back(work);
    }
    work();
    // The workers capture panorama and next_row by reference, so they must all be joined before
    // either leaves scope.
    for (std::thread& worker : workers) {
        worker.join();
    }
    return panorama;
}
