// The program's one pass of work: window, load, pass, time, save, then the viewer.
#pragma once

// Runs the conversion and hands over to the viewer; ends the program itself.
[[noreturn]] void RunConversion();
