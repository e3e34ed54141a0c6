#include "outputs/terminal/key_mode.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "process/process.hpp"

namespace outputs {
namespace {

// What puts the terminal back, and what takes it again, kept where a signal handler can reach it.
termios saved_mode{};
termios taken_mode{};
KeyModeSteps owner_steps{};
volatile std::sig_atomic_t mode_taken = 0;
int terminal_slot = -1;  // in the process's clean-ups: every ending and stop lets the terminal go

void let_go_now() {
    if (!mode_taken) return;
    if (owner_steps.let_go) owner_steps.let_go();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);  // TCSANOW: typed keys stay for the shell
    mode_taken = 0;
}

void take_again_now() {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &taken_mode);
    mode_taken = 1;
    if (owner_steps.take_again) owner_steps.take_again();
}

termios mode_from(const termios& saved, KeyMode mode) {
    termios m = saved;
    if (mode == KeyMode::Raw) {
        m.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT));
        m.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    } else {
        m.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    }
    // A read takes what waits and never waits itself: the reader polls first.
    m.c_cc[VMIN] = 0;
    m.c_cc[VTIME] = 0;
    return m;
}

}  // namespace

std::string take_key_mode(KeyMode mode, KeyModeSteps steps) {
    if (mode_taken) return "the terminal's mode is taken already";
    if (::tcgetattr(STDIN_FILENO, &saved_mode) != 0) return std::strerror(errno);
    taken_mode = mode_from(saved_mode, mode);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &taken_mode) != 0) return std::strerror(errno);
    owner_steps = steps;
    mode_taken = 1;
    terminal_slot = process::remember_terminal({let_go_now, take_again_now});
    return {};
}

bool key_mode_taken() { return mode_taken; }

void give_back_key_mode() {
    let_go_now();
    process::forget_terminal(terminal_slot);
    owner_steps = {};
}

bool keys_can_be_taken() { return ::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp(); }

void drop_typed_keys() { ::tcflush(STDIN_FILENO, TCIFLUSH); }

int read_standard_input(int timeout_ms, bool* hung_up) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, timeout_ms) <= 0) return -1;
    const bool gone = in.revents & (POLLHUP | POLLERR | POLLNVAL);
    if (!(in.revents & POLLIN)) {
        if (gone && hung_up) *hung_up = true;
        return -1;
    }
    unsigned char b = 0;
    const ssize_t n = ::read(STDIN_FILENO, &b, 1);
    if (n == 1) return static_cast<int>(b);
    if (((n == 0 && gone) || (n < 0 && errno == EIO)) && hung_up) *hung_up = true;
    return -1;
}

bool standard_input_waiting() {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    return ::poll(&in, 1, 0) > 0 && (in.revents & POLLIN) && !(in.revents & (POLLHUP | POLLERR | POLLNVAL));
}

}  // namespace outputs
