#pragma once
// The terminal's signals. Every signal whose default action ends the program puts the terminal
// back first, then ends it as that signal would: by whatever handler was there before (a
// recorder's, which removes its temporary file) or by the default action. SIGINT, SIGTERM,
// SIGHUP and SIGQUIT are left to the machine, which ends the advert as a key does. SIGPIPE is
// caught like the others unless it is ignored when the terminal is taken (a program that writes to
// pipes may ignore it, and then it ends nothing). SIGKILL and SIGSTOP cannot be caught (after
// SIGKILL, `reset` puts the terminal right). A suspend gives the terminal back to the shell until the program continues.
#include <vector>

namespace outputs {

struct TerminalHooks {
    void (*restore)();  // puts the terminal back; safe in a signal handler
    void (*take)();     // takes it again after a suspend; safe in a signal handler
};

// The signals this output catches to put the terminal back before the program ends.
const std::vector<int>& ending_signals();

void install_terminal_signals(TerminalHooks hooks);
// Puts back the handlers that were there before.
void uninstall_terminal_signals();

// Whether the terminal was resized, or taken again after a suspend, since the last call.
bool take_resized();

}  // namespace outputs
