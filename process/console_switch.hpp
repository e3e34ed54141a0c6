#pragma once
// A Linux virtual terminal switched to another console and back (Ctrl+Alt+F2, Ctrl+Alt+F1) while
// the program draws on the kernel's display itself: left alone, the kernel switches the console's
// keys away but cannot draw the other console, whose picture the program still holds, and the user
// types into a screen he cannot see. Asked to ask first, the kernel sends a signal before it
// switches away and another once the console is back; the program lets the display go, answers,
// and takes it again. The signals are the process's; what letting go and taking again mean is the
// caller's. POSIX only (Linux's virtual terminals).

namespace process {

struct ConsoleSwitch {
    void (*leave)() = nullptr;  // before the switch away is let happen
    void (*back)() = nullptr;   // once the console shows again
};

// From now on the kernel asks before switching virtual terminal `fd` away (its VT_PROCESS mode),
// and `hooks` run as above, in a signal handler (so only calls safe there). False where `fd` is no
// virtual terminal; switches then happen as before.
bool ask_before_console_switches(int fd, ConsoleSwitch hooks);

// Switches happen without asking again (VT_AUTO), as before the call above; for the clean-ups and
// while the program is stopped (a stopped program cannot answer). Safe in a signal handler.
void switch_consoles_without_asking();

// Asks again, with the virtual terminal and hooks given before (after a stop); false when none
// was. Safe in a signal handler.
bool ask_before_console_switches_again();

// For the signal handler: true when `signal` was the kernel's about a switch, which it then
// answered. Safe in a signal handler.
bool answer_console_switch(int signal);

}  // namespace process
