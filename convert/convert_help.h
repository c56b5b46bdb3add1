// The converter's texts for a person: the usage lines, --help and --version.
#pragma once

#include <string>

// The usage: one command per direction, each over two lines, and the batch; no
// final newline.
std::string UsageLine();
// The --help text: usage, options, limits, exit statuses, an example.
std::string HelpText();
// The --version text: "cube2latlon-convert <version>".
std::string VersionText();
