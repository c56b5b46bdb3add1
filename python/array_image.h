// numpy arrays as the library's images and back. An array is height x width
// (grey) or height x width x channels (1 grey, 2 grey and alpha, 3 RGB, 4
// RGBA), of uint8 or uint16 (sRGB) or float32 or float64 (float64 is
// converted; their encoding as the caller says), in any strides or byte
// order. An image comes back as a new array height x width x channels that
// holds its own samples.
#pragma once

#include <pybind11/numpy.h>

#include <string>

#include "cube2latlon/image.h"

// The image of array: a view of its samples where they lie as an image's
// (then array must outlive the image, which only reads them), a copy
// otherwise; floats in float_encoding. OptionsError naming what (e.g. "image",
// "the right face") for a shape or dtype that cannot be one, or a size over
// the library's limits (said before any copy). Call with the GIL held.
cube2latlon::Image ImageOfArray(pybind11::handle array, const std::string& what,
                                cube2latlon::Encoding float_encoding);

// The sample type a numpy dtype asks for (uint8, uint16, float32, float64 as
// float32); OptionsError otherwise.
cube2latlon::SampleType SampleTypeOfDtype(const pybind11::dtype& dtype, const std::string& what);

// A new array over image's samples, taken from it (no copy when its rows are
// packed).
pybind11::array ArrayOfImage(cube2latlon::Image&& image);
