// The process's one signal handler: for each signal, in a child of its own, what the handler did
// (the terminal let go, taken again, the end asked for), whether the temporary file is left, and
// how the child ended; a crash on another thread and a stack overflow, on the main thread and on
// one that process::start_thread started, alike.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "process/process.hpp"

namespace {

int marks = -1;  // a pipe's writing end: what the handler did, in order
void mark(char c) { [[maybe_unused]] auto n = ::write(marks, &c, 1); }
void let_go() { mark('r'); }
void take_again() { mark('t'); }
void end_requested() { mark('e'); }

enum class Send { Raise, Twice, TwiceApart, FromParent, SizeLimit, Throw, RaiseOnThread, RaiseOnLibraryThread, Overflow,
                  OverflowOnThread };

// Recursion without end: each call keeps a frame on the stack (the sum after the call is no tail
// call), until the stack's guard page is hit. Smaller than a page, so no frame steps over it.
volatile int never = 0;
[[gnu::noinline]] int deeper(int n) {
    volatile char frame[512];
    frame[static_cast<unsigned>(n) % sizeof frame] = static_cast<char>(n);
    if (never) return 0;
    return deeper(n + 1) + frame[0];
}

struct Case {
    const char* name;
    int signal;
    Send send;
    bool advert_runs;     // on_end_signals was called
    bool ignored_before;  // ignored by whoever started the program
    const char* marks;    // what the handler did
    int status;           // the exit status, or -n: ended by signal n
    bool file_left;
};

struct Ended {
    std::string marks;
    int status;
    bool file_left;
};

Ended run(const Case& c, const std::string& dir) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    const std::string file = dir + "/.a.gif.XXXXXX";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        ::close(ready[0]);
        marks = ends[1];
        if (c.ignored_before) std::signal(c.signal, SIG_IGN);
        process::install_signals();
        int terminal = process::remember_terminal({let_go, take_again});
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
        int temporary = process::remember_temporary(file);
        if (c.advert_runs) process::on_end_signals(end_requested);
        // The parent's signal may come as soon as it reads "ready": blocked until the child waits
        // for it, and the wait unblocks it in the same step (ppoll), so it cannot slip in between
        // and leave the child waiting for ever. The wait gives up after ten seconds, with no mark.
        sigset_t blocked, waiting;
        sigemptyset(&blocked);
        if (c.send == Send::FromParent) sigaddset(&blocked, c.signal);
        ::sigprocmask(SIG_BLOCK, &blocked, &waiting);
        sigdelset(&waiting, c.signal);
        [[maybe_unused]] auto n = ::write(ready[1], "x", 1);
        switch (c.send) {
            case Send::Raise: std::raise(c.signal); break;
            case Send::Twice: std::raise(c.signal), std::raise(c.signal); break;
            case Send::TwiceApart: std::raise(c.signal), ::usleep(600000), std::raise(c.signal); break;
            case Send::FromParent: {
                const timespec bound{10, 0};
                ::ppoll(nullptr, 0, &bound, &waiting);
                break;
            }
            case Send::SizeLimit: {
                const rlimit one{1, RLIM_INFINITY};
                ::setrlimit(RLIMIT_FSIZE, &one);
                if (::write(fd, "ab", 2) == 1 && ::write(fd, "c", 1) < 0 && errno == EFBIG) mark('f');
                break;
            }
            case Send::Throw: std::thread([] { throw std::bad_alloc(); }).join(); break;
            case Send::RaiseOnThread: process::start_thread([&c] { std::raise(c.signal); }).join(); break;
            case Send::RaiseOnLibraryThread: std::thread([&c] { std::raise(c.signal); }).join(); break;
            case Send::Overflow: deeper(0); break;
            case Send::OverflowOnThread: process::start_thread([] { deeper(0); }).join(); break;
        }
        process::forget_terminal(terminal);
        process::forget_temporary(temporary);
        ::_exit(0);
    }
    ::close(ends[1]);
    ::close(ready[1]);
    char x;
    EXPECT_EQ(::read(ready[0], &x, 1), 1);
    ::close(ready[0]);
    if (c.send == Send::FromParent) ::kill(child, c.signal);
    int status = 0;
    ::waitpid(child, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
        // Stopped: the shell's turn. Continued, it takes the terminal again and runs on.
        ::kill(child, SIGCONT);
        ::waitpid(child, &status, 0);
    }
    char got[8] = {};
    [[maybe_unused]] auto n = ::read(ends[0], got, sizeof got - 1);
    ::close(ends[0]);
    const bool left = ::access(file.c_str(), F_OK) == 0;
    ::unlink(file.c_str());
    return {got, WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), left};
}

}  // namespace

