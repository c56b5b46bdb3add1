// The adaptive sum over the environment's pyramid for one direction, and a
// level of such sums.
#include "lighting/lobe_convolution.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The lobe's weight at t = n.l, 0 behind the horizon (the constant factors,
// the same for every texel, left out: they cancel in the normalisation).
template <bool kGgx>
inline float Weight(float alpha_squared, float t) {
    const float ahead = std::max(t, 0.0f);
    if constexpr (!kGgx) {
        return ahead;
    } else {
        // cos^2 of the half vector's angle to n is (1 + n.l) / 2 when n = v.
        const float denominator = 0.5f * (1.0f + t) * (alpha_squared - 1.0f) + 1.0f;
        return alpha_squared / (denominator * denominator) * ahead;
    }
}

// The side of the blocks of texels a level is made in, and their most texels.
constexpr int kBlockSide = 8;
constexpr int kMaxBlock = kBlockSide * kBlockSide;

// How far (squared, in the tolerance's units) a texel across the horizon is split.
constexpr double kHorizonReach = 0.25;

// The axes of a block, a lane each, and their sums (floats, so the lanes go
// through the processor's vectors).
struct Block {
    alignas(64) float x[kMaxBlock], y[kMaxBlock], z[kMaxBlock];
};
struct Sums {
    alignas(64) float r[kMaxBlock] = {}, g[kMaxBlock] = {}, b[kMaxBlock] = {};
    alignas(64) float weight[kMaxBlock] = {};
};

// Adds texel's share to every lane's sums.
template <bool kGgx>
void Accumulate(const Block& block, int count, double alpha_squared_double,
                const EnvironmentTexel& texel, Sums& sums) {
    (void)count;  // every lane is summed: the unused ones look nowhere
    const float alpha_squared = static_cast<float>(alpha_squared_double);
    const float dx = texel.direction[0], dy = texel.direction[1], dz = texel.direction[2];
    const float cx = texel.centroid[0], cy = texel.centroid[1], cz = texel.centroid[2];
    const float area = texel.solid_angle;
    const float r = texel.rgb[0] * area, g = texel.rgb[1] * area, b = texel.rgb[2] * area;
    for (int i = 0; i < kMaxBlock; ++i) {
        const float t = block.x[i] * dx + block.y[i] * dy + block.z[i] * dz;
        const float at_centroid = block.x[i] * cx + block.y[i] * cy + block.z[i] * cz;
        const float w = Weight<kGgx>(alpha_squared, at_centroid);
        sums.weight[i] += Weight<kGgx>(alpha_squared, t) * area;
        sums.r[i] += w * r;
        sums.g[i] += w * g;
        sums.b[i] += w * b;
    }
}

struct Node {
    int level;
    int face;
    int u;
    int v;
};

}  // namespace

