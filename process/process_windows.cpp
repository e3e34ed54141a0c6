// The process on Windows: the console's control handler in place of the Unix signals, the same
// clean-ups and the same one end request (see process.hpp).
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

#include "process/end_request.hpp"
#include "process/process.hpp"
#include "process/terminal.hpp"
#include "process/writer.hpp"

namespace process {
namespace {

// Fixed storage, as on POSIX: the handler (on a thread of its own) and the crash filter only read
// it. A slot counts once `used` is set, after the rest.
template <typename Slot, int N>
struct Slots {
    Slot slot[N]{};
    template <typename Fill>
    int take(Fill&& fill) {
        for (int i = 0; i < N; ++i) {
            if (slot[i].used) continue;
            fill(slot[i]);
            slot[i].used = 1;
            return i;
        }
        return -1;
    }
    void release(int& i) {
        if (i >= 0 && i < N) slot[i].used = 0;
        i = -1;
    }
};
struct TerminalSlot {
    TerminalHooks hooks{};
    volatile LONG used = 0;
};
// The longest name the wide API takes with the \\?\ prefix.
constexpr int longest_name = 32768;
struct TemporarySlot {
    wchar_t name[longest_name]{};
    volatile LONG used = 0;
};
Slots<TerminalSlot, 2> terminals;
Slots<TemporarySlot, 8> temporaries;

DWORD owner = 0;  // the process whose clean-ups these are
void (*volatile end_request)() = nullptr;
std::atomic<bool> asked{false};        // a control event has asked the advert to end
std::atomic<ULONGLONG> asked_at{0};    // when, in milliseconds since the system started

// The status the system gives a program that Ctrl+C ends.
constexpr UINT ended_by_ctrl_c = 0xC000013AU;
// How long the advert has, after the console was closed or the user logs off, to end by itself
// before the handler ends it: the system ends the process itself some five seconds after the event.
constexpr DWORD close_grace_ms = 3000;

void let_the_terminal_go() {
    for (auto t = std::rbegin(terminals.slot); t != std::rend(terminals.slot); ++t)
        if (t->used && t->hooks.let_go) t->hooks.let_go();
}

[[noreturn]] void end_now(UINT status) {
    clean_up();
    ::ExitProcess(status);
}

bool soon_after_the_first() { return ::GetTickCount64() - asked_at.load() < 500; }

BOOL WINAPI on_control(DWORD event) {
    const bool closing = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && !closing) return FALSE;
    if (end_request && !asked.exchange(true)) {
        asked_at = ::GetTickCount64();
        request_end();  // the one end request, which every wait reads
        end_request();
        if (!closing) return TRUE;
        // The process ends when this returns: the advert is given a moment to end by itself
        // (its files finished, its exit screen left), then it is ended with the clean-ups.
        ::Sleep(close_grace_ms);
        end_now(ended_by_ctrl_c);
    }
    if (end_request && !closing && soon_after_the_first()) return TRUE;  // the same ending sent twice
    end_now(ended_by_ctrl_c);
}

// A crash: the clean-ups, then the system's own handling of it (its report, its status).
LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
    clean_up();
    return EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void on_terminate() { end_for(std::current_exception()); }

}  // namespace

const int working_directory = -1;

SignalStack::SignalStack() = default;
SignalStack::~SignalStack() = default;

void open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::_get_osfhandle(fd) != -1) continue;
        // _open gives the lowest free descriptor: this one.
        [[maybe_unused]] const int opened = ::_open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    }
    // Bytes as they are, as on POSIX: no carriage return added before each line feed of a
    // recording on standard output or of the escape sequences.
    for (int fd = 0; fd <= 2; ++fd) ::_setmode(fd, _O_BINARY);
}

void install_signals() {
    owner = ::GetCurrentProcessId();
    ::SetConsoleCtrlHandler(on_control, TRUE);
    ::SetUnhandledExceptionFilter(on_crash);
    std::set_terminate(on_terminate);
}

void on_end_signals(void (*request)()) {
    asked = false;
    end_request = request;
}

int remember_terminal(TerminalHooks hooks) {
    return terminals.take([&](TerminalSlot& t) { t.hooks = hooks; });
}

void forget_terminal(int& slot) { terminals.release(slot); }

int remember_temporary(const std::string& name, int) {
    wchar_t wide[longest_name];
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()), wide,
                                        longest_name - 1);
    if (name.empty() || n <= 0) return -1;
    wide[n] = 0;
    return temporaries.take([&](TemporarySlot& t) { std::memcpy(t.name, wide, (static_cast<std::size_t>(n) + 1) * sizeof(wchar_t)); });
}

void forget_temporary(int& slot) { temporaries.release(slot); }

bool take_resized() {
    // The console says nothing of a resize unless its input is read for it: its window's size is
    // looked at instead, once a frame.
    static int columns = 0, rows = 0;
    const auto now = terminal_extent(1);
    if (!now || (now->columns == columns && now->rows == rows)) return false;
    const bool first = columns == 0;
    columns = now->columns, rows = now->rows;
    return !first;
}

void clean_up() {
    if (::GetCurrentProcessId() != owner) return;
    let_the_terminal_go();
    for (auto& t : temporaries.slot) {
        if (!t.used) continue;
        ::DeleteFileW(t.name);
        t.used = 0;
    }
}

void end_for(const std::exception_ptr& error) {
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set()) {
        for (;;) ::Sleep(INFINITE);
    }
    const std::string why = error ? why_it_ended(error) : "ended by an internal error";
    const WriteThrough err(2);
    constexpr char program[] = "starlit-advert: ";
    if (err.write(program, sizeof program - 1, for_a_message).all) {
        if (err.write(why.data(), why.size(), for_a_message).all) err.write("\n", 1, for_a_message);
    }
    clean_up();
    // The status abort() gives on Windows, without its dialog.
    ::ExitProcess(error ? 1 : 3);
}

}  // namespace process
