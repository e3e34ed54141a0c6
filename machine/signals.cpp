#include "machine/signals.hpp"

#include <csignal>

#include "machine/machine.hpp"

namespace machine {
namespace {

extern "C" void on_end_signal(int) { request_end(); }

}  // namespace

// No SA_RESTART, so that a wait for a key is cut short too.
void install_end_signals() {
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(s, &action, nullptr);
}

}  // namespace machine
