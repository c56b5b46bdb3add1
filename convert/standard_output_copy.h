// A stream of its own over standard output, for encoders that write a whole
// file there: closing it reports the last write's failure without closing
// descriptor 1 itself.
#pragma once

#include <cstdio>

// A binary stream over a duplicate of standard output, or null with errno set.
std::FILE* OpenStandardOutputCopy();
