// The rule book of a conversion job: the ranges of its numbers, then the
// rules between its options, one row each, in the order they are asked. A
// reason names fields as %name% (JobFieldName), spelled by the caller's table.
#include "engine/job_rules.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "image/codec_registry.h"
#include "projection/projection_names.h"
#include "projection/view_projections.h"
#include "projection/view_rotation.h"

namespace {

// Indexed by static_cast<size_t>(JobField), as JobFieldName and Spelled do, so the order must
// follow the JobField enum one for one. Spelled also reads the caller's JobFieldWords at the same
// index.
constexpr std::string_view kFieldNames[kJobFieldCount] = {
    "from",       "to",          "layout",     "width",    "height",    "face-size",     "geometry",
    "filter",     "supersample", "yaw",        "pitch",    "roll",      "rorder",        "h-offset",
    "v-offset",   "h-fov",       "v-fov",      "d-fov",    "in-h-fov",  "in-v-fov",      "in-d-fov",
    "in-forder",  "in-frot",     "out-forder", "out-frot", "jobs",      "sixteen-bits",  "alpha",
    "floats",     "compression", "quality",    "format",   "tile-size", "fallback-size", "limits",
    "frame-size", "INPUT",       "OUTPUT"};

// Whole numbers under 1e9 in size print with no point: 360 gives "360". Others keep to_string's
// six decimals less their trailing zeros: -0.5 gives "-0.500000", then "-0.5".
std::string NumberText(double value) {
    if (value == std::floor(value) && std::abs(value) < 1e9) {
        return std::to_string(static_cast<long long>(value));
    }
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    return text;
}

// %name% in reason spelled as words say.
std::string Spelled(const std::string& reason, const JobFieldWords& words) {
    // Walks reason from one % pair to the next. For "%width% needs", open is 0 and close is 6, so
    // the name is "width". That appends words[3] and resumes at 7.
    std::string text;
    size_t at = 0;
    while (at < reason.size()) {
        const size_t open = reason.find('%', at);
        // With no opening %, close is npos as well, so the rest is copied as it stands. A lone %
        // with no partner is copied the same way.
        const size_t close = open == std::string::npos ? open : reason.find('%', open + 1);
        if (close == std::string::npos) {
            text += reason.substr(at);
            break;
        }
        text += reason.substr(at, open - at);
        // The name is the text between the two %. One that matches no field, or the empty name of
        // "%%", appends nothing.
        const std::string_view name(reason.data() + open + 1, close - open - 1);
        for (size_t field = 0; field < kJobFieldCount; ++field) {
            if (kFieldNames[field] == name) {
                text += std::string(words[field]);
            }
        }
        at = close + 1;
    }
    return text;
}

// Every predicate below reads the job through the request, so ranges and rules can share one
// signature.
const ConversionJob& Job(const JobRequest& request) { return request.job; }
// What the job makes: a tile set, else its to.
bool IntoTiles(const JobRequest& r) { return r.tiles != nullptr; }
// A tile set overrides to: with tiles set, none of IntoPanorama, IntoView or IntoCubeMap holds, so
// their ranges and rules are skipped. FromView does not depend on tiles.
bool IntoPanorama(const JobRequest& r) { return !IntoTiles(r) && Job(r).to.IsPanorama(); }
bool IntoView(const JobRequest& r) { return !IntoTiles(r) && Job(r).to.IsView(); }
bool IntoCubeMap(const JobRequest& r) { return !IntoTiles(r) && Job(r).to.IsCubeMap(); }
bool FromView(const JobRequest& r) { return Job(r).from.IsView(); }
bool Always(const JobRequest&) { return true; }

// A number of the job and what it may be.
struct Range {
    JobField field;
    // Chooses the jobs this range checks. Two rows may name one field when their applies never
    // hold together, such as width for a panorama and for a view.
    bool (*applies)(const JobRequest& request);
    // An empty optional skips the check, as for a field of view that was not set.
    std::optional<double> (*value)(const JobRequest& request);
    double low;
    double high;
    enum Kind { kWhole, kLevel, kEven, kDegrees, kDegreesAbove } kind;
    // What 0 stands for where it is taken for the default: said when not
    // empty, and then 0 may be named; an empty one is the default only when
    // the field is not named. nullptr: 0 is a value like any other.
    const char* zero;
};

// Checked in this order, and RefusalOf reports only the first value out of range. FieldNeeds
// describes a field by its first row, so for width it gives the panorama's even range.
constexpr Range kRanges[] = {
    {JobField::kWidth, IntoPanorama,
     [](const JobRequest& r) -> std::optional<double> { return Job(r).width; }, 2, kMaxConvertWidth,
     Range::kEven, ""},
    {JobField::kWidth, IntoView,
     [](const JobRequest& r) -> std::optional<double> { return Job(r).width; }, 1, kMaxConvertWidth,
     Range::kWhole, ""},
    {JobField::kHeight, IntoView,
     [](const JobRequest& r) -> std::optional<double> { return Job(r).to.height; }, 1,
     kMaxConvertWidth, Range::kWhole, "its width"},
    {JobField::kFaceSize, IntoCubeMap,
     [](const JobRequest& r) -> std::optional<double> { return Job(r).face_size; }, 1,
     kMaxConvertFaceSize, Range::kWhole, "from the source"},
    {JobField::kSupersample, Always,
     [](const JobRequest& r) -> std::optional<double> { return Job(r).sampling.supersample; }, 1,
     kMaxSupersample, Range::kWhole, nullptr},
    {JobField::kYaw, Always,
     [](const JobRequest& r) -> std::optional<double> { return Job(r).sampling.turn.yaw; }, -360,
     360, Range::kDegrees, nullptr},
    {JobField::kPitch, Always,
     [](const JobRequest& r) -> std::optional<double> { return Job(r).sampling.turn.pitch; }, -360,
     360, Range::kDegrees, nullptr},
    {JobField::kRoll, Always,
     [](const JobRequest& r) -> std::optional<double> { return Job(r).sampling.turn.roll; }, -360,
     360, Range::kDegrees, nullptr},
    {JobField::kHOffset, Always,
     [](const JobRequest& r) -> std::optional<double> { return Job(r).sampling.turn.offset_right; },
     -1, 1, Range::kWhole, nullptr},
    {JobField::kVOffset, Always,
     [](const JobRequest& r) -> std::optional<double> { return Job(r).sampling.turn.offset_down; },
     -1, 1, Range::kWhole, nullptr},
    {JobField::kHFov, IntoView, [](const JobRequest& r) { return Job(r).to.fov.horizontal; }, 0,
     360, Range::kDegreesAbove, nullptr},
    {JobField::kVFov, IntoView, [](const JobRequest& r) { return Job(r).to.fov.vertical; }, 0, 360,
     Range::kDegreesAbove, nullptr},
    {JobField::kDFov, IntoView, [](const JobRequest& r) { return Job(r).to.fov.diagonal; }, 0, 360,
     Range::kDegreesAbove, nullptr},
    {JobField::kInHFov, FromView, [](const JobRequest& r) { return Job(r).from.fov.horizontal; }, 0,
     360, Range::kDegreesAbove, nullptr},
    {JobField::kInVFov, FromView, [](const JobRequest& r) { return Job(r).from.fov.vertical; }, 0,
     360, Range::kDegreesAbove, nullptr},
    {JobField::kInDFov, FromView, [](const JobRequest& r) { return Job(r).from.fov.diagonal; }, 0,
     360, Range::kDegreesAbove, nullptr},
    {JobField::kJobs, Always,
     [](const JobRequest& r) -> std::optional<double> { return Job(r).jobs; }, 1, kMaxJobThreads,
     Range::kWhole, "every core"},
    {JobField::kCompression, Always,
     [](const JobRequest& r) -> std::optional<double> { return Job(r).format.compression; }, 0, 9,
     Range::kLevel, nullptr},
    {JobField::kQuality, Always,
     [](const JobRequest& r) -> std::optional<double> {
         // A tile set carries its own quality, checked here in place of the format's.
         return IntoTiles(r) ? r.tiles->quality : Job(r).format.quality;
     },
     1, 100, Range::kWhole, nullptr},
    {JobField::kFaceSize, IntoTiles,
     [](const JobRequest& r) -> std::optional<double> { return r.tiles->face_size; }, 1,
     kMaxTileFaceSize, Range::kWhole, "from the source"},
    {JobField::kTileSize, IntoTiles,
     [](const JobRequest& r) -> std::optional<double> { return r.tiles->tile_size; }, kMinTileSize,
     kMaxTileSize, Range::kWhole, nullptr},
    {JobField::kFallbackSize, IntoTiles,
     [](const JobRequest& r) -> std::optional<double> { return r.tiles->fallback_size; },
     kMinTileSize, kMaxTileSize, Range::kWhole, nullptr},
};

// With zero set, a 0 passes when zero says what it stands for. It also passes when zero is empty
// and the field was not named. Example: height 0 passes as "its width", while width 0 given on
// purpose is checked against 2 and fails.
bool Holds(const Range& range, double value, const JobRequest& request) {
    if (range.zero != nullptr && value == 0 &&
        (*range.zero != '\0' || !request.Given(range.field))) {
        return true;
    }
    switch (range.kind) {
        case Range::kEven:
            // Even needs both the span and no remainder mod 2, so 3 fails even though it lies in
            // range.
            return value >= range.low && value <= range.high && std::fmod(value, 2) == 0;
        case Range::kDegreesAbove:
            // The low bound is excluded here: a field of view of 0 fails, while 360 passes.
            return value > range.low && value <= range.high;
        case Range::kWhole:
        case Range::kLevel:
        case Range::kDegrees:
            break;
    }
    // kWhole does not test for an integer, so offsets of -1 to 1 take any fraction in between.
    return value >= range.low && value <= range.high;
}

// "%width% needs an even number from 2 to 32768".
std::string Needs(const Range& range) {
    // Builds its text with %name% markers, so it goes through Spelled like any rule's reason.
    std::string needs = "%";
    needs.append(kFieldNames[static_cast<size_t>(range.field)]);
    needs.append("% needs ");
    // Only a non-empty zero is offered as a choice. An empty one stays silent, since naming 0 for
    // that field fails.
    if (range.zero != nullptr && *range.zero != '\0') {
        needs.append("0 (").append(range.zero).append(") or ");
    }
    const std::string span = NumberText(range.low) + " to " + NumberText(range.high);
    switch (range.kind) {
        case Range::kWhole:
            return needs + "a number from " + span;
        case Range::kLevel:
            return needs + "a level from " + span;
        case Range::kEven:
            return needs + "an even number from " + span;
        case Range::kDegrees:
            return needs + "degrees from " + span;
        case Range::kDegreesAbove:
            break;
    }
    // Degrees above 0 read "degrees above 0, up to 360", because 0 itself fails.
    return needs + "degrees above " + NumberText(range.low) + ", up to " + NumberText(range.high);
}

// A rule between the job's options: the fields it reads, when it is broken,
// and why (a reason may depend on the job: which field was given, the view's
// name).
struct Rule {
    std::initializer_list<JobField> fields;
    // True when the job breaks this rule. Reason is asked only then, and the first broken rule
    // wins.
    bool (*broken)(const JobRequest& request);
    std::string (*reason)(const JobRequest& request);
    // Returned beside the reason in the JobRefusal, as RefusalOf also marks the compression and
    // quality ranges.
    bool about_output = false;
};

bool AnySet(const FieldOfViewRequest& fov) {
    // An optional counts as set when it holds a value, even 0.
    return fov.horizontal || fov.vertical || fov.diagonal;
}

// The first field of view of a result's fov set, as %h-fov%.
const char* FirstSet(const FieldOfViewRequest& fov) {
    // Falls through to %d-fov% when neither horizontal nor vertical is set. Its caller runs it
    // only after AnySet.
    return fov.horizontal ? "%h-fov%" : fov.vertical ? "%v-fov%" : "%d-fov%";
}

// The view's bound on its fields of view (flat's tangent across and down,
// cylindrical's down), as its row says.
std::string FovBoundBroken(const JobProjection& to) {
    // The rule on unknown views comes earlier in kRules, so a view reaching this rule's check
    // already has a row.
    const ViewRow& row = RowOf(to.view);
    const std::string view = "%to% " + std::string(row.names[0]);
    // When both bounds are positive, all three fields of view are held to the across bound.
    // Otherwise only the vertical one is held to the down bound. With a bound B, a field of view
    // of exactly B already breaks it.
    if (row.across.field_below > 0 && row.down.field_below > 0) {
        for (const std::optional<double>& fov :
             {to.fov.horizontal, to.fov.vertical, to.fov.diagonal}) {
            if (fov && *fov >= row.across.field_below) {
                return view + " needs fields of view under " + NumberText(row.across.field_below) +
                       " degrees";
            }
        }
    } else if (row.down.field_below > 0 && to.fov.vertical &&
               *to.fov.vertical >= row.down.field_below) {
        return view + " needs %v-fov% under " + NumberText(row.down.field_below) + " degrees";
    }
    return "";
}

// The first option given that a tile set has no place for, as %name%; "".
std::string TileMisfit(const JobRequest& r) {
    // Checked in this order, so width is named before height, geometry or compression when several
    // are given.
    const std::pair<JobField, const char*> misfits[] = {{JobField::kWidth, "%width%"},
                                                        {JobField::kHeight, "%height%"},
                                                        {JobField::kGeometry, "%geometry%"},
                                                        {JobField::kCompression, "%compression%"}};
    for (const auto& [field, name] : misfits) {
        if (r.Given(field)) {
            return name;
        }
    }
    return "";
}

bool NamesSixFaces(const std::string& name) {
    return name.find(kFacePlaceholder) != std::string::npos;
}

// Why a cube map's sizes do not make one face size, as v360's w and h give it
// (the image's width and height, its layout's blocks across and down) beside
// %face-size%; "" when they do.
std::string CubeSizeBroken(const JobRequest& r) {
    // Only a cube map made with a known layout is checked. A missing layout is refused by an
    // earlier rule.
    const ConversionJob& job = Job(r);
    if (!IntoCubeMap(r) || !job.to.layout) {
        return "";
    }
    const CubeLayout layout = *job.to.layout;
    const LayoutGrid grid = GridOf(layout);
    const std::string of = std::string(" of a ") + CubeLayoutName(layout) + " %OUTPUT% is ";
    struct Size {
        const char* name;
        int value;
        int blocks;
        const char* way;
    };
    // Each size divided by its blocks must give one face size. For a grid 3 across and 2 down,
    // width 1536 and height 1024 both give 512. Height 1000 gives 500 and is refused as
    // disagreeing.
    const Size sizes[] = {{"%face-size%", job.face_size, 1, ""},
                          {"%width%", job.width, grid.columns, " across"},
                          {"%height%", job.to.height, grid.rows, " high"}};
    const Size* first = nullptr;
    for (const Size& size : sizes) {
        // A size of 0 or below is not given and takes no part in the check.
        if (size.value <= 0) {
            continue;
        }
        // Divisibility is tested before the face size. Width 1000 in a grid 3 across stops here as
        // "a multiple of 3, not 1000".
        if (size.value % size.blocks != 0) {
            return size.name + of + std::to_string(size.blocks) + " faces" + size.way +
                   ": a multiple of " + std::to_string(size.blocks) + ", not " +
                   std::to_string(size.value);
        }
        const int face = size.value / size.blocks;
        // Each given size is also held to the largest face, even when it is the only one given.
        if (face > kMaxConvertFaceSize) {
            return std::string(size.name) + " " + std::to_string(size.value) + " gives faces of " +
                   std::to_string(face) + " in a " + CubeLayoutName(layout) + ", over " +
                   std::to_string(kMaxConvertFaceSize);
        }
        // Every later size is compared with the first one given, not with its neighbour.
        if (first == nullptr) {
            first = &size;
        } else if (first->value / first->blocks != face) {
            return std::string(first->name) + " " + std::to_string(first->value) + " and " +
                   size.name + " " + std::to_string(size.value) + " give faces of " +
                   std::to_string(first->value / first->blocks) + " and " + std::to_string(face) +
                   " in a " + CubeLayoutName(layout) + "; give one, or sizes that agree";
        }
    }
    return "";
}

// The first of a side's face order and turns that is not plain, as a reason
// names it, or "".
std::string UnplainFaces(const FramePacking& packing, const char* order, const char* turns) {
    // The face order is named first. The turns are named only when the order is plain and the
    // turns are not.
    if (std::strcmp(packing.face_order, "rludfb") != 0) {
        return order;
    }
    return std::strcmp(packing.face_turns, "000000") != 0 ? turns : "";
}

// Syntax rules come first, so a malformed face order or turn string is reported as malformed
// before a rule says where it does not apply.
const Rule kRules[] = {
    {{JobField::kInFaceOrder, JobField::kOutFaceOrder},
     [](const JobRequest& r) {
         // Either side being malformed breaks it. The reason below names the input side when both
         // are bad.
         return !IsFaceOrder(Job(r).input_frame.face_order) ||
                !IsFaceOrder(Job(r).output_frame.face_order);
     },
     [](const JobRequest& r) -> std::string {
         const bool in = !IsFaceOrder(Job(r).input_frame.face_order);
         const char* order = in ? Job(r).input_frame.face_order : Job(r).output_frame.face_order;
         return std::string(in ? "%in-forder%" : "%out-forder%") +
                " needs each of r, l, u, d, f and b once (rludfb, the default, is right, left, "
                "up, down, front, back), not \"" +
                order + "\"";
     }},
    {{JobField::kInFaceTurns, JobField::kOutFaceTurns},
     [](const JobRequest& r) {
         // Same pattern as the order rule: either side breaks it, and the input is reported first.
         return !IsFaceTurns(Job(r).input_frame.face_turns) ||
                !IsFaceTurns(Job(r).output_frame.face_turns);
     },
     [](const JobRequest& r) -> std::string {
         const bool in = !IsFaceTurns(Job(r).input_frame.face_turns);
         const char* turns = in ? Job(r).input_frame.face_turns : Job(r).output_frame.face_turns;
         return std::string(in ? "%in-frot%" : "%out-frot%") +
                " needs six digits 0 to 3, clockwise quarter-turns of the faces in their order "
                "(000000, the default), not \"" +
                turns + "\"";
     }},
    {{JobField::kInFaceOrder, JobField::kInFaceTurns, JobField::kFrom},
     [](const JobRequest& r) {
         // Refuses input face options for a panorama or view source, and for a cube map whose
         // known layout takes no face order. An auto source, or a cube map with no layout yet,
         // passes here.
         return !HasPlainFaces(Job(r).input_frame) &&
                (Job(r).from.IsPanorama() || Job(r).from.IsView() ||
                 (Job(r).from.IsCubeMap() && Job(r).from.layout &&
                  !TakesFaceOrder(*Job(r).from.layout)));
     },
     [](const JobRequest& r) -> std::string {
         return UnplainFaces(Job(r).input_frame, "%in-forder%", "%in-frot%") +
                " applies to a cube-map %INPUT% in c3x2, c6x1 or c1x6";
     }},
    {{JobField::kOutFaceOrder, JobField::kOutFaceTurns, JobField::kTo},
     [](const JobRequest& r) {
         // Output face options survive only when making a cube map whose layout takes a face
         // order. A tile set is refused, since IntoCubeMap is false for it.
         return !HasPlainFaces(Job(r).output_frame) &&
                !(IntoCubeMap(r) && Job(r).to.layout && TakesFaceOrder(*Job(r).to.layout));
     },
     [](const JobRequest& r) -> std::string {
         return UnplainFaces(Job(r).output_frame, "%out-forder%", "%out-frot%") +
                " applies to a cube-map %OUTPUT% in c3x2, c6x1 or c1x6";
     }},
    {{JobField::kRotationOrder},
     [](const JobRequest& r) { return !IsTurnOrder(Job(r).sampling.turn.order); },
     [](const JobRequest& r) -> std::string {
         // At most three characters are printed, even when the order holds more.
         const char* order = Job(r).sampling.turn.order;
         return "%rorder% needs each of y, p and r once (ypr, the default, turns by roll first "
                "and yaw last), not \"" +
                std::string(order, strnlen(order, 3)) + "\"";
     }},
    {{JobField::kLimits},
     [](const JobRequest& r) {
         // Written as a negated range, so a memory share that is NaN fails as well, since every
         // comparison with it is false.
         return r.largest_image_bytes < 0 || !(r.memory_share > 0 && r.memory_share <= 1);
     },
     [](const JobRequest&) -> std::string {
         return "%limits% need a largest image of 0 (none) or more bytes and a memory share "
                "above 0, at most 1";
     }},
    {{JobField::kTo},
     [](const JobRequest& r) {
         // Checks both sides for a projection with no row. The reason names the result's view when
         // it is unknown, else the source's.
         return (Job(r).to.IsView() && !FindViewRow(Job(r).to.view)) ||
                (Job(r).from.IsView() && !FindViewRow(Job(r).from.view));
     },
     [](const JobRequest& r) -> std::string {
         const ViewProjection view =
             Job(r).to.IsView() && !FindViewRow(Job(r).to.view) ? Job(r).to.view : Job(r).from.view;
         return "a view needs one of " + ViewNameList() + ", not view " +
                std::to_string(static_cast<int>(view));
     }},
    {{JobField::kTo},
     [](const JobRequest& r) { return IntoCubeMap(r) && !Job(r).to.layout; },
     [](const JobRequest&) -> std::string {
         // A result cube map must name its layout. Only a source may leave it to be found.
         return "a cube map made needs a layout; auto is for a source";
     }},
    // The source's side.
    {{JobField::kInHFov, JobField::kInVFov, JobField::kInDFov},
     [](const JobRequest& r) { return !FromView(r) && AnySet(Job(r).from.fov); },
     [](const JobRequest&) -> std::string {
         // Fields of view for the input are refused outright unless the source is a view.
         return "%in-h-fov%, %in-v-fov% and %in-d-fov% apply to a view %INPUT%: %from% flat, "
                "fisheye and the like";
     }},
    {{JobField::kFrom, JobField::kInHFov, JobField::kInVFov, JobField::kInDFov},
     [](const JobRequest& r) {
         // A view source that takes no field of view refuses one, as for fixed-part projections.
         return FromView(r) && !TakesFieldOfView(Job(r).from.view) && AnySet(Job(r).from.fov);
     },
     [](const JobRequest& r) -> std::string {
         return "%from% " + std::string(ViewProjectionName(Job(r).from.view)) +
                " shows a fixed part of the sphere; it takes no input field of view";
     }},
    {{JobField::kInHFov, JobField::kInVFov, JobField::kInDFov},
     [](const JobRequest& r) {
         const FieldOfViewRequest& fov = Job(r).from.fov;
         // The diagonal fixes both fields, so it conflicts with either of the others.
         return FromView(r) && fov.diagonal && (fov.horizontal || fov.vertical);
     },
     [](const JobRequest&) -> std::string {
         return "%in-d-fov% sets both fields of view; give it alone, or %in-h-fov% and "
                "%in-v-fov%";
     }},
    {{JobField::kLayout, JobField::kFrom},
     [](const JobRequest& r) { return FromView(r) && r.Given(JobField::kLayout); },
     [](const JobRequest& r) -> std::string {
         return "%layout% does not apply to %from% " +
                std::string(ViewProjectionName(Job(r).from.view));
     }},
    {{JobField::kGeometry, JobField::kFrom},
     [](const JobRequest& r) {
         // Geometry with a view source is refused here when the result is not a view. When the
         // result is a view, the later rule for views refuses it, so either way geometry stops.
         return FromView(r) && !IntoView(r) && r.Given(JobField::kGeometry);
     },
     [](const JobRequest& r) -> std::string {
         return "%geometry% does not apply to %from% " +
                std::string(ViewProjectionName(Job(r).from.view));
     }},
    {{JobField::kLayout, JobField::kFrom},
     [](const JobRequest& r) { return Job(r).from.IsPanorama() && r.Given(JobField::kLayout); },
     [](const JobRequest&) -> std::string {
         return "%layout% applies to a cube-map %INPUT%, not with %from% equirect";
     }},
    {{JobField::kLayout, JobField::kInput},
     [](const JobRequest& r) {
         // An empty input is not checked here. Otherwise a faces layout needs a name with the face
         // placeholder, since six files are read.
         return Job(r).from.IsCubeMap() && Job(r).from.layout == CubeLayout::kFaces &&
                !Job(r).input.empty() && !NamesSixFaces(Job(r).input);
     },
     [](const JobRequest&) -> std::string {
         return "%layout% faces needs an %INPUT% holding {face}, e.g. sky-{face}.png";
     }},
    // The result's side.
    {{JobField::kHFov, JobField::kVFov, JobField::kDFov},
     [](const JobRequest& r) { return !IntoView(r) && AnySet(Job(r).to.fov); },
     [](const JobRequest& r) -> std::string {
         // Names only the first field of view set, in the order h, v, d.
         return FirstSet(Job(r).to.fov) +
                std::string(" applies to a view %OUTPUT%: %to% flat, fisheye and the like");
     }},
    {{JobField::kWidth, JobField::kHeight, JobField::kFaceSize, JobField::kTo},
     [](const JobRequest& r) { return !CubeSizeBroken(r).empty(); },
     [](const JobRequest& r) { return CubeSizeBroken(r); }},
    {{JobField::kHeight, JobField::kWidth},
     [](const JobRequest& r) {
         // An unset width is taken at its default, so the height is held to half of what will be
         // used. Width 4096 needs height 2048, and height 2000 is refused.
         const int width = Job(r).width > 0 ? Job(r).width : kDefaultJobWidth;
         return IntoPanorama(r) && Job(r).to.height != 0 && Job(r).to.height != width / 2;
     },
     [](const JobRequest& r) -> std::string {
         const int width = Job(r).width > 0 ? Job(r).width : kDefaultJobWidth;
         return "%height% " + std::to_string(Job(r).to.height) + " with %width% " +
                std::to_string(width) + ": a panorama is twice as wide as high (%height% " +
                std::to_string(width / 2) + ")";
     }},
    {{JobField::kFaceSize, JobField::kGeometry},
     [](const JobRequest& r) {
         // A view is sampled at pixel centres, so both face size and geometry are refused. The
         // reason names face size when both are given.
         return IntoView(r) && (r.Given(JobField::kFaceSize) || r.Given(JobField::kGeometry));
     },
     [](const JobRequest& r) -> std::string {
         return std::string(r.Given(JobField::kFaceSize) ? "%face-size%" : "%geometry%") +
                " does not apply to a view (always pixel centres)";
     }},
    {{JobField::kTo, JobField::kHFov, JobField::kVFov, JobField::kDFov},
     [](const JobRequest& r) {
         // Same rule as for the source, on the result's view.
         return IntoView(r) && !TakesFieldOfView(Job(r).to.view) && AnySet(Job(r).to.fov);
     },
     [](const JobRequest& r) -> std::string {
         return "%to% " + std::string(ViewProjectionName(Job(r).to.view)) +
                " shows a fixed part of the sphere; it takes no field of view";
     }},
    {{JobField::kHFov, JobField::kVFov, JobField::kDFov},
     [](const JobRequest& r) {
         const FieldOfViewRequest& fov = Job(r).to.fov;
         // The diagonal rule for the result's fields of view.
         return IntoView(r) && fov.diagonal && (fov.horizontal || fov.vertical);
     },
     [](const JobRequest&) -> std::string {
         return "%d-fov% sets both fields of view; give it alone, or %h-fov% and %v-fov%";
     }},
    {{JobField::kTo, JobField::kHFov, JobField::kVFov, JobField::kDFov},
     [](const JobRequest& r) { return IntoView(r) && !FovBoundBroken(Job(r).to).empty(); },
     [](const JobRequest& r) { return FovBoundBroken(Job(r).to); }},
    {{JobField::kGeometry, JobField::kTo},
     [](const JobRequest& r) { return IntoCubeMap(r) && r.Given(JobField::kGeometry); },
     [](const JobRequest&) -> std::string {
         // A cube map result has one geometry, so naming any is refused.
         return "%geometry% applies to a panorama %OUTPUT%; a cube map is made with the "
                "centred geometry";
     }},
    {{JobField::kFaceSize, JobField::kTo},
     [](const JobRequest& r) {
         // Face size is allowed only for a cube map result or a tile set, which has its own
         // face-size range.
         return !IntoCubeMap(r) && !IntoTiles(r) && r.Given(JobField::kFaceSize);
     },
     [](const JobRequest&) -> std::string {
         return "%face-size% applies to a cube-map %OUTPUT% (%to% LAYOUT) only";
     }},
    {{JobField::kTo, JobField::kOutput},
     [](const JobRequest& r) {
         // Skipped when the output file is empty or the result goes to a result_sink. Otherwise a
         // six-face cube map needs the placeholder in its name.
         return IntoCubeMap(r) && Job(r).to.layout == CubeLayout::kFaces &&
                !Job(r).output.file.empty() && !Job(r).result_sink &&
                !NamesSixFaces(Job(r).output.file);
     },
     [](const JobRequest&) -> std::string {
         return "%to% faces needs an %OUTPUT% holding {face}, e.g. sky-{face}.png";
     }},
    // A tile set's.
    {{JobField::kTileSize, JobField::kFallbackSize, JobField::kTo},
     [](const JobRequest& r) {
         // Tile and fallback sizes without a tile set are refused. The reason names tile size when
         // both are given.
         return !IntoTiles(r) && (r.Given(JobField::kTileSize) || r.Given(JobField::kFallbackSize));
     },
     [](const JobRequest& r) -> std::string {
         return std::string(r.Given(JobField::kTileSize) ? "%tile-size%" : "%fallback-size%") +
                " applies to %to% tiles only";
     }},
    {{JobField::kFrom},
     [](const JobRequest& r) { return IntoTiles(r) && FromView(r); },
     [](const JobRequest& r) -> std::string {
         // A tile set's source must be a panorama, a cube map or auto, never a view.
         return "%from% of tiles needs auto, equirect or a cube layout, not " +
                std::string(ViewProjectionName(Job(r).from.view));
     }},
    {{JobField::kWidth, JobField::kHeight, JobField::kGeometry, JobField::kCompression},
     [](const JobRequest& r) { return IntoTiles(r) && !TileMisfit(r).empty(); },
     [](const JobRequest& r) -> std::string {
         // TileMisfit runs again for the reason, naming the first misfit in its own order.
         return TileMisfit(r) + " does not apply to %to% tiles (its finest faces are %face-size%)";
     }},
    {{JobField::kSixteenBits, JobField::kAlpha},
     [](const JobRequest& r) {
         // A tile set accepts only 8-bit samples with no alpha. The reason names the depth before
         // alpha.
         return IntoTiles(r) && (Job(r).format.depth != 8 || Job(r).format.keep_alpha);
     },
     [](const JobRequest& r) -> std::string {
         return std::string(Job(r).format.depth != 8 ? "%sixteen-bits%" : "%alpha%") +
                " does not apply to %to% tiles, which a browser shows as 8-bit RGB";
     }},
    {{JobField::kFormat},
     [](const JobRequest& r) {
         // A tile set's format is checked only when one is named.
         return IntoTiles(r) && r.tiles->format != nullptr && !IsTileFormat(*r.tiles->format);
     },
     [](const JobRequest& r) -> std::string {
         return "%format% of tiles needs " + TileFormatNames() + ", not " +
                std::string(r.tiles->format->name);
     }},
    // How it is sampled.
    {{JobField::kGeometry, JobField::kFilter, JobField::kSupersample, JobField::kYaw},
     [](const JobRequest& r) {
         // Exact geometry accepts only plain sampling. The reason picks the culprit in this order:
         // a filter other than nearest, then supersample, then the turns.
         return Job(r).geometry == PanoramaGeometry::kExact && !IsPlainSampling(Job(r).sampling);
     },
     [](const JobRequest& r) -> std::string {
         const SamplingOptions& sampling = Job(r).sampling;
         const std::string what =
             sampling.filter != SampleFilter::kNearest
                 ? "%filter% " + std::string(SampleFilterName(sampling.filter))
                 : (sampling.supersample != 1 ? "%supersample%" : "%yaw%, %pitch% and %roll%");
         return what +
                " samples at pixel and texel centres and needs %geometry% centred; %geometry% "
                "exact reads one texel per pixel with cube2latlon's scales";
     }},
    // A stream of frames.
    {{JobField::kFrameSize, JobField::kFormat},
     [](const JobRequest& r) { return Job(r).frames.raw && Job(r).frames.frame_width == 0; },
     [](const JobRequest&) -> std::string {
         // Raw frames carry no size of their own, so one must be given.
         return "raw frames (%format% rgb24 or gbrp) need %frame-size% WxH: they hold no "
                "header to say it";
     }},
    {{JobField::kFrameSize, JobField::kFormat},
     [](const JobRequest& r) { return !Job(r).frames.raw && Job(r).frames.frame_width != 0; },
     [](const JobRequest&) -> std::string {
         // A frame size given for a stream that is not raw is refused, since its header already
         // says it.
         return "%frame-size% tells the size of raw frames (%format% rgb24 or gbrp); a "
                "yuv4mpeg2 stream's header names its own";
     }},
    {{JobField::kFrom, JobField::kTo},
     [](const JobRequest& r) {
         // A stream of frames may neither come from nor go to a cube map. The reason names the
         // source side first.
         return Job(r).frames.asked && (Job(r).from.IsCubeMap() || IntoCubeMap(r));
     },
     [](const JobRequest& r) -> std::string {
         return std::string(Job(r).from.IsCubeMap() ? "%from%" : "%to%") +
                " a cube map takes single images; a stream's frames are a panorama or a view "
                "(equirect, eac, dfisheye, ...)";
     }},
    {{JobField::kSixteenBits, JobField::kAlpha},
     [](const JobRequest& r) {
         // Frames keep the stream's own depth and no alpha, so either image option is refused.
         return Job(r).frames.asked && (Job(r).format.depth != 8 || Job(r).format.keep_alpha);
     },
     [](const JobRequest& r) -> std::string {
         return std::string(Job(r).format.depth != 8 ? "%sixteen-bits%" : "%alpha%") +
                " applies to images; a stream's frames keep their own samples (8 to 16 bits, no "
                "alpha)";
     }},
    // What the output's format holds, as its row says.
    {{JobField::kFloats},
     [](const JobRequest& r) { return r.floats && !Job(r).format.codec->holds_floats; },
     [](const JobRequest& r) -> std::string {
         // Reached only when floats were asked and the chosen codec cannot hold them. The reason
         // lists the formats that can.
         const TImageCodec& codec = *Job(r).format.codec;
         return "%floats% are written as " +
                ListWrittenTitles([](const TImageCodec& row) { return row.holds_floats; }) + "; " +
                std::string(codec.title) +
                (codec.holds_sixteen_bits ? " holds u8 or u16" : " holds u8");
     },
     true},
    {{JobField::kSixteenBits, JobField::kAlpha},
     [](const JobRequest& r) {
         // FormatMistake is called first with empty names only to learn whether there is a
         // mistake. The call below repeats it with the field names for the reason.
         return !FormatMistake(Job(r).format, {"", ""}).empty();
     },
     [](const JobRequest& r) -> std::string {
         return FormatMistake(Job(r).format, {"%sixteen-bits%", "%alpha%"});
     },
     true},
};

}  // namespace

