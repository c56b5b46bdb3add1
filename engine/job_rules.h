// The rule book of a conversion job: every rule a job must keep (its sizes,
// its turn, which options go with which projection, what the output format
// can hold), one row each in job_rules.cpp, worded once. The front ends (the
// converter, the library and so Python) turn their own words into a job and
// ask JobRefusal; a reason names the job's fields as %name% and each front end
// spells them in its own words with one table (the converter "--d-fov", the
// library "d-fov").
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/conversion_job.h"
#include "engine/tile_plan.h"

// The job's options as a reason names them. kSixteenBits and kAlpha name the
// values that ask more of a format (16 bits, alpha kept); kFloats asks floats;
// kInput and kOutput name the two sides themselves; kTileSize and
// kFallbackSize are a tile set's.
enum class JobField {
    kFrom,
    kTo,
    kLayout,
    kWidth,
    kHeight,
    kFaceSize,
    kGeometry,
    kFilter,
    kSupersample,
    kYaw,
    kPitch,
    kRoll,
    kRotationOrder,
    kHOffset,
    kVOffset,
    kHFov,
    kVFov,
    kDFov,
    kInHFov,
    kInVFov,
    kInDFov,
    kInFaceOrder,
    kInFaceTurns,
    kOutFaceOrder,
    kOutFaceTurns,
    kJobs,
    kSixteenBits,
    kAlpha,
    kFloats,
    kCompression,
    kQuality,
    kFormat,
    kTileSize,
    kFallbackSize,
    kLimits,
    kFrameSize,
    kInput,
    kOutput,
};
constexpr size_t kJobFieldCount = static_cast<size_t>(JobField::kOutput) + 1;

// How one front end spells each field, in JobField order.
using JobFieldWords = std::array<std::string_view, kJobFieldCount>;

// The name a reason gives field between %s ("d-fov", "face-size", "INPUT").
std::string_view JobFieldName(JobField field);

// A job as a front end asks for it, before it runs.
struct JobRequest {
    const ConversionJob& job;
    // The fields the caller named itself, where the rule is about naming one
    // at all (a --geometry given with a view); a caller whose options always
    // hold a value names only what asks for something (the exact geometry).
    std::bitset<kJobFieldCount> given;
    bool floats = false;  // floats asked of the format
    // When not null, the job makes this web viewer's tile set from its source
    // (engine/tile_set_job.h), not its to; the sizes, format and quality
    // checked are then the request's.
    const TileRequest* tiles = nullptr;
    // The caller's limits on one image (the library's Limits).
    long long largest_image_bytes = 0;
    double memory_share = 0.5;

    bool Given(JobField field) const { return given.test(static_cast<size_t>(field)); }
};

// Why request cannot run, in words' spelling, and whether the reason is about
// the output file (a format that cannot hold what is asked); empty when it can.
struct JobRefusal {
    std::string reason;
    bool about_output = false;
    bool Refused() const { return !reason.empty(); }
};
JobRefusal RefusalOf(const JobRequest& request, const JobFieldWords& words);

// What field needs as its range states it, in words' spelling ("--width needs
// an even number from 2 to 32768"): for a front end that reads a value as text
// and finds it is no number at all.
std::string FieldNeeds(JobField field, const JobFieldWords& words);
