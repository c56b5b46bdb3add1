// An array whose samples lie as an image's (packed pixels, rows in order, the
// machine's byte order) is seen in place; any other is copied, walking it by
// its strides (a row whose samples lie packed is one memcpy).
#include "array_image.h"

#include <cstring>
#include <memory>
#include <optional>

#include "python_errors.h"

namespace py = pybind11;
namespace c2l = cube2latlon;

namespace {

template <typename T>
c2l::Image CopyIn(const py::array& array, int width, int height, int channels, c2l::SampleType type,
                  c2l::Encoding encoding) {
    c2l::Image image;
    const c2l::Status made = c2l::Image::Create(width, height, channels, type, encoding, image);
    if (!made.Ok()) {
        RaiseStatus(made, StatusSource::kArrays);
    }
    const auto* base = static_cast<const uint8_t*>(array.data());
    const py::ssize_t row_stride = array.strides(0);
    const py::ssize_t pixel_stride = array.strides(1);
    const py::ssize_t channel_stride = array.ndim() == 3 ? array.strides(2) : 0;
    const bool packed = channel_stride == static_cast<py::ssize_t>(sizeof(T)) || channels == 1;
    const bool rows_packed =
        packed && pixel_stride == static_cast<py::ssize_t>(sizeof(T)) * channels;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = base + y * row_stride;
        T* out = image.RowOf<T>(y);
        if (rows_packed) {
            std::memcpy(out, row, image.RowBytes());
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const uint8_t* pixel = row + x * pixel_stride;
            for (int c = 0; c < channels; ++c) {
                std::memcpy(&out[x * channels + c], pixel + c * channel_stride, sizeof(T));
            }
        }
    }
    return image;
}

// The array's samples seen in place, when they lie as an image's do: each
// pixel's channels packed, pixels packed along a row, rows a whole number of
// samples apart and in order. Nothing otherwise (a copy is needed).
template <typename T>
std::optional<c2l::Image> ViewOf(const py::array& array, int width, int height, int channels,
                                 c2l::SampleType type, c2l::Encoding encoding) {
    constexpr auto kSample = static_cast<py::ssize_t>(sizeof(T));
    const py::ssize_t row_stride = array.strides(0);
    const py::ssize_t pixel_stride = array.strides(1);
    const bool channels_packed = array.ndim() == 2 || channels == 1 || array.strides(2) == kSample;
    const bool pixels_packed = width == 1 || pixel_stride == kSample * channels;
    const py::ssize_t row_bytes = kSample * channels * width;
    const bool rows_in_order =
        height == 1 || (row_stride >= row_bytes && row_stride % kSample == 0);
    if (!channels_packed || !pixels_packed || !rows_in_order) {
        return std::nullopt;
    }
    c2l::Image image;
    const size_t stride = static_cast<size_t>(height == 1 ? row_bytes : row_stride);
    // The library only reads a source, so a read-only array is seen as well.
    const c2l::Status made = c2l::Image::View(const_cast<void*>(array.data()), width, height,
                                              channels, type, encoding, stride, image);
    if (!made.Ok()) {
        return std::nullopt;
    }
    return image;
}

template <typename T>
c2l::Image ViewOrCopy(const py::array& array, int width, int height, int channels,
                      c2l::SampleType type, c2l::Encoding encoding) {
    std::optional<c2l::Image> view = ViewOf<T>(array, width, height, channels, type, encoding);
    if (view) {
        return std::move(*view);
    }
    return CopyIn<T>(array, width, height, channels, type, encoding);
}

bool InMachineOrder(const py::array& array) { return array.dtype().attr("isnative").cast<bool>(); }

std::string ShapeText(const py::array& array) {
    std::string text = "(";
    for (py::ssize_t i = 0; i < array.ndim(); ++i) {
        text += (i > 0 ? ", " : "") + std::to_string(array.shape(i));
    }
    return text + (array.ndim() == 1 ? ",)" : ")");
}

}  // namespace

