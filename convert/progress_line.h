// The converter's progress line on standard error: shown only when standard
// error is a terminal and the work has run for about a second, redrawn in place
// a few times a second, and wiped before any message line and at the end, so a
// message or the shell prompt never lands after a half-drawn line. With no
// terminal nothing extra is written. One progress line per process.
// It names the file and its phase with a percentage: "sky.png loading 40%"
// (the bytes of the source read), "converting 40%" (the faces grown, then the
// rows made, and with the encoder beside the pass the rows encoded too),
// "saving 40%" (the rows encoded; a Radiance or OpenEXR save, encoded whole,
// shows no percentage); a batch puts the files done first: "2 of 5 files,
// sky.png ...".
#pragma once

#include <string>

#include "engine/job_progress.h"

// Starts the line for files_total files (1: a single conversion; more: a
// batch). Does nothing when standard error is not a terminal.
void StartProgressLine(int files_total);

// The job on file has begun; its line reads progress (which must stay valid
// until ProgressJobEnded). The latest job begun and not ended is shown.
void ProgressJobStarted(const std::string& file, const JobProgress* progress);
void ProgressJobEnded(const JobProgress* progress);

// One more file of a batch is finished, written or not.
void ProgressFileFinished();

// Wipes the line and stops redrawing it.
void StopProgressLine();

// Writes one line to standard error, wiping the progress line first if drawn.
void SayProgressAwareLine(const std::string& line);
