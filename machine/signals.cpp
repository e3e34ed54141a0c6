#include "machine/signals.hpp"

#include <fcntl.h>

#include <cerrno>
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
    std::signal(SIGPIPE, SIG_IGN);
}

void open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open gives the lowest free descriptor: this one.
        [[maybe_unused]] const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
}

}  // namespace machine
