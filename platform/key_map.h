// Translation of GLFW key numbers into the virtual-key codes the program tests
// (Escape = 27, 'A'..'Z' = 65..90, ...). A plain table: no GLFW calls.
#pragma once

// The virtual-key code for a GLFW key number, or 0 for a key that has none.
int VirtualKeyFromGlfwKey(int glfw_key);
