// Opening the file a load names: a stream on it when it is a regular file that
// can be read, otherwise the reason (cannot open, or not an image file at all).
// The system's calls live in source_file_posix.cpp and source_file_win32.cpp.
#pragma once

#include <memory>
#include <string>

#include "image/loader.h"
#include "image/stream.h"

// A stream on the file url names, or null with failure set (kCannotOpen with
// the system's reason, or kNotAFile saying what it is instead).
std::unique_ptr<TCStream> OpenSourceFile(const std::string& url, LoadFailure& failure);
