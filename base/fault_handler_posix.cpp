// Fatal-signal handlers: report the fault, run the async-signal-safe cleanups,
// end the process by the signal. Everything here runs inside a signal handler,
// so it uses only write, sigaction, sigprocmask, raise and _exit.
#include <pthread.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/fault_handler.h"
#include "base/fault_names.h"
#include "base/process.h"

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

// How far from the stack's lowest address, or from the stack pointer, a SIGSEGV
// address may be and still be taken as the stack running out.
constexpr uintptr_t kStackOverflowReach = 1 << 20;

constexpr int kMaxSignalCleanups = 16;
void (*g_signal_cleanups[kMaxSignalCleanups])();
std::atomic<int> g_signal_cleanup_count{0};

const char* g_program_name = "";  // begins the fault report line
uintptr_t g_stack_lowest = 0;     // lowest address the main thread's stack may reach
std::atomic<bool> g_ending{false};

void WriteText(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = write(STDERR_FILENO, text, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

void RunSignalCleanups() {
    for (int i = g_signal_cleanup_count.load() - 1; i >= 0; --i) {
        g_signal_cleanups[i]();
    }
}

// Ends the process by signal_number with its default action; the exit status
// 128 + signal_number is the fallback should the signal not end it.
[[noreturn]] void EndBySignal(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}

uintptr_t InterruptedStackPointer(const void* context) {
    const auto* ucontext = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<uintptr_t>(ucontext->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(ucontext->uc_mcontext.sp);
#else
    (void)ucontext;
    return 0;
#endif
}

bool Near(uintptr_t address, uintptr_t anchor) {
    return anchor != 0 && address + kStackOverflowReach >= anchor &&
           address <= anchor + kStackOverflowReach;
}

// A SIGSEGV is a stack overflow when it hit just below the interrupted stack
// pointer or near the lowest address the stack may grow to.
bool IsStackOverflow(const siginfo_t* info, const void* context) {
    // A signal sent by a process (kill, sigqueue) carries the sender, not an address.
    if (info->si_code <= 0) return false;
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    if (address == 0) return false;
    const uintptr_t stack_pointer = InterruptedStackPointer(context);
    const bool below_stack_pointer = stack_pointer != 0 && address < stack_pointer + 4096 &&
                                     address + kStackOverflowReach >= stack_pointer;
    return below_stack_pointer || Near(address, g_stack_lowest);
}

void OnFault(int signal_number, siginfo_t* info, void* context) {
    // A fault inside the report or a cleanup ends the process at once.
    if (g_ending.exchange(true)) EndBySignal(signal_number);
    const bool overflow = signal_number == SIGSEGV && IsStackOverflow(info, context);
    WriteText(g_program_name);
    WriteText(": fatal signal ");
    WriteText(FaultName(signal_number, info->si_code, overflow));
    WriteText("\n");
    RunSignalCleanups();
    EndBySignal(signal_number);
}

void OnTermination(int signal_number, siginfo_t*, void*) {
    if (!g_ending.exchange(true)) RunSignalCleanups();
    EndBySignal(signal_number);
}

void NoteStackBounds() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
    void* address = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &address, &size) == 0) {
        g_stack_lowest = reinterpret_cast<uintptr_t>(address);
    }
    pthread_attr_destroy(&attributes);
}

void InstallAlternateStack() {
    // The handler must not need the stack that has just run out.
    static const size_t size = 64 * 1024 + static_cast<size_t>(SIGSTKSZ);
    static void* memory = std::malloc(size);
    if (memory == nullptr) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size;
    sigaltstack(&stack, nullptr);
}

void Install(int signal_number, void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Nothing else may interrupt the report.
    for (int other : kFaultSignals) sigaddset(&action.sa_mask, other);
    for (int other : kTerminationSignals) sigaddset(&action.sa_mask, other);
    sigaction(signal_number, &action, nullptr);
}

// Whether the process was started with signal_number ignored.
bool IsIgnored(int signal_number) {
    struct sigaction current {};
    return sigaction(signal_number, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
           current.sa_handler == SIG_IGN;
}

}  // namespace

void InstallFaultHandlers(const char* program_name) {
    g_program_name = program_name;
    NoteStackBounds();
    InstallAlternateStack();
    for (int signal_number : kFaultSignals) Install(signal_number, OnFault);
    for (int signal_number : kTerminationSignals) {
        if (!IsIgnored(signal_number)) Install(signal_number, OnTermination);
    }
}

void AddSignalCleanup(void (*cleanup)()) {
    const int slot = g_signal_cleanup_count.load();
    if (cleanup == nullptr || slot >= kMaxSignalCleanups) return;
    g_signal_cleanups[slot] = cleanup;
    g_signal_cleanup_count.store(slot + 1);
}
