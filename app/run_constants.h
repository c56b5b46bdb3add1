// The fixed names and sizes of the conversion run: there is no configuration.
#pragma once

#include "projection/cross_sampler.h"

constexpr const char* kSourceFile = "cubemap1.png";
constexpr const char* kOutputFile = "latlon.png";
constexpr int kOutputCompression = 0;
constexpr int kEscapeKey = 27;
constexpr int kWindowDepth = 0;  // a window, not a full screen
constexpr int kWindowHertz = 60;
constexpr int kWindowFlags = 0;
