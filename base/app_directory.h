// The application directory: where the program's files live, worked out from the
// full path of the executable. Pure string code, so the rule can be tested alone,
// for either system's paths whichever system runs the tests.
#pragma once

#include <string>

// Whose path rules the executable's path follows.
enum class PathRules {
    kPosix,    // "/" separates; a backslash is an ordinary character of a name
    kWindows,  // "\" and "/" both separate; "C:" names a drive
};

// The rules of the system this build runs on.
#ifdef _WIN32
inline constexpr PathRules kNativePathRules = PathRules::kWindows;
#else
inline constexpr PathRules kNativePathRules = PathRules::kPosix;
#endif

// The executable's path up to its last separator. Under the Windows rules every
// backslash first becomes "/", and the separator is kept when the character
// before it is a colon (a drive root such as "C:/"). Under both, a separator
// that is the very first character is kept (the root "/"). Returns "" when the
// path holds no separator, meaning: leave the current directory as it is.
std::string ApplicationDirectory(const std::string& executable_path, PathRules rules);
