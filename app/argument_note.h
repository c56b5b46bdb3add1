// What cube2latlon says about arguments it was given. It takes none and goes on
// converting cubemap1.png whatever they are; the note keeps someone who typed
// "cube2latlon other.png" from thinking other.png was converted.
#pragma once

#include <string>

// The text for stderr: "" without arguments; otherwise one line saying that
// the program takes none and that cube2latlon-convert converts any file, after
// a short usage when one of them is --help or -h.
std::string ArgumentNote(int argc, const char* const* argv);
