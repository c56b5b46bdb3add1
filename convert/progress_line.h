// The converter's progress line on standard error: shown only when standard
// error is a terminal and the work has run for about a second, redrawn in place
// a few times a second, and wiped before any message line and at the end, so a
// message or the shell prompt never lands after a half-drawn line. With no
// terminal nothing extra is written. One progress line per process.
#pragma once

#include <atomic>
#include <string>

// Starts the line for files_total files (1: a single conversion, whose line shows
// the file and its percentage; more: a batch, whose line shows files done of
// files). Does nothing when standard error is not a terminal.
void StartProgressLine(int files_total);

// The single conversion's pass has begun on file: rows_done of rows_total rows.
// rows_done must stay valid until ProgressPassEnded.
void ProgressPassStarted(const std::string& file, int rows_total,
                         const std::atomic<int>* rows_done);
void ProgressPassEnded();

// One more file of a batch is finished, written or not.
void ProgressFileFinished();

// Wipes the line and stops redrawing it.
void StopProgressLine();

// Writes one line to standard error, wiping the progress line first if drawn.
void SayProgressAwareLine(const std::string& line);
