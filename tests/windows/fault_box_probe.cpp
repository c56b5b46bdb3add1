// A stand-in for the window program that faults on purpose, for the test of the
// fault box under Wine: the window program's start-up and window, an exit
// handler that says on stdout that it ran, then the fault named by the first
// argument (access, divide, illegal, breakpoint). Built for the tests alone: the
// shipped program has no way to fault on request.
#include <fcntl.h>
#include <intrin.h>
#include <io.h>

#include <cstdio>
#include <cstring>

#include "base/process.h"
#include "platform/platform.h"

namespace {

// Read through volatile, so the compiler cannot see the fault coming.
int* volatile g_nowhere = nullptr;
volatile int g_dividend = 7;  // not 1: 1 / x is compiled without a division
volatile int g_zero = 0;

void Fault(const char* kind) {
    if (std::strcmp(kind, "access") == 0) {
        *g_nowhere = 1;
    } else if (std::strcmp(kind, "divide") == 0) {
        std::printf("%d\n", g_dividend / g_zero);
    } else if (std::strcmp(kind, "illegal") == 0) {
        __builtin_trap();
    } else if (std::strcmp(kind, "breakpoint") == 0) {
        __debugbreak();
    }
}

}  // namespace

int main(int argc, char** argv) {
    StartUp(argc, argv);
    // Lines end in "\n" alone, as the test reads them.
    _setmode(_fileno(stdout), _O_BINARY);
    if (!OpenGraphics(2048, 1024, 0, 60, 0)) {
        std::fprintf(stderr, "fault_box_probe: no window: %s\n", GraphicsFailure().c_str());
        return 3;
    }
    AddExitHandler([] { std::fputs("exit handlers ran\n", stdout); });
    Fault(argc > 1 ? argv[1] : "");
    std::fprintf(stderr, "fault_box_probe: no fault of kind %s\n", argc > 1 ? argv[1] : "(none)");
    return 4;
}
