// cube2latlon's entry point: start-up, the note on arguments it does not take,
// the decoder chain, then the conversion run. An error object that nothing else
// catches ends the program here.
#include <cstdio>
#include <exception>

#include "app/argument_note.h"
#include "app/conversion_run.h"
#include "base/error.h"
#include "base/process.h"
#include "image/loader.h"
#include "image/output_file.h"

int main(int argc, char** argv) {
    StartUp(argc, argv);
    std::fputs(ArgumentNote(argc, argv).c_str(), stderr);
    AddSignalCleanup(RemovePendingSaveTemporary);
    InstallPixmapLoaders();
    try {
        RunConversion();
    } catch (const std::exception& error) {
        ReportUncaughtError(error.what());
    }
}
