// Keeps the screen saver and display power saving off while the window is open.
#pragma once

// display is the X Display of the window's connection.
void HoldOffScreenSaver(void* display);
void ReleaseScreenSaver();
