#include "screen/failure.hpp"

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "screen/platform.hpp"

namespace screen {

void fail(Site site, const char* message) { throw Failure(site, message); }

std::string failure_report(const Failure& failure) {
    // The runtime reported a segment:offset; ours is the service and the check within it.
    const auto place = static_cast<unsigned>(failure.site);
    char address[16];
    std::snprintf(address, sizeof address, "%04X:%04X", place >> 8, place & 0xFFu);
    return std::string("\n") + failure.what() + " in " + "module " + module_name + " at address " +
           address + "\n" + "\n" + "Hit any key to return to system";
}

namespace {

// Waits for one key on the terminal on standard input, without echo, and puts the terminal back.
bool wait_for_terminal_key() {
    if (!::isatty(STDIN_FILENO)) return false;
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return false;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    ::tcflush(STDIN_FILENO, TCIFLUSH);  // the report empties the keyboard buffer
    char byte;
    [[maybe_unused]] const auto n = ::read(STDIN_FILENO, &byte, 1);  // a signal also ends the wait
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return true;
}

}  // namespace

void report_failure(const Failure& failure) {
    const std::string report = failure_report(failure);
    std::fflush(stdout);
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
    if (presenters_open() || ::isatty(STDIN_FILENO)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!wait_for_key_on_presenter()) wait_for_terminal_key();
    }
    std::fputs("\n", stderr);
}

}  // namespace screen
