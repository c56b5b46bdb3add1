// The message pump and the window-event -> input-record glue, with the SIGIO
// signal on the X connection that lets the per-pixel key test skip the pump when
// nothing has arrived.
#include "platform/input_pump.h"

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/key_map.h"
#include "platform/platform.h"

namespace input_detail {
std::atomic<bool> connection_signalled{false};
namespace {
const int kNothingQueued = 0;
const int kAlwaysPump = 1;  // when the connection signal cannot be had
}  // namespace
const int* queued_events = &kNothingQueued;
}  // namespace input_detail

namespace {

TInputRecord g_record;
GLFWwindow* g_window = nullptr;
bool g_pumping = false;
int g_connection = -1;  // the X connection's descriptor while it signals
int g_connection_flags = 0;

void OnConnectionSignal(int) {
    input_detail::connection_signalled.store(true, std::memory_order_relaxed);
}

void OnKey(GLFWwindow*, int key, int, int action, int) {
    const int virtual_key = VirtualKeyFromGlfwKey(key);
    if (virtual_key == 0) return;
    const InputEvent event = action == GLFW_PRESS    ? InputEvent::KeyDown
                             : action == GLFW_REPEAT ? InputEvent::KeyRepeat
                                                     : InputEvent::KeyUp;
    g_record.Record(event, virtual_key);
}

void OnFocus(GLFWwindow* window, int focused) {
    if (!focused) {
        g_record.Record(InputEvent::AppSuspend);
    } else if (!glfwGetWindowAttrib(window, GLFW_ICONIFIED)) {
        g_record.Record(InputEvent::AppResume);
    }
}

// A close request (close box, the window menu's Close, Alt+F4 through the window
// manager) is recorded and refused: the window stays until the program ends.
void OnClose(GLFWwindow* window) {
    g_record.Record(InputEvent::AppTerminate);
    glfwSetWindowShouldClose(window, GLFW_FALSE);
}

// Has the kernel raise SIGIO on this thread whenever the X connection becomes
// readable. The handler stays installed for the life of the process: a signal
// already on its way when the connection stops signalling must find it.
bool StartConnectionSignal(Display* display) {
    static bool handler_installed = false;
    if (!handler_installed) {
        struct sigaction action {};
        action.sa_handler = OnConnectionSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        if (sigaction(SIGIO, &action, nullptr) != 0) return false;
        handler_installed = true;
    }
    const int connection = ConnectionNumber(display);
    // Only this thread: the GL driver's worker threads are not disturbed.
    f_owner_ex owner{F_OWNER_TID, static_cast<pid_t>(syscall(SYS_gettid))};
    if (fcntl(connection, F_SETOWN_EX, &owner) != 0) return false;
    const int flags = fcntl(connection, F_GETFL);
    if (flags < 0 || fcntl(connection, F_SETFL, flags | O_ASYNC) != 0) return false;
    g_connection = connection;
    g_connection_flags = flags;
    return true;
}

void StopConnectionSignal() {
    if (g_connection >= 0) {
        fcntl(g_connection, F_SETFL, g_connection_flags & ~O_ASYNC);
        g_connection = -1;
    }
}

}  // namespace

TInputRecord& InputRecord() { return g_record; }

void PumpMessages() {
    if (g_pumping || g_window == nullptr) return;
    g_pumping = true;
    // Cleared before the connection is read, so bytes arriving from now on set it
    // again and are pumped next time.
    input_detail::connection_signalled.store(false, std::memory_order_seq_cst);
    glfwPollEvents();
    g_pumping = false;
}

void StartInputRecording(GLFWwindow* window) {
    g_window = window;
    glfwSetKeyCallback(window, OnKey);
    glfwSetWindowFocusCallback(window, OnFocus);
    glfwSetWindowCloseCallback(window, OnClose);
    Display* display = glfwGetX11Display();
    if (display != nullptr && StartConnectionSignal(display)) {
        input_detail::queued_events = &QLength(display);
    } else {
        input_detail::queued_events = &input_detail::kAlwaysPump;
    }
    // Keys pressed before the window opened never count.
    g_record.recording = false;
    PumpMessages();
    g_record.Reset();
    g_record.recording = true;
}

void StopInputRecording() {
    g_record.recording = false;
    StopConnectionSignal();
    input_detail::queued_events = &input_detail::kNothingQueued;
    input_detail::connection_signalled.store(false);
    g_window = nullptr;
}

int TakeKeyHits(int key) {
    if (InputMayBePending()) PumpMessages();
    return g_record.TakeKeyHits(key);
}

int TakeTerminateRequest() {
    PumpMessages();
    return g_record.TakeTerminateRequest();
}
