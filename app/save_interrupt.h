// Ctrl-C, a hang-up or a kill while the converter saves: the half-written
// temporary beside OUTPUT is removed before the process ends by the signal.
#pragma once

// Installs the handlers for SIGINT, SIGTERM and SIGHUP. Each removes the
// temporary of a save in progress, if any, and then ends the process by the
// same signal with its default action (exit status 128 + signal).
void InstallSaveInterruptCleanup();
