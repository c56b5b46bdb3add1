// cube2latlon's Python module (cube2latlon._native, re-exported by the
// package): read, write, convert and convert_file over the public C++ API,
// numpy arrays in and out. Each call turns its keywords into the API's
// options, releases the GIL for the work (which runs on the engine's
// threads, jobs=), stops it on Ctrl+C (KeyboardInterrupt) and raises the
// converter's one-line message on failure.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "array_image.h"
#include "cube2latlon/cube2latlon.h"
#include "module_docs.h"
#include "projection_names.h"
#include "python_errors.h"

namespace py = pybind11;
namespace c2l = cube2latlon;

namespace {

c2l::Projection NamedOrRefused(const std::string& name, ProjectionRole role) {
    const std::optional<c2l::Projection> projection = ProjectionNamed(name, role);
    if (!projection) {
        RaiseOptionsError(std::string(role == ProjectionRole::kSource ? "src" : "to") +
                          " needs one of " + ProjectionNames(role) + ", not \"" + name + "\"");
    }
    return *projection;
}

c2l::Filter FilterOrRefused(const std::string& name) {
    const std::optional<c2l::Filter> filter = c2l::FilterNamed(name);
    if (!filter) {
        RaiseOptionsError(
            "filter needs nearest, bilinear, bicubic, lanczos3, lagrange9, spline16, gaussian or "
            "mitchell, not \"" +
            name + "\"");
    }
    return *filter;
}

c2l::Geometry GeometryOrRefused(const std::string& name) {
    if (name == "auto") {
        return c2l::Geometry::kAuto;
    }
    if (name == "exact") {
        return c2l::Geometry::kExact;
    }
    if (name == "centred" || name == "centered" || name == "center") {
        return c2l::Geometry::kCentred;
    }
    RaiseOptionsError("geometry needs auto, exact or centred, not \"" + name + "\"");
}

bool AlphaOrRefused(const std::string& name) {
    if (name != "drop" && name != "keep") {
        RaiseOptionsError("alpha needs drop or keep, not \"" + name + "\"");
    }
    return name == "keep";
}

// The encoding float arrays are in: the package's colorspace words, its
// default already chosen.
c2l::Encoding EncodingOrRefused(const std::string& name) {
    if (name == "linear") {
        return c2l::Encoding::kLinear;
    }
    if (name != "srgb") {
        RaiseOptionsError("colorspace needs srgb or linear, not \"" + name + "\"");
    }
    return c2l::Encoding::kSrgb;
}

// What every conversion shares, from the keywords of convert and convert_file.
struct SharedKeywords {
    std::string filter;
    int supersample;
    double yaw, pitch, roll;
    std::string geometry;
    int width, height, face_size, jobs;
    std::string alpha;
    double h_fov, v_fov, d_fov;
    double in_h_fov, in_v_fov, in_d_fov;
    // v360's rorder, h_flip, v_flip, d_flip, h_offset, v_offset.
    std::string rorder = "ypr";
    bool h_flip = false, v_flip = false, d_flip = false;
    double h_offset = 0, v_offset = 0;
    // v360's ih_flip, iv_flip, in_trans, out_trans, in_forder, out_forder,
    // in_frot and out_frot, by those names (checked for their kinds in Python).
    py::dict frame;
};

// The frame keyword name, or fallback when it is not there.
template <typename Value>
Value FrameKeyword(const py::dict& frame, const char* name, Value fallback) {
    return frame.contains(name) ? frame[name].cast<Value>() : fallback;
}

c2l::ConvertOptions OptionsOf(const SharedKeywords& keywords) {
    c2l::ConvertOptions options;
    options.filter = FilterOrRefused(keywords.filter);
    options.supersample = keywords.supersample;
    options.yaw = keywords.yaw;
    options.pitch = keywords.pitch;
    options.roll = keywords.roll;
    options.rotation_order = keywords.rorder;
    options.h_flip = keywords.h_flip;
    options.v_flip = keywords.v_flip;
    options.d_flip = keywords.d_flip;
    options.h_offset = keywords.h_offset;
    options.v_offset = keywords.v_offset;
    options.ih_flip = FrameKeyword(keywords.frame, "ih_flip", false);
    options.iv_flip = FrameKeyword(keywords.frame, "iv_flip", false);
    options.in_trans = FrameKeyword(keywords.frame, "in_trans", false);
    options.out_trans = FrameKeyword(keywords.frame, "out_trans", false);
    options.in_forder = FrameKeyword(keywords.frame, "in_forder", options.in_forder);
    options.out_forder = FrameKeyword(keywords.frame, "out_forder", options.out_forder);
    options.in_frot = FrameKeyword(keywords.frame, "in_frot", options.in_frot);
    options.out_frot = FrameKeyword(keywords.frame, "out_frot", options.out_frot);
    options.geometry = GeometryOrRefused(keywords.geometry);
    options.width = keywords.width;
    options.height = keywords.height;
    options.face_size = keywords.face_size;
    options.jobs = keywords.jobs;
    options.keep_alpha = AlphaOrRefused(keywords.alpha);
    return options;
}

// src, with the fields of view a view source takes (given to anything else,
// refused).
c2l::Projection SourceOf(const std::string& src, const SharedKeywords& keywords) {
    c2l::Projection projection = NamedOrRefused(src, ProjectionRole::kSource);
    if (projection.IsView()) {
        projection.fov = {keywords.in_h_fov, keywords.in_v_fov, keywords.in_d_fov};
    } else if (keywords.in_h_fov != 0 || keywords.in_v_fov != 0 || keywords.in_d_fov != 0) {
        RaiseOptionsError(
            "in_h_fov, in_v_fov and in_d_fov apply to a view source: src=\"flat\", "
            "\"fisheye\" and the like");
    }
    return projection;
}

// to, with the fields of view a view takes (given to anything else, refused).
c2l::Projection ResultOf(const std::string& to, const SharedKeywords& keywords) {
    c2l::Projection projection = NamedOrRefused(to, ProjectionRole::kResult);
    if (projection.IsView()) {
        projection.fov = {keywords.h_fov, keywords.v_fov, keywords.d_fov};
    } else if (keywords.h_fov != 0 || keywords.v_fov != 0 || keywords.d_fov != 0 ||
               keywords.height != 0) {
        RaiseOptionsError(
            "height, h_fov, v_fov and d_fov apply to a view: to=\"flat\", "
            "\"fisheye\", \"cylindrical\" or \"mercator\"");
    }
    return projection;
}

// Warnings told from the engine's threads, kept until the GIL is back.
struct HeldWarnings {
    std::mutex turn;
    std::vector<std::string> lines;

