// The module's exceptions and the one way a failure becomes one. Every class
// derives from cube2latlon.Error and from the built-in a Python caller
// expects:
//   OptionsError(ValueError)    an option, shape or dtype that cannot be used
//   InputError(ValueError)      an array that is no usable cube map or panorama
//   ReadError(OSError)          a file that cannot be read or decoded
//   WriteError(OSError)         a file that cannot be written
//   InternalError(RuntimeError) not the caller's fault (memory, threads)
// The message is the converter's one line: "file: what is wrong".
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "cube2latlon/status.h"

// Adds the classes to module.
void DefineErrors(pybind11::module_& module);

// Where a status comes from: an array in memory, or files.
enum class StatusSource { kArrays, kFiles };

// Raises the exception of status (not kOk).
[[noreturn]] void RaiseStatus(const cube2latlon::Status& status, StatusSource source);
// Raises OptionsError with line.
[[noreturn]] void RaiseOptionsError(const std::string& line);
