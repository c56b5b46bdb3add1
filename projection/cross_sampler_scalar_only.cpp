// A build without the vector row samplers (C2L_VECTOR_SAMPLERS off): only the
// scalar one. The vector entry points exist for the dispatch table but are never
// chosen, since no vector path counts as built; should one be called, it samples
// per pixel.
#include "projection/cross_sampler_paths.h"

namespace {

int SampleEachPixel(int y, int x_begin, int count, int s, int width, const RowOutputs& out) {
    for (int i = 0; i < count; ++i) {
        SampleOnePixel(x_begin + i, y, s, width, out, i);
    }
    return 0;
}

}  // namespace

bool SamplerPathBuilt(SamplerPath path) { return path == SamplerPath::kScalar; }

int CrossSampleRowAvx2(int y, int x_begin, int count, int s, int width, const RowOutputs& out) {
    return SampleEachPixel(y, x_begin, count, s, width, out);
}

int CrossSampleRowAvx512(int y, int x_begin, int count, int s, int width, const RowOutputs& out) {
    return SampleEachPixel(y, x_begin, count, s, width, out);
}
