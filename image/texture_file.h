// A texture container's bytes, laid out whole in memory by its writer, saved
// as one file that replaces the old one only when whole (image/output_file.h).
#pragma once

#include <string>

#include "image/save_failure.h"

// False with failure saying why; an existing file is then as it was.
bool SaveTextureBytes(const std::string& bytes, const std::string& path, SaveFailure& failure);
