// The system's part of reading standard input (standard_input_posix.cpp,
// standard_input_win32.cpp); the rest of the standard streams is portable.
#pragma once

#include <cstddef>

// Makes standard input ready to be read as bytes (binary mode where the C
// runtime would translate line ends) and gives its size when it is a regular
// file, else 0.
unsigned long long PrepareStandardInput();

// Reads up to bytes of standard input into data, again when a signal cut the
// read short: the count read, 0 at its end, or -1 with errno set.
long long ReadStandardInputPiece(char* data, size_t bytes);
