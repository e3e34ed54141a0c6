// Standard input's terminal taken for keys, the same on every platform (see key_mode.hpp): the
// owner's steps and the process's slot around the terminal's own mode, which each platform's
// file keeps and puts back (key_mode_platform.hpp).
#include "outputs/terminal/key_mode.hpp"

#include <csignal>

#include "outputs/terminal/key_mode_platform.hpp"
#include "process/process.hpp"

namespace outputs {
namespace {

// What the owner does besides the mode, kept where a signal handler can reach it.
KeyModeSteps owner_steps{};
volatile std::sig_atomic_t mode_taken = 0;
int terminal_slot = -1;  // in the process's clean-ups: every ending and stop lets the terminal go

void let_go_now() {
    if (!mode_taken) return;
    if (owner_steps.let_go) owner_steps.let_go();
    key_mode_platform::put_back();
    mode_taken = 0;
}

void take_again_now() {
    key_mode_platform::take_again();
    mode_taken = 1;
    if (owner_steps.take_again) owner_steps.take_again();
}

}  // namespace

std::string take_key_mode(KeyMode mode, KeyModeSteps steps) {
    if (mode_taken) return "the terminal's mode is taken already";
    if (std::string why = key_mode_platform::keep_and_take(mode); !why.empty()) return why;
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

}  // namespace outputs
