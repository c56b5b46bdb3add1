// The application title, which the window shows and the run never changes.
#pragma once

// "Quenrode Application".
const char* ApplicationTitle();