    c2l::Callbacks Callbacks() {
        c2l::Callbacks callbacks;
        callbacks.warning = [this](const std::string& line) {
            const std::lock_guard<std::mutex> held(turn);
            lines.push_back(line);
        };
        return callbacks;
    }
    // As Python warnings of the module's Warning class.
    void Issue() const {
        if (lines.empty()) {
            return;
        }
        py::object category = py::module_::import("cube2latlon._native").attr("Warning");
        py::module_ warnings = py::module_::import("warnings");
        for (const std::string& line : lines) {
            warnings.attr("warn")(line, category, 2);
        }
    }
};

// Ctrl+C during a conversion. Python runs its signal handlers on the main
// thread, which waits in the conversion with the GIL released; so the thread
// that called looks at the signals between the pass's row strips (at most
// every kSignalLook), under the GIL. A handler that raises (KeyboardInterrupt)
// cancels the conversion, and its exception is raised once the call is back.
class SignalWatch {
  public:
    SignalWatch() : caller_(std::this_thread::get_id()) {}
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // The cancel callback: asked from any of the conversion's threads, one at
    // a time.
    bool Interrupted() {
        if (std::this_thread::get_id() != caller_ || raised_.load()) {
            return raised_.load();
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - last_look_ < kSignalLook) {
            return false;
        }
        last_look_ = now;
        const py::gil_scoped_acquire held;
        if (PyErr_CheckSignals() != 0) {
            PyErr_Fetch(&type_, &value_, &traceback_);
            raised_.store(true);
        }
        return raised_.load();
    }

    // With the GIL held: raises what a signal's handler raised, if one did.
    void RaiseIfInterrupted() {
        if (raised_.load()) {
            raised_.store(false);
            PyErr_Restore(type_, value_, traceback_);
            throw py::error_already_set();
        }
    }

