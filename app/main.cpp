// cube2latlon's entry point: start-up, the decoder chain, then the conversion
// run. An error object that nothing else catches ends the program here.
#include <exception>

#include "app/conversion_run.h"
#include "base/error.h"
#include "base/process.h"
#include "image/loader.h"
#include "image/png_writer.h"

int main(int argc, char** argv) {
    StartUp(argc, argv);
    AddSignalCleanup(RemovePendingSaveTemporary);
    InstallPixmapLoaders();
    try {
        RunConversion();
    } catch (const std::exception& error) {
        ReportUncaughtError(error.what());
    }
}
