#include "outputs/terminal/terminal_keys.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "outputs/terminal/key_decoder.hpp"
#include "process/process.hpp"

namespace outputs {
namespace {

termios saved_mode{};
termios key_mode{};
volatile std::sig_atomic_t mode_saved = 0;
int terminal_slot = -1;  // the process module's clean-up slot while the mode is taken

void restore_mode() {
    if (!mode_saved) return;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);  // TCSANOW: typed keys stay for the shell
    mode_saved = 0;
}

void take_mode_again() {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &key_mode);
    mode_saved = 1;
}

int read_byte(int timeout_ms) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, timeout_ms) <= 0) return -1;
    unsigned char byte = 0;
    return ::read(STDIN_FILENO, &byte, 1) == 1 ? byte : -1;
}

// Takes the terminal on standard input for keys: one key at a time and no echo; Ctrl+C and the
// other signal keys still signal. Put back on every way of ending, by the process module's
// clean-ups. Not when standard input is no terminal, or not the terminal's foreground (a program
// in the background would be stopped for changing the terminal's mode).
bool take_key_mode() {
    if (mode_saved || !::isatty(STDIN_FILENO) || ::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) return false;
    if (::tcgetattr(STDIN_FILENO, &saved_mode) != 0) return false;
    key_mode = saved_mode;
    key_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    key_mode.c_cc[VMIN] = 0;
    key_mode.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &key_mode) != 0) return false;
    mode_saved = 1;
    terminal_slot = process::remember_terminal({restore_mode, take_mode_again});
    return true;
}

void give_back_key_mode() {
    restore_mode();
    process::forget_terminal(terminal_slot);
}

}  // namespace

std::string TerminalKeys::open() {
    if (!taken_) taken_ = take_key_mode();
    return {};
}

Event TerminalKeys::present(const Picture&, KeyBuffer& keys) {
    if (!taken_ || key_read_) return Event::None;
    // Exactly one key's bytes: the rest stay for the shell.
    if (const auto key = read_terminal_key(read_byte)) {
        keys.push(*key);
        key_read_ = true;
    }
    return Event::None;
}

bool TerminalKeys::input_waiting() {
    if (!taken_ || key_read_) return false;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    // A hung-up terminal is no input: it must not keep the pacer from sleeping.
    return ::poll(&in, 1, 0) > 0 && (in.revents & POLLIN) && !(in.revents & (POLLHUP | POLLERR | POLLNVAL));
}

void TerminalKeys::close(const Picture&) {
    if (!taken_) return;
    give_back_key_mode();
    taken_ = false;
}

TerminalKeys::~TerminalKeys() {
    if (taken_) close(display::StillPicture{}.view());
}

bool wait_for_terminal_key(const std::function<bool()>& stop) {
    // The mode may be taken already, by a recording's keys.
    const bool took = take_key_mode();
    if (!took && !mode_saved) return false;
    ::tcflush(STDIN_FILENO, TCIFLUSH);  // the report empties the keyboard buffer
    while (!stop() && read_byte(50) < 0) {
    }
    if (took) give_back_key_mode();
    return true;
}

}  // namespace outputs
