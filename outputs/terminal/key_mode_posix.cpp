// Standard input's terminal on POSIX (see key_mode.hpp): its termios mode kept, changed and put
// back, and its bytes read through poll.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "outputs/terminal/key_mode.hpp"
#include "outputs/terminal/key_mode_platform.hpp"

namespace outputs {
namespace {

// What puts the terminal back, and what takes it again, kept where a signal handler can reach it.
termios saved_mode{};
termios taken_mode{};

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

namespace key_mode_platform {

std::string keep_and_take(KeyMode mode) {
    if (::tcgetattr(STDIN_FILENO, &saved_mode) != 0) return std::strerror(errno);
    taken_mode = mode_from(saved_mode, mode);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &taken_mode) != 0) return std::strerror(errno);
    return {};
}

// TCSANOW: typed keys stay for the shell.
void put_back() { ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode); }

void take_again() { ::tcsetattr(STDIN_FILENO, TCSANOW, &taken_mode); }

}  // namespace key_mode_platform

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
