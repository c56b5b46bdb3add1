// Status: how a conversion ended, in the one shape every failure takes, of
// loading, saving and converting alike: its kind, the file it concerns and the
// phrase a person reads after the file's name. It is the public
// cube2latlon::Status (include/cube2latlon/status.h), so the engine's failures
// reach a caller of the library as they are. DescribeStatus words it; a front
// end adds its own name in front and chooses its exit status by kind.
#pragma once

#include <string>

#include "cube2latlon/status.h"

using Status = cube2latlon::Status;

// A failure from a line that already names its file ("name: what is wrong"):
// the name is split off when the line starts with it.
Status StatusOfLine(Status::Kind kind, const std::string& file, const std::string& line);

// One line: "file: detail", or the detail alone when no file is named.
inline std::string DescribeStatus(const Status& status) { return cube2latlon::Describe(status); }
