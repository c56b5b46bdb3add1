// Row sampling: picks the widest path the processor runs within the cap of
// CUBE2LATLON_CPU (base/cpu_path.h; once, on first use) and
// holds the scalar path, which is also what the vector paths hand uncertain pixels to.
// Built for every processor of the architecture: nothing here uses vector extensions.
#include "projection/cross_sampler_rows.h"

#include "base/cpu_path.h"
#include "projection/cross_sampler.h"
#include "projection/cross_sampler_paths.h"

namespace {

// Samples each pixel exactly, storing pixel x_begin + i at index i; it returns 0 because no pixel
// is handed anywhere else. A count of 0 or less writes nothing.
int CrossSampleRowScalar(int y, int x_begin, int count, int s, int width, const RowOutputs& out) {
    for (int i = 0; i < count; ++i) {
        SampleOnePixel(x_begin + i, y, s, width, out, i);
    }
    return 0;
}

// A linear search of this build's table, which never lists kScalar. It gives nullptr for kScalar
// and for any path the build lacks, such as AVX2 on an AArch64 build.
const BuiltRowSampler* BuiltSampler(SamplerPath path) {
    for (const BuiltRowSampler& built : BuiltRowSamplers()) {
        if (built.path == path) {
            return &built;
        }
    }
    return nullptr;
}

// Any path that cannot run here gets the scalar sampler in its place, so a caller always gets a
// callable sampler.
RowSampler SamplerFor(SamplerPath path) {
    if (!SamplerPathRuns(path)) {
        return CrossSampleRowScalar;
    }
    const BuiltRowSampler* built = BuiltSampler(path);
    return built == nullptr ? CrossSampleRowScalar : built->sample;
}

struct PathName {
    SamplerPath path;
    const char* name;
};
// The names SamplerPathName looks up. A path that is not listed falls back to "scalar".
constexpr PathName kPathNames[] = {{SamplerPath::kScalar, "scalar"},
                                   {SamplerPath::kAvx2, "avx2"},
                                   {SamplerPath::kAvx512, "avx512"},
                                   {SamplerPath::kNeon, "neon"},
                                   {SamplerPath::kSve, "sve"}};

// The function-local static picks the sampler on the first call. Every later row reuses it without
// checking the processor or the cap again.
RowSampler FastestSampler() {
    static const RowSampler sampler = SamplerFor(FastestSamplerPath());
    return sampler;
}

// Fills only the index outputs. The offset fields keep whatever RowOutputs sets by default.
RowOutputs IndexOutputs(int32_t* sx, int32_t* sy, int32_t* face) {
    RowOutputs out;
    out.face = face;
    out.sx = sx;
    out.sy = sy;
    return out;
}

RowOutputs OffsetOutputs(int64_t pitch, int bytes_per_pixel, int64_t* offsets) {
    RowOutputs out;
    out.offsets = offsets;
    out.pitch = pitch;
    out.bytes_per_pixel = bytes_per_pixel;
    return out;
}

}  // namespace

// Writes only the outputs whose pointers are set. Example offset: sy = 3, pitch = 4096, sx = 10
// and bytes_per_pixel = 4 give 3 * 4096 + 10 * 4 = 12328.
void SampleOnePixel(int x, int y, int s, int width, const RowOutputs& out, int index) {
    const CrossSampleResult sample = CrossSample(x, y, s, width);
    if (out.face != nullptr) {
        out.face[index] = sample.face;
    }
    if (out.sx != nullptr) {
        out.sx[index] = sample.sx;
    }
    if (out.sy != nullptr) {
        out.sy[index] = sample.sy;
    }
    if (out.offsets != nullptr) {
        out.offsets[index] = sample.sy * out.pitch + sample.sx * out.bytes_per_pixel;
    }
}

bool SamplerPathBuilt(SamplerPath path) {
    return path == SamplerPath::kScalar || BuiltSampler(path) != nullptr;
}

// A vector path runs only if the build has it and CpuPathAllows accepts its CPU path. That check
// covers both processor support and the CUBE2LATLON_CPU cap.
bool SamplerPathRuns(SamplerPath path) {
    if (path == SamplerPath::kScalar) {
        return true;
    }
    const BuiltRowSampler* built = BuiltSampler(path);
    return built != nullptr && CpuPathAllows(built->cpu_path);
}

// The last running entry in the table wins, so each table lists its narrowest path first. Example:
// on x86 where the cap stops at AVX2, AVX-512 fails and AVX2 stays the result.
SamplerPath FastestSamplerPath() {
    SamplerPath fastest = SamplerPath::kScalar;
    for (const BuiltRowSampler& built : BuiltRowSamplers()) {
        if (SamplerPathRuns(built.path)) {
            fastest = built.path;
        }
    }
    return fastest;
}

const char* SamplerPathName(SamplerPath path) {
    for (const PathName& row : kPathNames) {
        if (row.path == path) {
            return row.name;
        }
    }
    return "scalar";
}

// The return value is the number of pixels the vector path passed to the scalar sampler.
int CrossSampleRow(int y, int x_begin, int count, int s, int width, int32_t* sx, int32_t* sy,
                   int32_t* face) {
    return FastestSampler()(y, x_begin, count, s, width, IndexOutputs(sx, sy, face));
}

int CrossSampleRowOnPath(SamplerPath path, int y, int x_begin, int count, int s, int width,
                         int32_t* sx, int32_t* sy, int32_t* face) {
    return SamplerFor(path)(y, x_begin, count, s, width, IndexOutputs(sx, sy, face));
}

int CrossSampleRowOffsets(int y, int x_begin, int count, int s, int width, int64_t pitch,
                          int bytes_per_pixel, int64_t* offsets) {
    return FastestSampler()(y, x_begin, count, s, width,
                            OffsetOutputs(pitch, bytes_per_pixel, offsets));
}

int CrossSampleRowOffsetsOnPath(SamplerPath path, int y, int x_begin, int count, int s, int width,
                                int64_t pitch, int bytes_per_pixel, int64_t* offsets) {
    return SamplerFor(path)(y, x_begin, count, s, width,
                            OffsetOutputs(pitch, bytes_per_pixel, offsets));
}

// Adds face output to the offset outputs, so a single pass fills both arrays.
int CrossSampleRowOffsetsAndFaces(int y, int x_begin, int count, int s, int width, int64_t pitch,
                                  int bytes_per_pixel, int64_t* offsets, int32_t* face) {
    RowOutputs out = OffsetOutputs(pitch, bytes_per_pixel, offsets);
    out.face = face;
    return FastestSampler()(y, x_begin, count, s, width, out);
}
