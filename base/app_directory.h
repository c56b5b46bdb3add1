// The application directory: where the program's files live, worked out from the
// full path of the executable. Pure string code, so the rule can be tested alone.
#pragma once

#include <string>

// The executable's path with every backslash turned into "/", up to its last "/".
// The separator itself is kept when the character before it is a colon (a drive
// root such as "C:/") or when it is the very first character (the root "/"), so a
// root directory keeps its slash. Returns "" when the path holds no separator,
// meaning: leave the current directory as it is.
std::string ApplicationDirectory(const std::string& executable_path);