c2l::SampleType SampleTypeOfDtype(const py::dtype& dtype, const std::string& what) {
    const char kind = dtype.kind();
    const py::ssize_t size = dtype.itemsize();
    if (kind == 'u' && size == 1) {
        return c2l::SampleType::kU8;
    }
    if (kind == 'u' && size == 2) {
        return c2l::SampleType::kU16;
    }
    if (kind == 'f' && (size == 4 || size == 8)) {
        return c2l::SampleType::kF32;
    }
    RaiseOptionsError(what + " needs uint8, uint16, float32 or float64 samples, not " +
                      py::str(py::handle(dtype)).cast<std::string>());
}

c2l::Image ImageOfArray(py::handle object, const std::string& what, c2l::Encoding float_encoding) {
    if (!py::isinstance<py::array>(object)) {
        RaiseOptionsError(what + " needs a numpy array, not " +
                          py::str(py::type::of(object).attr("__name__")).cast<std::string>());
    }
    py::array array = py::reinterpret_borrow<py::array>(object);
    const c2l::SampleType type = SampleTypeOfDtype(array.dtype(), what);
    const bool shape_fits = (array.ndim() == 2 || array.ndim() == 3) &&
                            (array.ndim() == 2 || (array.shape(2) >= 1 && array.shape(2) <= 4));
    if (!shape_fits) {
        RaiseOptionsError(what +
                          " needs a shape of height x width or height x width x 1 to 4 "
                          "channels, not " +
                          ShapeText(array));
    }
    const py::ssize_t height = array.shape(0);
    const py::ssize_t width = array.shape(1);
    const int channels = array.ndim() == 3 ? static_cast<int>(array.shape(2)) : 1;
    // The logical size against the limits before any copy: an array of zero
    // strides may be far larger than the memory behind it.
    const c2l::Status fits = c2l::CheckImageSize(width, height, channels, type);
    if (!fits.Ok()) {
        RaiseOptionsError(what + ": " + fits.detail);
    }
    // Samples in the machine's byte order and type are seen in place where
    // they lie as an image's, copied otherwise; float64 and swapped bytes
    // take numpy's cast first.
    switch (type) {
        case c2l::SampleType::kU8:
            return ViewOrCopy<uint8_t>(array, int(width), int(height), channels, type,
                                       c2l::Encoding::kSrgb);
        case c2l::SampleType::kU16:
            if (InMachineOrder(array)) {
                return ViewOrCopy<uint16_t>(array, int(width), int(height), channels, type,
                                            c2l::Encoding::kSrgb);
            } else {
                const auto native = py::array_t<uint16_t, py::array::forcecast>::ensure(array);
                return CopyIn<uint16_t>(native, int(width), int(height), channels, type,
                                        c2l::Encoding::kSrgb);
            }
        case c2l::SampleType::kF32:
            break;
    }
    if (array.dtype().itemsize() == 4 && InMachineOrder(array)) {
        return ViewOrCopy<float>(array, int(width), int(height), channels, type, float_encoding);
    }
    const auto native = py::array_t<float, py::array::forcecast>::ensure(array);
    return CopyIn<float>(native, int(width), int(height), channels, type, float_encoding);
}

py::array ArrayOfImage(c2l::Image&& image) {
    const py::ssize_t bytes = c2l::BytesPerSample(image.Samples());
    const py::ssize_t channels = image.Channels();
    py::dtype dtype = image.Samples() == c2l::SampleType::kU8    ? py::dtype::of<uint8_t>()
                      : image.Samples() == c2l::SampleType::kU16 ? py::dtype::of<uint16_t>()
                                                                 : py::dtype::of<float>();
    const std::vector<py::ssize_t> shape{image.Height(), image.Width(), channels};
    if (image.Stride() != image.RowBytes()) {
        // Padded rows: a packed array, as numpy callers expect one.
        py::array packed(dtype, shape);
        auto* out = static_cast<uint8_t*>(packed.mutable_data());
        for (int y = 0; y < image.Height(); ++y) {
            std::memcpy(out + y * image.RowBytes(), image.Row(y), image.RowBytes());
        }
        return packed;
    }
    auto held = std::make_unique<c2l::Image>(std::move(image));
    const std::vector<py::ssize_t> strides{static_cast<py::ssize_t>(held->Stride()),
                                           bytes * channels, bytes};
    void* data = held->Row(0);
    py::capsule owner(held.get(), [](void* image) { delete static_cast<c2l::Image*>(image); });
    held.release();
    return py::array(dtype, shape, strides, data, owner);
}
