// cube2latlon's entry point: start-up, a CUBE2LATLON_CPU it cannot honour refused,
// the note on arguments it does not take, the decoder chain, then the conversion
// run. An error object that nothing else catches ends the program here.
#include <cstdio>
#include <exception>
#include <string>

#include "app/argument_note.h"
#include "app/conversion_run.h"
#include "base/cpu_path.h"
#include "base/error.h"
#include "base/exit_status.h"
#include "base/process.h"
#include "image/loader.h"
#include "image/output_file.h"

int main(int argc, char** argv) {
    StartUp(argc, argv);
    const std::string cpu_refusal = CpuPathRefusal();
    if (!cpu_refusal.empty()) {
        std::fprintf(stderr, "cube2latlon: %s\n", cpu_refusal.c_str());
        EndProgram(kStatusUncaughtError);
    }
    std::fputs(ArgumentNote(argc, argv).c_str(), stderr);
    AddSignalCleanup(RemovePendingSaveTemporary);
    InstallPixmapLoaders();
    try {
        RunConversion();
    } catch (const std::exception& error) {
        ReportUncaughtError(error.what());
    }
}
