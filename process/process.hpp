#pragma once
// The process as a whole: its standard descriptors, its signals and what must happen however it
// ends. There is one handler for every signal whose default action ends a program (SIGKILL and
// SIGSTOP cannot be caught) and for the crashes; whatever must be undone before the program ends
// (the terminal's mode, a recording's temporary file) is registered here, and the handler does it,
// in the order: the terminal first, then the files. Then:
//
// - SIGINT, SIGTERM, SIGHUP and SIGQUIT, once the advert runs (on_end_signals), ask it to end as a
//   key does; another one half a second or more later, before it has ended, ends the program at
//   once, as below (one sent again in the same moment, as timeout(1) and shells do, is the same). Before the
//   advert runs (the display check, opening the files) they end the program as below.
// - Every other one ends the program as the signal would: the default action, the same status.
// - SIGXFSZ that the file size limit sends is no end: the write fails (EFBIG) and the file's
//   writer reports it. Sent by another process it ends the program as above.
// - SIGTSTP lets the terminal go, stops, and takes it again when continued; SIGWINCH is noted.
// - SIGPIPE is ignored: a reader that goes away early must not cost the recording, it only means
//   that standard output takes no more text.
// - A signal ignored when the program starts (nohup's SIGHUP) stays ignored.
//
// An exception that nothing catches (out of memory, no more threads, on any thread) ends the
// program with one line on standard error and status 1 after the same clean-ups.
//
// The handler runs on the thread that crashed, on a stack of its own (sigaltstack), so that a
// stack overflow still cleans up: the main thread's is made by install_signals, every other
// thread the program makes is started by start_thread, which gives it one. A thread a library
// starts itself (FFmpeg's encoders' workers, x264's and libvpx's; SDL's) has none that we could
// give it: a crash there runs the handler on that thread's own stack, which does the clean-ups
// unless the crash is that stack's overflow, which then ends the program as the kernel ends it,
// without them.
//
// On Windows (process_windows.cpp) the console's control handler stands in for the signals:
// Ctrl+C, Ctrl+Break, the console closed, logging off and shutting down are the ending signals
// above; a crash runs the clean-ups from the unhandled-exception filter; the handler runs on a
// thread of its own, so no thread needs a stack for it.
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace process {

// Descriptors 0, 1 and 2 that are closed when the program starts are opened on /dev/null, so
// that no file the program opens takes their place (a recording written where the exit screen
// goes). Call it first thing.
void open_standard_descriptors();

// Installs the handlers described above, once, as early as possible.
void install_signals();

// From now on SIGINT, SIGTERM, SIGHUP and SIGQUIT set the one end request
// (process/end_request.hpp), which every wait reads, and call `request`, which must be safe in a
// signal handler; nullptr: they end the program as the other signals do.
void on_end_signals(void (*request)());

// What lets the terminal go before the program ends or stops, and takes it again after a stop.
// Both must be safe in a signal handler. Returns a slot for forget_terminal, or -1 when full.
struct TerminalHooks {
    void (*let_go)();
    void (*take_again)();
};
int remember_terminal(TerminalHooks hooks);
void forget_terminal(int& slot);

// The directory a temporary file's name is relative to by default: the working directory (POSIX's
// AT_FDCWD; on Windows every name is given whole).
extern const int working_directory;

// A temporary file that an ending removes: `name`, relative to the directory open as
// `directory` (working_directory: the working directory, or `name` is absolute; on Windows a
// whole name in UTF-8, and `directory` unused). Returns a slot for forget_temporary, or -1 when
// the list is full or the name too long.
int remember_temporary(const std::string& name, int directory = working_directory);
void forget_temporary(int& slot);

// Whether the terminal was resized, or taken again after a stop, since the last call.
bool take_resized();

// Runs the clean-ups now: the terminal let go, the temporary files removed. Safe in a signal
// handler; only the process that registered them runs them (a child started to try something
// leaves them alone).
void clean_up();

// The one line that says why the program ends for an exception nothing else caught: "out of
// memory", "cannot start a thread: ...", the error's own words.
std::string why_it_ended(const std::exception_ptr& error);

// Ends the program for `error`, an exception nothing else caught (on any thread): that one line
// on standard error, the clean-ups, status 1. Without an error, as SIGABRT would.
[[noreturn]] void end_for(const std::exception_ptr& error);

// A stack for the signal handler on the thread that makes it, for as long as it lives (the
// handler's stack is a thread's own); none when no memory is left for it.
class SignalStack {
public:
    SignalStack();
    ~SignalStack();
    SignalStack(const SignalStack&) = delete;
    SignalStack& operator=(const SignalStack&) = delete;

private:
    void* memory_ = nullptr;
    std::size_t size_ = 0;
    // The thread's stack before (its stack_t), put back at the end.
    void* before_sp_ = nullptr;
    std::size_t before_size_ = 0;
    int before_flags_ = 0;
};

// Starts a thread that runs `f(args...)` with a SignalStack of its own: every thread the program
// makes is started here. Throws std::system_error as std::jthread does when it cannot start.
template <typename F, typename... Args>
std::jthread start_thread(F&& f, Args&&... args) {
    return std::jthread([](std::decay_t<F> run, std::decay_t<Args>... with) {
        const SignalStack stack;
        std::invoke(std::move(run), std::move(with)...);
    }, std::forward<F>(f), std::forward<Args>(args)...);
}

}  // namespace process