  private:
    static constexpr std::chrono::milliseconds kSignalLook{20};
    std::thread::id caller_;
    std::atomic<bool> raised_{false};
    std::chrono::steady_clock::time_point last_look_{};
    PyObject* type_ = nullptr;  // the handler's exception, owned until restored
    PyObject* value_ = nullptr;
    PyObject* traceback_ = nullptr;
};

// The callbacks of a conversion: warnings held, Ctrl+C watched.
c2l::Callbacks CallbacksOf(HeldWarnings& warnings, SignalWatch& signals) {
    c2l::Callbacks callbacks = warnings.Callbacks();
    callbacks.cancel = [&signals] { return signals.Interrupted(); };
    return callbacks;
}

bool IsFaceMapping(py::handle object) { return py::isinstance<py::dict>(object); }

// The dtype of a face, as numpy names it.
std::string DtypeName(py::handle face) {
    if (!py::isinstance<py::array>(face)) {
        return "";
    }
    return py::str(py::reinterpret_borrow<py::array>(face).dtype()).cast<std::string>();
}

// Six faces hold one dtype: a mix would be converted without a word.
void RefuseMixedDtypes(const std::vector<py::handle>& faces) {
    const std::string first = DtypeName(faces.front());
    for (size_t face = 1; face < faces.size(); ++face) {
        const std::string other = DtypeName(faces[face]);
        if (!first.empty() && !other.empty() && other != first) {
            RaiseOptionsError(std::string("six faces need one dtype: the ") +
                              c2l::CubeFaceName(c2l::CubeFace(0)) + " face is " + first + ", the " +
                              c2l::CubeFaceName(static_cast<c2l::CubeFace>(face)) + " face " +
                              other);
        }
    }
}

// The images of a source: one array, or six faces (a dict by face name, or a
// list or tuple in face order); floats in float_encoding.
std::vector<c2l::Image> SourceImages(py::handle source, c2l::Encoding float_encoding) {
    std::vector<py::handle> faces;
    if (IsFaceMapping(source)) {
        const py::dict named = py::reinterpret_borrow<py::dict>(source);
        for (int face = 0; face < c2l::kCubeFaceCount; ++face) {
            const char* name = c2l::CubeFaceName(static_cast<c2l::CubeFace>(face));
            if (!named.contains(name)) {
                RaiseOptionsError(std::string("six faces need a dict with right, left, up, "
                                              "down, front and back; the ") +
                                  name + " face is missing");
            }
            faces.push_back(named[name]);
        }
        if (named.size() != c2l::kCubeFaceCount) {
            RaiseOptionsError(
                "six faces need a dict with right, left, up, down, front and "
                "back and nothing else");
        }
    } else if (py::isinstance<py::list>(source) || py::isinstance<py::tuple>(source)) {
        const py::sequence listed = py::reinterpret_borrow<py::sequence>(source);
        if (listed.size() != c2l::kCubeFaceCount) {
            RaiseOptionsError("six faces are six arrays, not " + std::to_string(listed.size()));
        }
        for (int face = 0; face < c2l::kCubeFaceCount; ++face) {
            faces.push_back(listed[face]);
        }
    } else {
        std::vector<c2l::Image> images;
        images.push_back(ImageOfArray(source, "image", float_encoding));
        return images;
    }
    RefuseMixedDtypes(faces);
    std::vector<c2l::Image> images;
    for (int face = 0; face < c2l::kCubeFaceCount; ++face) {
        images.push_back(ImageOfArray(
            faces[face],
            std::string("the ") + c2l::CubeFaceName(static_cast<c2l::CubeFace>(face)) + " face",
            float_encoding));
    }
    return images;
}

py::object Convert(py::handle image, const std::string& to, std::optional<std::string> src,
                   const SharedKeywords& keywords, py::object dtype,
                   const std::string& colorspace) {
    const bool six_in =
        IsFaceMapping(image) || py::isinstance<py::list>(image) || py::isinstance<py::tuple>(image);
    const c2l::Projection result = ResultOf(to, keywords);
    // The default source: six faces, a panorama for a cube map made, else a cross.
    const std::string source_name =
        src ? *src : (six_in ? "faces" : (result.IsCubeMap() ? "equirect" : "auto"));
    const c2l::Projection source = SourceOf(source_name, keywords);
    c2l::ConvertOptions options = OptionsOf(keywords);
    std::vector<c2l::Image> images = SourceImages(image, EncodingOrRefused(colorspace));
    options.samples = dtype.is_none() ? images.front().Samples()
                                      : SampleTypeOfDtype(py::dtype::from_args(dtype), "dtype");
    HeldWarnings warnings;
    SignalWatch signals;
    c2l::Output output;
    c2l::Status status;
    {
        const py::gil_scoped_release released;
        status =
            c2l::Convert(images, source, result, options, output, CallbacksOf(warnings, signals));
    }
    signals.RaiseIfInterrupted();
    warnings.Issue();
    if (!status.Ok()) {
        RaiseStatus(status, StatusSource::kArrays);
    }
    if (!(result.IsCubeMap() && result.layout == c2l::CubeMapLayout::kFaces)) {
        return ArrayOfImage(std::move(output.image));
    }
    py::dict faces;
    for (int face = 0; face < c2l::kCubeFaceCount; ++face) {
        faces[c2l::CubeFaceName(static_cast<c2l::CubeFace>(face))] =
            ArrayOfImage(std::move(output.faces[face]));
    }
    return faces;
}

// A file format by the name convert_file's format= takes: the converter's
// --format names and extensions.
c2l::FileFormat FileFormatNamed(const std::string& name) {
    const std::optional<c2l::FileFormat> format = c2l::FileFormatNamed(name);
    if (!format) {
        RaiseOptionsError("format needs " + c2l::FileFormatNames() + ", not \"" + name + "\"");
    }
    return *format;
}

// Whether every file input names reads as an image (six face files for a
// name holding {face}): after a refusal of the source, that tells a source
// that is no usable cube map or panorama from a file that cannot be read.
bool InputFilesRead(const std::string& input, bool six_faces) {
    const py::gil_scoped_release released;
    for (int face = 0; face < (six_faces ? c2l::kCubeFaceCount : 1); ++face) {
        std::string name = input;
        if (six_faces) {
            name.replace(name.find(c2l::kFacePlaceholder),
                         std::string(c2l::kFacePlaceholder).size(),
                         c2l::CubeFaceName(static_cast<c2l::CubeFace>(face)));
        }
        c2l::Image image;
        if (!c2l::ReadImage(name, image).Ok()) {
            return false;
        }
    }
    return true;
}

void ConvertFile(const std::string& input, const std::string& output, const std::string& to,
                 std::optional<std::string> src, const SharedKeywords& keywords, int depth,
                 int compression, int quality, std::optional<std::string> format) {
    c2l::ConvertFileOptions options;
    options.to = ResultOf(to, keywords);
    const bool faces_in = input.find(c2l::kFacePlaceholder) != std::string::npos;
    const std::string source_name =
        src ? *src : (options.to.IsCubeMap() ? "equirect" : (faces_in ? "faces" : "auto"));
    options.from = SourceOf(source_name, keywords);
    options.convert = OptionsOf(keywords);
    if (depth != 8 && depth != 16) {
        RaiseOptionsError("depth needs 8 or 16, not " + std::to_string(depth));
    }
    options.write.compression = compression;
    options.write.quality = quality;
    options.write.metadata = c2l::PanoramaTags::kAuto;  // as the converter writes its files
    if (format) {
        options.write.format = FileFormatNamed(*format);
    }
    c2l::FileFormat kind = options.write.format;
    if (kind == c2l::FileFormat::kByExtension) {
        const c2l::Status known = c2l::FormatOfPath(output, kind);
        if (!known.Ok()) {
            RaiseStatus(known, StatusSource::kFiles);
        }
    }
    const c2l::FormatHolds holds = c2l::WhatFormatHolds(kind);
    const bool holds_sixteen = holds.sixteen_bits;
    const bool holds_floats = holds.floats && !holds.eight_bits;
    if (depth == 16 && !holds_sixteen) {
        RaiseOptionsError(
            "depth 16 is for PNG or TIFF output; Radiance HDR and OpenEXR hold floats");
    }
    options.convert.samples = holds_floats  ? c2l::SampleType::kF32
                              : depth == 16 ? c2l::SampleType::kU16
                                            : c2l::SampleType::kU8;
    HeldWarnings warnings;
    SignalWatch signals;
    c2l::Status status;
    {
        const py::gil_scoped_release released;
        status = c2l::ConvertFile(input, output, options, CallbacksOf(warnings, signals));
    }
    signals.RaiseIfInterrupted();
    warnings.Issue();
    const bool six_in =
        options.from.IsCubeMap() && options.from.layout == c2l::CubeMapLayout::kFaces;
    if (status.kind == c2l::Status::kBadInput && InputFilesRead(input, six_in)) {
        // The files are images, but no usable source: convert's fault for the
        // same arrays, and its exception.
        RaiseStatus(status, StatusSource::kArrays);
    }
    if (!status.Ok()) {
        RaiseStatus(status, StatusSource::kFiles);
    }
}

py::array Read(const std::string& path) {
    c2l::Image image;
    std::string notice;
    c2l::Status status;
    {
        const py::gil_scoped_release released;
        status = c2l::ReadImage(path, image, &notice);
    }
    if (!status.Ok()) {
        RaiseStatus(status, StatusSource::kFiles);
    }
    HeldWarnings warnings;
    if (!notice.empty()) {
        warnings.lines.push_back(notice);
    }
    warnings.Issue();
    return ArrayOfImage(std::move(image));
}

// The converter's --metadata words.
c2l::PanoramaTags PanoramaTagsOrRefused(const std::string& name) {
    if (name == "auto") {
        return c2l::PanoramaTags::kAuto;
    }
    if (name == "gpano") {
        return c2l::PanoramaTags::kGPano;
    }
    if (name == "none") {
        return c2l::PanoramaTags::kNone;
    }
    RaiseOptionsError("metadata needs auto, gpano or none, not \"" + name + "\"");
}

// The encoding of a float array written, by colorspace or by default as the
// file holds floats: linear light into Radiance, OpenEXR and float TIFF, so
// their values are written as they are; sRGB into the others, so they are
// scaled to the file's integers without being encoded again.
c2l::Encoding WrittenEncoding(const std::string& path, const std::string& colorspace) {
    if (!colorspace.empty()) {
        return EncodingOrRefused(colorspace);
    }
    c2l::FileFormat format = c2l::FileFormat::kByExtension;
    if (!c2l::FormatOfPath(path, format).Ok()) {
        return c2l::Encoding::kSrgb;  // WriteImage refuses the name
    }
    return c2l::WhatFormatHolds(format).floats ? c2l::Encoding::kLinear : c2l::Encoding::kSrgb;
}

void Write(const std::string& path, py::handle array, std::optional<int> depth, int compression,
           int quality, const std::string& metadata, const std::string& colorspace) {
    c2l::WriteOptions options;
    options.metadata = PanoramaTagsOrRefused(metadata);
    c2l::Image image = ImageOfArray(array, "image", WrittenEncoding(path, colorspace));
    options.png_depth = depth.value_or(0);
    options.compression = compression;
    options.quality = quality;
    c2l::Status status;
    {
        const py::gil_scoped_release released;
        status = c2l::WriteImage(path, image, options);
    }
    if (!status.Ok()) {
        RaiseStatus(status, StatusSource::kFiles);
    }
}

// tiles: the tile set cube2latlon-convert --to tiles makes, by its names.
void TileSet(const std::string& input, const std::string& output, const std::string& viewer,
             int tile_size, int face_size, int fallback_size, const std::string& format,
             int quality, const std::string& viewer_base, bool force,
             std::optional<std::string> src, const std::string& filter, double yaw, double pitch,
             double roll, int jobs) {
    c2l::TileSetOptions options;
    options.viewer = viewer;
    options.tile_size = tile_size;
    options.face_size = face_size;
    options.fallback_size = fallback_size;
    options.format = FileFormatNamed(format);
    options.quality = quality;
    options.viewer_base = viewer_base;
    options.force = force;
    const bool faces_in = input.find(c2l::kFacePlaceholder) != std::string::npos;
    options.from =
        NamedOrRefused(src ? *src : (faces_in ? "faces" : "auto"), ProjectionRole::kSource);
    options.convert.filter = FilterOrRefused(filter);
    options.convert.yaw = yaw;
    options.convert.pitch = pitch;
    options.convert.roll = roll;
    options.convert.jobs = jobs;
    HeldWarnings warnings;
    SignalWatch signals;
    c2l::Status status;
    {
        const py::gil_scoped_release released;
        status = c2l::MakeTileSet(input, output, options, CallbacksOf(warnings, signals));
    }
    signals.RaiseIfInterrupted();
    warnings.Issue();
    if (!status.Ok()) {
        RaiseStatus(status, StatusSource::kFiles);
    }
}

}  // namespace