void ConvolveBlock(const EnvironmentPyramid& pyramid, const Lobe& lobe, const double (*axes)[3],
                   int count, double tolerance, double (*rgb)[3]) {
    const std::vector<EnvironmentLevel>& levels = pyramid.Levels();
    const double alpha_squared = lobe.alpha * lobe.alpha;
    const double width = lobe.Width();
    // The block's middle axis and how far (as a chord) its axes lie from it:
    // a texel is judged by the axis nearest it.
    double middle[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) middle[c] += axes[i][c];
    }
    const double length =
        std::sqrt(middle[0] * middle[0] + middle[1] * middle[1] + middle[2] * middle[2]);
    for (int c = 0; c < 3; ++c) middle[c] /= length;
    double spread = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = middle[0] * axes[i][0] + middle[1] * axes[i][1] + middle[2] * axes[i][2];
        spread = std::max(spread, std::sqrt(std::max(0.0, 2.0 - 2.0 * t)));
    }
    Block block;
    for (int i = 0; i < kMaxBlock; ++i) {
        // Unused lanes look nowhere and weigh nothing.
        const int from = std::min(i, count - 1);
        block.x[i] = i < count ? static_cast<float>(axes[from][0]) : 0.0f;
        block.y[i] = i < count ? static_cast<float>(axes[from][1]) : 0.0f;
        block.z[i] = i < count ? static_cast<float>(axes[from][2]) : 0.0f;
    }
    Sums sums;
    thread_local std::vector<Node> stack;
    stack.clear();
    const int top = static_cast<int>(levels.size()) - 1;
    const int m = levels[top].face_size;
    for (int face = 0; face < 6; ++face) {
        for (int v = 0; v < m; ++v) {
            for (int u = 0; u < m; ++u) stack.push_back({top, face, u, v});
        }
    }
    const double tolerance_squared = tolerance * tolerance;
    while (!stack.empty()) {
        const Node node = stack.back();
        stack.pop_back();
        const EnvironmentTexel& texel = levels[node.level].At(node.face, node.u, node.v);
        const double size_squared = texel.solid_angle;
        if (node.level > 0) {
            const double t = middle[0] * texel.direction[0] + middle[1] * texel.direction[1] +
                             middle[2] * texel.direction[2];
            const double margin = std::sqrt(1.5 * size_squared) + spread;
            // Behind every axis's horizon by more than the texel's own size:
            // nothing of it counts.
            if (t < -margin) continue;
            const double chord = std::max(0.0, std::sqrt(std::max(0.0, 2.0 - 2.0 * t)) - spread);
            const double reach = width + chord;
            // A texel across a horizon is split until a fifth of the lobe's
            // cut-off there is small beside the whole: the weight is 0 behind it.
            const bool straddles =
                std::fabs(t) <= margin && size_squared > tolerance_squared * kHorizonReach;
            if (straddles || size_squared > tolerance_squared * reach * reach) {
                const int u = 2 * node.u, v = 2 * node.v, level = node.level - 1;
                stack.push_back({level, node.face, u, v});
                stack.push_back({level, node.face, u + 1, v});
                stack.push_back({level, node.face, u, v + 1});
                stack.push_back({level, node.face, u + 1, v + 1});
                continue;
            }
        }
        // The weights' sum at the texel's centre, its light at its centroid:
        // a constant environment's centroids are the centres.
        if (lobe.kind == Lobe::kGgx) {
            Accumulate<true>(block, count, alpha_squared, texel, sums);
        } else {
            Accumulate<false>(block, count, alpha_squared, texel, sums);
        }
    }
    for (int i = 0; i < count; ++i) {
        const double weight = sums.weight[i];
        rgb[i][0] = weight > 0.0f ? sums.r[i] / weight : 0.0;
        rgb[i][1] = weight > 0.0f ? sums.g[i] / weight : 0.0;
        rgb[i][2] = weight > 0.0f ? sums.b[i] / weight : 0.0;
    }
}

void ConvolveAt(const EnvironmentPyramid& pyramid, const Lobe& lobe, const double n[3],
                double tolerance, double rgb[3]) {
    const double axes[1][3] = {{n[0], n[1], n[2]}};
    double out[1][3];
    ConvolveBlock(pyramid, lobe, axes, 1, tolerance, out);
    for (int c = 0; c < 3; ++c) rgb[c] = out[0][c];
}

void RunRowsHere(int rows, const std::function<void(int, int)>& make_rows) { make_rows(0, rows); }

TCubeMipLevel ConvolveLevel(const EnvironmentPyramid& pyramid, const Lobe& lobe, int s,
                            double tolerance, const RowRunner& run) {
    TCubeMipLevel level = MakeCubeMipLevel(s);
    // Blocks of b x b texels share one walk through the pyramid.
    const int b = std::min(s, kBlockSide);
    const int blocks = (s + b - 1) / b;
    run(6 * blocks, [&](int row_begin, int row_end) {
        for (int row = row_begin; row < row_end; ++row) {
            const int face = row / blocks, v0 = row % blocks * b;
            for (int u0 = 0; u0 < s; u0 += b) {
                double axes[kMaxBlock][3], rgb[kMaxBlock][3];
                int count = 0;
                for (int v = v0; v < std::min(v0 + b, s); ++v) {
                    for (int u = u0; u < std::min(u0 + b, s); ++u) {
                        CubeDirection(face, u + 0.5, v + 0.5, s, axes[count++]);
                    }
                }
                ConvolveBlock(pyramid, lobe, axes, count, tolerance, rgb);
                count = 0;
                for (int v = v0; v < std::min(v0 + b, s); ++v) {
                    for (int u = u0; u < std::min(u0 + b, s); ++u, ++count) {
                        float* texel = level.Texel(face, u, v);
                        for (int c = 0; c < 3; ++c) texel[c] = static_cast<float>(rgb[count][c]);
                        texel[3] = 1.0f;
                    }
                }
            }
        }
    });
    return level;
}
