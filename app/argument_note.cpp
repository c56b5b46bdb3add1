// The argument note and the short usage of cube2latlon.
#include "app/argument_note.h"

std::string ArgumentNote(int argc, const char* const* argv) {
    // Any argument beyond the program name gives a note; argc of 0 or 1 gives "", so nothing is
    // printed.
    if (argc <= 1) {
        return "";
    }
    std::string note;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The first --help or -h stops the scan and puts the usage before the closing line, which
        // every non-empty note ends with.
        if (arg == "--help" || arg == "-h") {
            note =
                "Usage: cube2latlon\n"
                "Converts the cube cross cubemap1.png in the program's folder into the\n"
                "2048 x 1024 panorama latlon.png beside it, then shows it until Escape or a\n"
                "close of the window.\n";
            break;
        }
    }
    return note +
           "cube2latlon: takes no arguments and converts cubemap1.png in its own folder; "
           "cube2latlon-convert converts any file\n";
}
