// The process on POSIX (see process.hpp): the one signal handler, its stacks, the standard
// descriptors; the slots and clean-ups it reads are the shared part's (process.cpp).
#include "process/process.hpp"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "process/console_switch.hpp"
#include "process/process_platform.hpp"

namespace process {
namespace {

pid_t owner = 0;  // the process whose clean-ups these are
volatile sig_atomic_t resized = 0;

const int end_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Every signal whose default action ends the program, SIGKILL aside, besides the ending signals.
const int fatal_signals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2,
                             SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,    SIGSYS,
                             SIGSTKFLT};

bool is_end_signal(int signal) {
    for (int s : end_signals)
        if (s == signal) return true;
    return false;
}

// Ends the program as `signal` would, after the clean-ups: its default action, delivered as
// soon as it is unblocked (a handler runs with its own signal blocked; a fault would come again).
void end_as(int signal) {
    clean_up();
    struct sigaction fallback {};
    sigemptyset(&fallback.sa_mask);
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    raise(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + signal);  // not reached: the default action of every signal here ends the program
}

// A stop from the keyboard or another process: the terminal goes back to the shell until the
// program continues, then is taken again.
void stop_for_a_while() {
    if (getpid() == owner) let_the_terminal_go();
    struct sigaction stop {}, mine {};
    sigemptyset(&stop.sa_mask);
    stop.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &stop, &mine);
    raise(SIGTSTP);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);  // stops here until SIGCONT
    sigprocmask(SIG_BLOCK, &only, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
    if (getpid() == owner) take_the_terminal_again();
    resized = 1;  // lay out and draw everything again
}

extern "C" void on_signal(int signal, siginfo_t* info, void*) {
    const int saved_errno = errno;
    if (signal == SIGWINCH) {
        resized = 1;
    } else if (signal == SIGTSTP) {
        stop_for_a_while();
    } else if (answer_console_switch(signal)) {
        // The kernel's, about a switch of the virtual terminal: answered.
    } else if (signal == SIGXFSZ && info && info->si_code == SI_USER && info->si_pid == getpid()) {
        // The file size limit: the write that crossed it fails, and its writer says so.
    } else if (!is_end_signal(signal) || ask_to_end() == Ending::Now) {
        end_as(signal);
    }
    errno = saved_errno;
}

// A stack of its own for the handler on the main thread, so that a crash from a stack overflow
// still cleans up (other threads have theirs from start_thread).
void give_the_handler_a_stack() {
    static char stack[1 << 16];
    stack_t s{};
    s.ss_sp = stack;
    s.ss_size = sizeof stack;
    sigaltstack(&s, nullptr);
}

void catch_signal(int signal, int flags) {
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    if (before.sa_handler == SIG_IGN && !(before.sa_flags & SA_SIGINFO)) return;  // ignored by whoever started us
    struct sigaction action {};
    sigfillset(&action.sa_mask);  // one clean-up at a time
    action.sa_sigaction = on_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | flags;
    sigaction(signal, &action, nullptr);
}

}  // namespace

const int working_directory = AT_FDCWD;

SignalStack::SignalStack() {
    // A guard page below it, so that a handler that overflows it faults rather than writing over
    // whatever lies below. The handler needs little: the clean-ups allocate nothing and use no stdio.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t stack = std::max<std::size_t>(1 << 16, static_cast<std::size_t>(SIGSTKSZ));
    size_ = page + (stack + page - 1) / page * page;
    void* memory = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;  // without one the handler runs on the thread's own stack
    ::mprotect(memory, page, PROT_NONE);
    stack_t s{}, before{};
    s.ss_sp = static_cast<char*>(memory) + page;
    s.ss_size = size_ - page;
    if (::sigaltstack(&s, &before) != 0) {
        ::munmap(memory, size_);
        return;
    }
    before_sp_ = before.ss_sp, before_size_ = before.ss_size, before_flags_ = before.ss_flags;
    memory_ = memory;
}

SignalStack::~SignalStack() {
    if (!memory_) return;
    if (!(before_flags_ & SS_DISABLE) && before_sp_) {
        stack_t before{};
        before.ss_sp = before_sp_, before.ss_size = before_size_, before.ss_flags = before_flags_;
        ::sigaltstack(&before, nullptr);
    } else {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
    }
    ::munmap(memory_, size_);
}

void open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open gives the lowest free descriptor: this one.
        [[maybe_unused]] const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
}

void install_signals() {
    owner = getpid();
    give_the_handler_a_stack();
    // No SA_RESTART for the endings, so that a wait for a key is cut short too.
    for (int s : end_signals) catch_signal(s, 0);
    for (int s : fatal_signals) catch_signal(s, 0);
    // The first two also say a virtual terminal is switched (console_switch.hpp): what they cut
    // short is taken up again.
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) catch_signal(s, s <= SIGRTMIN + 1 ? SA_RESTART : 0);
    catch_signal(SIGTSTP, SA_RESTART);
    catch_signal(SIGWINCH, SA_RESTART);
    std::signal(SIGPIPE, SIG_IGN);
    std::set_terminate(on_terminate);
}

bool take_resized() {
    if (!resized) return false;
    resized = 0;
    return true;
}

namespace platform {

bool keep_name(const char* name, std::size_t size, char* room) {
    if (size >= PATH_MAX) return false;
    std::memcpy(room, name, size + 1);
    return true;
}

void remove_temporary(const char* kept, int directory) { ::unlinkat(directory, kept, 0); }

bool is_owner() { return getpid() == owner; }

long long now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);  // safe in a signal handler
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void end_after_last_words(bool exception) {
    if (!exception) end_as(SIGABRT);
    clean_up();
    _exit(1);
}

}  // namespace platform

}  // namespace process
