// The OpenGL 1.1 header for the drawing files of platform/, on either system:
// Windows' gl.h needs windows.h before it and stops at 1.1, so the one later
// name the drawing uses is given here.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#endif
#include <GL/gl.h>

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
