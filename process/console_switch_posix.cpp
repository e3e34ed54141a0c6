/*
 * Has the kernel signal before it switches a virtual terminal, and answers those signals. The
 * descriptor and hooks stay in atomics that the handler reads and that outlast a stop, so asking
 * can resume with them; `asking` tells whether signals are answered.
 */
#include "process/console_switch.hpp"

#include <linux/vt.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <atomic>
#include <csignal>

namespace process {
namespace {

// Set before the mode asks for the signals, read in the handler.
std::atomic<int> console{-1};
std::atomic<bool> asking{false};
std::atomic<void (*)()> on_leave{nullptr}, on_back{nullptr};

// The two signals the kernel sends: real-time ones, which nothing else here uses.
int leave_signal() { return SIGRTMIN; }
int back_signal() { return SIGRTMIN + 1; }

bool set_mode(int fd, bool ask) {
    vt_mode mode{};
    mode.mode = ask ? VT_PROCESS : VT_AUTO;
    mode.relsig = ask ? static_cast<short>(leave_signal()) : 0;
    mode.acqsig = ask ? static_cast<short>(back_signal()) : 0;
    return ::ioctl(fd, VT_SETMODE, &mode) == 0;
}

}  // namespace

bool ask_before_console_switches(int fd, ConsoleSwitch hooks) {
    vt_mode now{};
    // The mode read here goes unused: the call fails on a descriptor that is no virtual terminal,
    // before anything stored changes.
    if (fd < 0 || ::ioctl(fd, VT_GETMODE, &now) != 0) return false;
    on_leave = hooks.leave;
    on_back = hooks.back;
    console = fd;
    return ask_before_console_switches_again();
}

bool ask_before_console_switches_again() {
    const int fd = console;
    if (fd < 0 || !set_mode(fd, true)) return false;
    asking = true;
    return true;
}

void switch_consoles_without_asking() {
    // The exchange makes a repeated call, or one before any asking, leave the terminal's mode
    // alone.
    if (!asking.exchange(false)) return;
    set_mode(console, false);
}

bool answer_console_switch(int signal) {
    if (!asking || (signal != leave_signal() && signal != back_signal())) return false;
    const int fd = console;
    if (signal == leave_signal()) {
        // Runs before VT_RELDISP, which lets the switch proceed; coming back, the acknowledgement
        // precedes the hook.
        if (auto leave = on_leave.load()) leave();
        ::ioctl(fd, VT_RELDISP, 1);
    } else {
        ::ioctl(fd, VT_RELDISP, VT_ACKACQ);
        if (auto back = on_back.load()) back();
    }
    return true;
}

}  // namespace process
