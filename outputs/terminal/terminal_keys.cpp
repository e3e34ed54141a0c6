#include "outputs/terminal/terminal_keys.hpp"

#include "outputs/terminal/key_decoder.hpp"
#include "outputs/terminal/key_mode.hpp"

namespace outputs {
namespace {

// Takes the terminal on standard input for keys: one key at a time and no echo; Ctrl+C and the
// other signal keys still signal. Put back on every way of ending, by the process module's
// clean-ups. Not when the mode is taken already, when standard input is no terminal, or not the
// terminal's foreground (a program in the background would be stopped for changing the
// terminal's mode).
bool take_keys() {
    if (key_mode_taken() || !keys_can_be_taken()) return false;
    return take_key_mode(KeyMode::KeyAtATime).empty();
}

int read_byte(int timeout_ms) { return read_standard_input(timeout_ms); }

}  // namespace

std::string TerminalKeys::open() {
    if (wanted_ && !wanted_()) return {};
    if (!taken_) taken_ = take_keys();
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
    return standard_input_waiting();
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
    const bool took = take_keys();
    if (!took && !key_mode_taken()) return false;
    drop_typed_keys();  // the report empties the keyboard buffer
    while (!stop() && read_standard_input(50) < 0) {
    }
    if (took) give_back_key_mode();
    return true;
}

}  // namespace outputs
