// Both face-model directions of cube2latlon-convert, each in the step order of
// the cross conversion: load, check, create, the timed pass, save, the time.
#include "convert/layout_convert.h"

#include <cstdint>
#include <cstdio>

#include "engine/face_pass.h"
#include "engine/filtered_pass.h"
#include "engine/parallel_pass.h"
#include "base/clock.h"

namespace {

// The difference of two readings of the wrapping millisecond clock.
int32_t MillisecondsSince(int32_t start) { return WrappingDifference(MillisecondClock(), start); }

// Called only after every save succeeded, so a failed run prints no time.
void PrintTime(const ConvertOptions& options, int32_t milliseconds) {
    if (options.print_time) {
        std::fprintf(stderr, "conversion time: %d ms\n", milliseconds);
    }
}

// A job count of 0 or less means every usable core.
int JobsOf(const ConvertOptions& options) {
    return options.jobs > 0 ? options.jobs : UsableCores();
}

int ConvertToPanorama(const ConvertOptions& options, const ConvertIo& io) {
    const CubeSource source = LoadCubeSource(options.input, io.input_name, options.layout, io.load);
    if (!source.refusal.empty()) {
        io.say_error(source.refusal);
        return kStatusBadInput;
    }
    // Refused here for every geometry, even though only the centred one needs texel centres.
    if (source.faces.face_size < 1) {
        // Only a cross under 4 pixels wide: the exact geometry reads its pixel (0, 0).
        io.say_error(io.input_name + ": face size 0 has no texel centres for --geometry centred");
        return kStatusBadInput;
    }
    // An 8-bit RGB panorama half as high as it is wide, by integer division.
    PixmapRef panorama =
        TPixmap::Create(options.width, options.width / 2, PIXEL_RGB888, kRowAlignment);

    const int32_t start = MillisecondClock();
    // The centred geometry takes the filtered pass. Any other geometry goes to the shared face
    // pixel pass, which is given that geometry.
    if (options.geometry == PanoramaGeometry::kCentred) {
        RunFilteredPanoramaPass(source.faces, options.sampling, *panorama, JobsOf(options));
    } else {
        RunSharedFacePixelPass(source.faces, options.geometry, *panorama, JobsOf(options));
    }
    // Measured before the save, so the time printed leaves out writing.
    const int32_t elapsed = MillisecondsSince(start);

    // io.save says why it failed, so only the status is returned here.
    if (!io.save(*panorama, options.output)) {
        return kStatusCannotWrite;
    }
    PrintTime(options, elapsed);
    return kStatusConverted;
}

int ConvertToCube(const ConvertOptions& options, const ConvertIo& io) {
    LoadFailure failure;
    // A null result means the load failed, with failure filled in for DescribeLoadFailure.
    PixmapRef panorama = io.load(options.input, failure);
    if (panorama == nullptr) {
        io.say_error(DescribeLoadFailure(io.input_name, failure));
        return kStatusBadInput;
    }
    int face_size = 0;
    // On success PanoramaRefusal also sets face_size, which CreateCubeFaces uses next.
    const std::string refusal =
        PanoramaRefusal(*panorama, options.face_size, io.input_name, face_size);
    if (!refusal.empty()) {
        io.say_error(refusal);
        return kStatusBadInput;
    }
    CubeFaces cube = CreateCubeFaces(*options.to_layout, face_size, PIXEL_RGB888);

    const int32_t start = MillisecondClock();
    if (IsPlainSampling(options.sampling)) {
        // This call takes no job count, unlike the filtered pass.
        RunCubePass(*panorama, cube);  // the same texels, one arctangent per texel column
    } else {
        RunFilteredCubePass(*panorama, options.sampling, cube, JobsOf(options));
    }
    const int32_t elapsed = MillisecondsSince(start);

    // The six faces are saved in kCubeFaces order, and the first failure stops the run. Faces
    // already written stay on disk.
    if (cube.layout == CubeLayout::kFaces) {
        for (const CubeFace face : kCubeFaces) {
            if (!io.save(ImageOf(cube, face), FaceFileName(options.output, face))) {
                return kStatusCannotWrite;
            }
        }
    } else if (!io.save(*cube.images.front(), options.output)) {
        return kStatusCannotWrite;
    }
    PrintTime(options, elapsed);
    return kStatusConverted;
}

}  // namespace

bool UsesFaceModel(const ConvertOptions& options) {
    // Only an hcross layout with the exact geometry and no --to stays out of the face model. An
    // unset layout (auto) differs from kHcross, so it goes through the face model.
    return options.to_layout || options.layout != CubeLayout::kHcross ||
           options.geometry != PanoramaGeometry::kExact;
}

int ConvertThroughFaceModel(const ConvertOptions& options, const ConvertIo& io) {
    // The presence of --to alone picks the direction.
    return options.to_layout ? ConvertToCube(options, io) : ConvertToPanorama(options, io);
}