TEST(ProcessSignals, EachEndsAsItShouldAfterTheCleanUps) {
    const Case cases[] = {
        // The ending signals, once the advert runs: it is asked to end, nothing is undone yet.
        {"SIGTERM", SIGTERM, Send::Raise, true, false, "e", 0, true},
        {"SIGINT", SIGINT, Send::Raise, true, false, "e", 0, true},
        {"SIGHUP", SIGHUP, Send::Raise, true, false, "e", 0, true},
        {"SIGQUIT", SIGQUIT, Send::Raise, true, false, "e", 0, true},
        // The same one again in a moment (timeout(1) signals its child, then its group) is the
        // same request; a second one later ends the program at once; before the advert runs, so
        // does the first.
        {"SIGTERM twice at once", SIGTERM, Send::Twice, true, false, "e", 0, true},
        {"SIGTERM again later", SIGTERM, Send::TwiceApart, true, false, "er", -SIGTERM, false},
        {"SIGINT before the advert runs", SIGINT, Send::Raise, false, false, "r", -SIGINT, false},
        // Every other signal that ends a program, and the crashes.
        {"SIGUSR1", SIGUSR1, Send::Raise, true, false, "r", -SIGUSR1, false},
        {"SIGUSR2", SIGUSR2, Send::Raise, true, false, "r", -SIGUSR2, false},
        {"SIGALRM", SIGALRM, Send::Raise, true, false, "r", -SIGALRM, false},
        {"SIGXCPU", SIGXCPU, Send::Raise, true, false, "r", -SIGXCPU, false},
        {"SIGVTALRM", SIGVTALRM, Send::Raise, true, false, "r", -SIGVTALRM, false},
        {"SIGPROF", SIGPROF, Send::Raise, true, false, "r", -SIGPROF, false},
        {"SIGSYS", SIGSYS, Send::Raise, true, false, "r", -SIGSYS, false},
        {"SIGTRAP", SIGTRAP, Send::Raise, true, false, "r", -SIGTRAP, false},
        {"SIGIO", SIGIO, Send::Raise, true, false, "r", -SIGIO, false},
        {"SIGRTMIN+2", SIGRTMIN + 2, Send::Raise, true, false, "r", -(SIGRTMIN + 2), false},
        {"SIGSEGV", SIGSEGV, Send::Raise, true, false, "r", -SIGSEGV, false},
        {"SIGABRT", SIGABRT, Send::Raise, true, false, "r", -SIGABRT, false},
        {"SIGBUS", SIGBUS, Send::Raise, true, false, "r", -SIGBUS, false},
        {"SIGFPE", SIGFPE, Send::Raise, true, false, "r", -SIGFPE, false},
        {"SIGILL", SIGILL, Send::Raise, true, false, "r", -SIGILL, false},
        // SIGXFSZ: from another process it ends the program; from the file size limit the write
        // fails instead, for its writer to report.
        {"SIGXFSZ sent", SIGXFSZ, Send::FromParent, true, false, "r", -SIGXFSZ, false},
        {"SIGXFSZ raised", SIGXFSZ, Send::Raise, true, false, "r", -SIGXFSZ, false},
        {"the file size limit", SIGXFSZ, Send::SizeLimit, true, false, "f", 0, true},
        // Ignored when the program starts: stays ignored. SIGPIPE is ignored always.
        {"SIGHUP under nohup", SIGHUP, Send::Raise, true, true, "", 0, true},
        {"SIGPIPE", SIGPIPE, Send::Raise, true, false, "", 0, true},
        // A suspend lets the terminal go and takes it again once continued.
        {"SIGTSTP", SIGTSTP, Send::FromParent, true, false, "rt", 0, true},
        // An exception that nothing catches, on another thread: status 1 after the clean-ups.
        {"bad_alloc on a thread", 0, Send::Throw, true, false, "r", 1, false},
        // A crash on any thread the program started, a stack overflow too (the handler runs on the
        // thread's own signal stack): the clean-ups, then the crash's own end.
        {"SIGSEGV on a thread", SIGSEGV, Send::RaiseOnThread, true, false, "r", -SIGSEGV, false},
        {"SIGBUS on a thread", SIGBUS, Send::RaiseOnThread, true, false, "r", -SIGBUS, false},
        // A thread a library started has no signal stack of ours: a crash other than its stack's
        // overflow still runs the handler, on the thread's own stack.
        {"SIGSEGV on a library's thread", SIGSEGV, Send::RaiseOnLibraryThread, true, false, "r", -SIGSEGV, false},
        {"a stack overflow", SIGSEGV, Send::Overflow, true, false, "r", -SIGSEGV, false},
        {"a stack overflow on a thread", SIGSEGV, Send::OverflowOnThread, true, false, "r", -SIGSEGV, false},
    };
    char dir[] = "/tmp/starlit-process-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    for (const Case& c : cases) {
        const Ended e = run(c, dir);
        EXPECT_EQ(e.marks, c.marks) << c.name;
        EXPECT_EQ(e.status, c.status) << c.name;
        EXPECT_EQ(e.file_left, c.file_left) << c.name;
    }
    ::rmdir(dir);
}
