// Start-up facts other platform files need.
#pragma once

// "Quenrode Application": the window's title.
const char* ApplicationTitle();
