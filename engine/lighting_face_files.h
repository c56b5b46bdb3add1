// A lighting cube written as image files, one a face of every level, for
// engines that load images: OUTPUT names each with {face} (the face's name in
// the job's naming) and {level} (the level's index from 0, the largest), in a
// format of floats (OpenEXR, Radiance HDR, TIFF), linear light. Each level's
// six files are replaced together, as a cube map's faces are.
#pragma once

#include <string>
#include <string_view>

#include "engine/status.h"
#include "image/cube_mip_chain.h"
#include "projection/face_model.h"

constexpr std::string_view kLevelPlaceholder = "{level}";

// Whether name asks for face files (it holds {face}).
bool NamesFaceFiles(const std::string& name);

// What cannot be written so, in one line ("" when all can): a format that
// holds no floats, {level} missing from a chain of more than one level.
std::string FaceFilesMistake(const std::string& pattern, const std::string& name, int levels);

Status SaveFaceFiles(const TCubeMipChain& chain, const std::string& pattern, FaceNaming naming);
