// The exit statuses of both programs: one name for each outcome a caller can
// act on. cube2latlon uses the first three (and 255 for an uncaught error);
// cube2latlon-convert all but the last, as its --help states (64 and 70 are
// EX_USAGE and EX_SOFTWARE of sysexits.h). A fatal signal ends either program
// by the signal itself.
#pragma once

constexpr int kStatusConverted = 0;    // the panorama was written (or Escape ended the run)
constexpr int kStatusBadInput = 1;     // the source cannot be read or is not a usable cube cross
constexpr int kStatusCannotWrite = 2;  // the panorama cannot be written
constexpr int kStatusUsage = 64;       // the command line is wrong
constexpr int kStatusInternal = 70;    // e.g. the panorama's memory could not be had
constexpr int kStatusUncaughtError = 255;  // an error object nothing caught