// doc with @VIEWS@ as the views the library names ("flat, fisheye, ... or
// tsp"), its paragraph wrapped again at 79 columns under its indent. Kept for
// the module's life, as pybind11 keeps the pointer.
static const char* DocWithViews(const char* doc) {
    static std::string made;
    std::vector<std::string> views;
    for (const c2l::ProjectionName& name : c2l::ProjectionNames()) {
        if (name.own && name.projection.IsView()) {
            views.push_back(name.name);
        }
    }
    std::string list;
    for (size_t i = 0; i < views.size(); ++i) {
        list.append(i == 0 ? "" : i + 1 == views.size() ? " or " : ", ").append(views[i]);
    }
    made = doc;
    const size_t at = made.find("@VIEWS@");
    if (at == std::string::npos) {
        return doc;
    }
    // The paragraph from the line holding the list to its blank-free end, as words.
    const size_t line = made.rfind('\n', at) + 1;
    const size_t indent = made.find_first_not_of(' ', made.find("  ", line + 2)) - line;
    size_t end = made.find("\n  ", at);
    while (end != std::string::npos &&
           made.compare(end + 1, indent, std::string(indent, ' ')) == 0) {
        end = made.find("\n  ", end + 1);
    }
    std::string words = made.substr(line, end - line);
    words.replace(words.find("@VIEWS@"), 7, list);
    std::string wrapped;
    size_t column = 0;
    size_t from = 0;
    const std::string head = words.substr(0, indent);
    wrapped = head;
    column = indent;
    from = words.find_first_not_of(' ', indent);
    while (from < words.size()) {
        const size_t space = std::min(words.find_first_of(" \n", from), words.size());
        const std::string word = words.substr(from, space - from);
        if (column > indent && column + 1 + word.size() > 79) {
            wrapped.append("\n").append(indent, ' ');
            column = indent;
        } else if (column > indent) {
            wrapped += ' ';
            ++column;
        }
        wrapped += word;
        column += word.size();
        from = words.find_first_not_of(" \n", space);
        if (from == std::string::npos) {
            break;
        }
    }
    made.replace(line, end - line, wrapped);
    return made.c_str();
}

