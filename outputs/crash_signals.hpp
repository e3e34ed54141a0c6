#pragma once
// After a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) each output tidies up what it must: the
// terminal restores its mode, the files remove their temporary names. Each installs its handler
// over the one before and, once done, hands the signal on to that one, so every part runs
// whatever the order; the first installed hands it to the default action, which ends the program
// as the signal would. Everything here is async-signal-safe.
#include <signal.h>

#include <array>
#include <cstddef>

namespace outputs {

inline constexpr std::array<int, 5> crash_signals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
using CrashHandlers = std::array<struct sigaction, crash_signals.size()>;
using CrashHandler = void (*)(int, siginfo_t*, void*);

// Installs `handler` for every crash signal; `previous` keeps the handlers it replaces.
inline void install_crash_handler(CrashHandler handler, CrashHandlers& previous) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO;
    for (std::size_t i = 0; i < crash_signals.size(); ++i) sigaction(crash_signals[i], &action, &previous[i]);
}

// Puts back the handlers that install_crash_handler replaced.
inline void restore_crash_handlers(const CrashHandlers& previous) {
    for (std::size_t i = 0; i < crash_signals.size(); ++i) sigaction(crash_signals[i], &previous[i], nullptr);
}

// From a crash handler: hands the signal on to the handler installed before it, or ends the
// program with the signal's default action.
inline void pass_on_crash(int signal, siginfo_t* info, void* context, const CrashHandlers& previous) {
    for (std::size_t i = 0; i < crash_signals.size(); ++i) {
        if (crash_signals[i] != signal) continue;
        const struct sigaction& before = previous[i];
        if (before.sa_flags & SA_SIGINFO) {
            if (before.sa_sigaction) return before.sa_sigaction(signal, info, context);
        } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
            return before.sa_handler(signal);
        }
    }
    // The default action; the signal is blocked while its handler runs, so it ends the program as
    // soon as the handler returns (or, for a fault, when the instruction runs again).
    struct sigaction fallback {};
    sigemptyset(&fallback.sa_mask);
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

}  // namespace outputs