// Reads the same table Spelled uses, so a field's name here and its %name% in reasons always
// agree.
std::string_view JobFieldName(JobField field) { return kFieldNames[static_cast<size_t>(field)]; }

JobRefusal RefusalOf(const JobRequest& request, const JobFieldWords& words) {
    // Every range is checked before any rule. A value out of range is therefore reported even when
    // a rule would also refuse the job.
    for (const Range& range : kRanges) {
        const std::optional<double> value =
            range.applies(request) ? range.value(request) : std::nullopt;
        if (value && !Holds(range, *value, request)) {
            // Out-of-range compression and quality are marked like the rules flagged about_output.
            // Every other range is not.
            return {Spelled(Needs(range) + ", not " + NumberText(*value), words),
                    range.field == JobField::kCompression || range.field == JobField::kQuality};
        }
    }
    for (const Rule& rule : kRules) {
        if (rule.broken(request)) {
            return {Spelled(rule.reason(request), words), rule.about_output};
        }
    }
    // An empty refusal means the job passes every range and every rule.
    return {};
}

// Describes a field by the first row in kRanges that names it. Face size therefore gives the cube
// map's bound rather than the tile set's.
std::string FieldNeeds(JobField field, const JobFieldWords& words) {
    for (const Range& range : kRanges) {
        if (range.field == field) {
            return Spelled(Needs(range), words);
        }
    }
    // A field with no range gets a plain message built from its word directly, without Spelled.
    return std::string(words[static_cast<size_t>(field)]) + " needs a value";
}