PYBIND11_MODULE(_native, module) {
    // The docstrings carry their own signatures, worded as the converter's help.
    py::options options;
    options.disable_function_signatures();
    module.doc() = kModuleDoc;
    module.attr("__version__") = c2l::Version();
    DefineErrors(module);
    module.add_object("Warning",
                      py::handle(PyErr_NewExceptionWithDoc(
                          "cube2latlon.Warning",
                          "A source converted all the same has something a person should know.",
                          PyExc_UserWarning, nullptr)));
    module.def("read", &Read, py::arg("path"), kReadDoc);
    module.def("write", &Write, py::arg("path"), py::arg("image"), py::kw_only(),
               py::arg("depth") = py::none(),
               py::arg("compression") = c2l::WriteOptions{}.compression, py::arg("quality") = 90,
               py::arg("metadata") = "auto", py::arg("colorspace") = "", kWriteDoc);
    module.def(
        "convert",
        [](py::handle image, const std::string& to, std::optional<std::string> src,
           const std::string& filter, int supersample, double yaw, double pitch, double roll,
           int width, int height, int face_size, double h_fov, double v_fov, double d_fov,
           double in_h_fov, double in_v_fov, double in_d_fov, const std::string& geometry,
           py::object dtype, const std::string& alpha, int jobs, const std::string& colorspace,
           const std::string& rorder, bool h_flip, bool v_flip, bool d_flip, double h_offset,
           double v_offset, const py::dict& frame) {
            return Convert(
                image, to, src,
                {filter,    supersample, yaw,    pitch,  roll,   geometry, width,    height,
                 face_size, jobs,        alpha,  h_fov,  v_fov,  d_fov,    in_h_fov, in_v_fov,
                 in_d_fov,  rorder,      h_flip, v_flip, d_flip, h_offset, v_offset, frame},
                dtype, colorspace);
        },
        py::arg("image"), py::arg("to") = "equirect", py::arg("src") = py::none(), py::kw_only(),
        py::arg("filter") = "bicubic", py::arg("supersample") = 1, py::arg("yaw") = 0.0,
        py::arg("pitch") = 0.0, py::arg("roll") = 0.0, py::arg("width") = 2048,
        py::arg("height") = 0, py::arg("face_size") = 0, py::arg("h_fov") = 0.0,
        py::arg("v_fov") = 0.0, py::arg("d_fov") = 0.0, py::arg("in_h_fov") = 0.0,
        py::arg("in_v_fov") = 0.0, py::arg("in_d_fov") = 0.0, py::arg("geometry") = "auto",
        py::arg("dtype") = py::none(), py::arg("alpha") = "drop", py::arg("jobs") = 0,
        py::arg("colorspace") = "linear", py::arg("rorder") = "ypr", py::arg("h_flip") = false,
        py::arg("v_flip") = false, py::arg("d_flip") = false, py::arg("h_offset") = 0.0,
        py::arg("v_offset") = 0.0, py::arg("frame") = py::dict(), DocWithViews(kConvertDoc));
    module.def(
        "convert_file",
        [](const std::string& input, const std::string& output, const std::string& to,
           std::optional<std::string> src, const std::string& filter, int supersample, double yaw,
           double pitch, double roll, int width, int height, int face_size, double h_fov,
           double v_fov, double d_fov, double in_h_fov, double in_v_fov, double in_d_fov,
           const std::string& geometry, int depth, const std::string& alpha, int compression,
           int quality, std::optional<std::string> format, int jobs, const std::string& rorder,
           bool h_flip, bool v_flip, bool d_flip, double h_offset, double v_offset,
           const py::dict& frame) {
            ConvertFile(
                input, output, to, src,
                {filter,    supersample, yaw,    pitch,  roll,   geometry, width,    height,
                 face_size, jobs,        alpha,  h_fov,  v_fov,  d_fov,    in_h_fov, in_v_fov,
                 in_d_fov,  rorder,      h_flip, v_flip, d_flip, h_offset, v_offset, frame},
                depth, compression, quality, format);
        },
        py::arg("input"), py::arg("output"), py::kw_only(), py::arg("to") = "equirect",
        py::arg("src") = py::none(), py::arg("filter") = "bicubic", py::arg("supersample") = 1,
        py::arg("yaw") = 0.0, py::arg("pitch") = 0.0, py::arg("roll") = 0.0,
        py::arg("width") = 2048, py::arg("height") = 0, py::arg("face_size") = 0,
        py::arg("h_fov") = 0.0, py::arg("v_fov") = 0.0, py::arg("d_fov") = 0.0,
        py::arg("in_h_fov") = 0.0, py::arg("in_v_fov") = 0.0, py::arg("in_d_fov") = 0.0,
        py::arg("geometry") = "auto", py::arg("depth") = 8, py::arg("alpha") = "drop",
        py::arg("compression") = c2l::WriteOptions{}.compression, py::arg("quality") = 90,
        py::arg("format") = py::none(), py::arg("jobs") = 0, py::arg("rorder") = "ypr",
        py::arg("h_flip") = false, py::arg("v_flip") = false, py::arg("d_flip") = false,
        py::arg("h_offset") = 0.0, py::arg("v_offset") = 0.0, py::arg("frame") = py::dict(),
        kConvertFileDoc);
    module.def("tiles", &TileSet, py::arg("input"), py::arg("output"), py::kw_only(),
               py::arg("viewer") = "pannellum", py::arg("tile_size") = 512,
               py::arg("face_size") = 0, py::arg("fallback_size") = 1024,
               py::arg("format") = "jpeg", py::arg("quality") = 75, py::arg("viewer_base") = "",
               py::arg("force") = false, py::arg("src") = py::none(), py::arg("filter") = "bicubic",
               py::arg("yaw") = 0.0, py::arg("pitch") = 0.0, py::arg("roll") = 0.0,
               py::arg("jobs") = 0, kTilesDoc);
}
