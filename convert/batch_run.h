// A batch of the converter: every INPUT converted into one folder under its own
// stem with the output format's extension, each file exactly what a single run makes of it.
// The files are shared among the jobs (one file per worker at a time, the rest of
// the jobs inside each file's pass); a failing INPUT is reported on its own line
// and the others go on.
#pragma once

#include <string>
#include <vector>

#include "convert/convert_options.h"

// One single-run conversion of file_options.input into file_options.output with
// file_options.jobs threads; returns its exit status. It reports its own errors.
using ConvertOneFile = int (*)(const ConvertOptions& file_options);

// DIR/<stem of input><extension>: the folders and the last extension of input
// dropped. extension is the output format's (".png", ".hdr", ".exr").
std::string BatchOutputName(const std::string& out_dir, const std::string& input,
                            const std::string& extension);

// The extension of the files a batch writes in format.
std::string BatchExtension(const TImageCodec& format);

// Why the batch must not start, as one line without the program name, or "": an
// output would be one of the INPUTs (the same file however it is spelled), or two
// INPUTs would write the same output.
std::string BatchRefusal(const std::vector<std::string>& inputs, const std::string& out_dir,
                         const std::string& extension);

// Converts every input of options (options.jobs 0: every usable core). Returns 0
// when every file was written, otherwise the highest status among the failures.
int RunBatch(const ConvertOptions& options, ConvertOneFile convert);
