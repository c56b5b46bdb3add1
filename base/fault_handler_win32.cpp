// The fault report and the console's interruptions on Windows. An unhandled
// exception reaches the filter installed here: it writes the one report line and
// runs the cleanups; the window program then shows the "Windows exception" box
// and, once it is confirmed, runs its exit handlers as its own end would; either
// program ends with the exception code as its status.
// Ctrl+C, Ctrl+Break and a console close run the console handler on a thread of
// its own: it runs the cleanups, then ends the process for Ctrl+C and Ctrl+Break
// (status STATUS_CONTROL_C_EXIT, at once, so the main thread cannot go on to
// commit a save whose temporary is gone) and leaves the ending of a closed
// console to the system. Neither the report nor the cleanups allocate; the exit
// handlers after the box may, the report being out by then.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "base/exception_code_names.h"
#include "base/fault_handler.h"
#include "base/process.h"

namespace {

constexpr int kMaxSignalCleanups = 16;
void (*g_signal_cleanups[kMaxSignalCleanups])();
std::atomic<int> g_signal_cleanup_count{0};

const char* g_program_name = "";
std::atomic<bool> g_ending{false};
bool g_message_box = false;

// Room the filter keeps on a thread whose stack has run out.
constexpr ULONG kStackGuarantee = 64 * 1024;

void WriteText(const char* text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written,
              nullptr);
}

void RunSignalCleanups() {
    for (int i = g_signal_cleanup_count.load() - 1; i >= 0; --i) {
        g_signal_cleanups[i]();
    }
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
    const DWORD code = pointers->ExceptionRecord->ExceptionCode;
    // A fault inside the report or a cleanup ends the process at once.
    if (g_ending.exchange(true)) TerminateProcess(GetCurrentProcess(), code);
    const char* name = ExceptionCodeName(code);
    WriteText(g_program_name);
    WriteText(": fatal exception: ");
    WriteText(name);
    WriteText("\n");
    RunSignalCleanups();
    if (g_message_box) {
        MessageBoxA(GetActiveWindow(), name, "Windows exception", MB_OK);
        // Confirmed: the exit handlers (the window, the timer period, the
        // streams) run as at the program's own end, and the status is still the
        // exception code, so a caller never takes a fault for success.
        EndProgram(static_cast<int>(code));
    }
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (g_ending.exchange(true)) break;  // a fault report is ending the process
            RunSignalCleanups();
            // Wine's default handler would end the process with status 0.
            if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
                TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
            }
            break;
        default:
            break;
    }
    return FALSE;
}

}  // namespace

void InstallFaultHandlers(const char* program_name) {
    g_program_name = program_name;
    ULONG guarantee = kStackGuarantee;
    SetThreadStackGuarantee(&guarantee);
    SetUnhandledExceptionFilter(OnUnhandledException);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void ShowFaultMessageBox() { g_message_box = true; }

void AddSignalCleanup(void (*cleanup)()) {
    const int slot = g_signal_cleanup_count.load();
    if (cleanup == nullptr || slot >= kMaxSignalCleanups) return;
    g_signal_cleanups[slot] = cleanup;
    g_signal_cleanup_count.store(slot + 1);
}
