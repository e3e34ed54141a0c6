#include "outputs/terminal/terminal_signals.hpp"

#include <array>
#include <cerrno>
#include <csignal>

namespace outputs {
namespace {

TerminalHooks hooks{};
volatile std::sig_atomic_t resized = 0;
std::array<struct sigaction, NSIG> previous{};
std::array<bool, NSIG> installed{};

extern "C" void on_resize(int) { resized = 1; }

extern "C" void on_suspend(int) {
    const int saved_errno = errno;
    hooks.restore();
    struct sigaction stop {};
    sigemptyset(&stop.sa_mask);
    stop.sa_handler = SIG_DFL;
    struct sigaction mine {};
    sigaction(SIGTSTP, &stop, &mine);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // a handler runs with its own signal blocked
    std::raise(SIGTSTP);                       // stops here until SIGCONT
    sigaction(SIGTSTP, &mine, nullptr);
    hooks.take();
    resized = 1;  // lay out and draw everything again
    errno = saved_errno;
}

// The terminal back first; then the signal again, to the handler there was before, once this one
// returns (the signal stays blocked until then), or at once when it comes from a fault, which
// happens again as soon as this handler returns.
extern "C" void on_ending_signal(int signal) {
    hooks.restore();
    sigaction(signal, &previous[static_cast<std::size_t>(signal)], nullptr);
    std::raise(signal);
}

void catch_signal(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = handler;
    action.sa_flags = flags;
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    if (before.sa_handler == SIG_IGN && !(before.sa_flags & SA_SIGINFO)) return;  // ignored by whoever started us
    previous[static_cast<std::size_t>(signal)] = before;
    installed[static_cast<std::size_t>(signal)] = true;
    sigaction(signal, &action, nullptr);
}

}  // namespace

const std::vector<int>& ending_signals() {
    static const std::vector<int> signals = [] {
        std::vector<int> s = {SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGALRM,
                              SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSYS,  SIGSTKFLT, SIGPIPE};
        for (int r = SIGRTMIN; r <= SIGRTMAX; ++r) s.push_back(r);
        return s;
    }();
    return signals;
}

void install_terminal_signals(TerminalHooks h) {
    hooks = h;
    resized = 0;
    catch_signal(SIGWINCH, on_resize, SA_RESTART);
    catch_signal(SIGTSTP, on_suspend, SA_RESTART);
    for (int s : ending_signals()) catch_signal(s, on_ending_signal, 0);
}

void uninstall_terminal_signals() {
    for (std::size_t s = 0; s < installed.size(); ++s) {
        if (installed[s]) sigaction(static_cast<int>(s), &previous[s], nullptr);
        installed[s] = false;
    }
}

bool take_resized() {
    if (!resized) return false;
    resized = 0;
    return true;
}

}  // namespace outputs
