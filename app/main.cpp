// cube2latlon's entry point: start-up, the decoder chain, then the conversion
// run. An error object that nothing else catches ends the program here.
#include <exception>

#include "app/conversion_run.h"
#include "image/error.h"
#include "image/loader.h"
#include "image/png_writer.h"
#include "platform/platform.h"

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
