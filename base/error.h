// Error objects raised inside the image and platform layers, and by the process
// itself. An error carries one line of text; one that nothing catches is reported by the
// program's top level (text on stderr, exit handlers, status 255).
#pragma once

#include <stdexcept>
#include <string>

class TError : public std::runtime_error {
  public:
    explicit TError(const std::string& text) : std::runtime_error(text) {}
};

// A stream read that got no bytes where bytes were required, or a write that
// the file system did not accept.
class TStreamError : public TError {
  public:
    using TError::TError;
};

// Pixel memory could not be had (or was refused as unreasonably large).
class TAllocationError : public TError {
  public:
    using TError::TError;
};
