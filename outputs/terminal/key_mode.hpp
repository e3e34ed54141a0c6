#pragma once
// Standard input's terminal taken for keys, and the one reader of its bytes. The terminal output
// takes it raw; a recording's keys and the failure report's wait take it a key at a time. The
// mode it had is kept where the process's signal handler reaches it, in one slot of the process's
// clean-ups: every ending puts it back, a stop (SIGTSTP) puts it back and a continue takes it
// again. On Windows (key_mode_windows.cpp) the console's input mode is taken and put back the
// same way, and its key events are read as the bytes a terminal would send for them.
#include <string>

namespace outputs {

enum class KeyMode {
    // No echo, no line editing, no signals from keys (Ctrl+C is the key 3), no flow control.
    Raw,
    // No echo and no line editing; Ctrl+C and the other signal keys still signal.
    KeyAtATime,
};

// What the owner does besides the mode (the terminal output: its screen's sequences, the link's
// flags), both safe in a signal handler: `let_go` before the mode is put back, `take_again` after
// it is taken again after a stop. Either may be null.
struct KeyModeSteps {
    void (*let_go)() = nullptr;
    void (*take_again)() = nullptr;
};

// Takes the terminal on standard input into `mode`, with `steps` for its letting go. Returns the
// empty text, or why it could not (the system's words); fails, touching nothing, when the mode
// is taken already.
std::string take_key_mode(KeyMode mode, KeyModeSteps steps = {});
bool key_mode_taken();
// Lets the terminal go now (the steps' let_go, then the mode it had, at once: keys typed and not
// read stay for the shell) and gives up the process's slot.
void give_back_key_mode();

// Whether standard input is a terminal whose keys the program may take: its foreground (a
// program in the background would be stopped for changing the terminal's mode).
bool keys_can_be_taken();
// Drops the keys typed and not yet read.
void drop_typed_keys();

// One byte of standard input within `timeout_ms` (0: only one that waits already), or -1. One at
// a time, so that the bytes after a key stay for whoever reads next. When the terminal is gone
// (hung up: its window closed, the SSH link lost), sets `*hung_up`.
int read_standard_input(int timeout_ms, bool* hung_up = nullptr);
// Whether bytes wait on standard input. A hung-up terminal is no input: it must not keep the
// pacer from sleeping.
bool standard_input_waiting();

}  // namespace outputs
