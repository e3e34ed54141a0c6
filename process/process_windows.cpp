// The process on Windows (see process.hpp): the console's control handler in place of the Unix
// signals, the crash filter, the standard descriptors; the slots and clean-ups they read are the
// shared part's (process.cpp).
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <exception>

#include "process/process.hpp"
#include "process/process_platform.hpp"
#include "process/terminal.hpp"

namespace process {
namespace {

DWORD owner = 0;  // the process whose clean-ups these are

// The status the system gives a program that Ctrl+C ends.
constexpr UINT ended_by_ctrl_c = 0xC000013AU;
// How long the advert has, after the console was closed or the user logs off, to end by itself
// before the handler ends it: the system ends the process itself some five seconds after the event.
constexpr DWORD close_grace_ms = 3000;

[[noreturn]] void end_now(UINT status) {
    clean_up();
    ::ExitProcess(status);
}

BOOL WINAPI on_control(DWORD event) {
    const bool closing = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && !closing) return FALSE;
    const Ending ending = ask_to_end();
    if (ending != Ending::Now && !closing) return TRUE;
    // The process ends when this returns: the advert is given a moment to end by itself (its
    // files finished, its exit screen left), then it is ended with the clean-ups.
    if (ending == Ending::Asked) ::Sleep(close_grace_ms);
    end_now(ended_by_ctrl_c);
}

// A crash: the clean-ups, then the system's own handling of it (its report, its status).
LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
    clean_up();
    return EXCEPTION_CONTINUE_SEARCH;
}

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

namespace platform {

bool keep_name(const char* name, std::size_t size, char* room) {
    auto* wide = reinterpret_cast<wchar_t*>(room);
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, static_cast<int>(size), wide,
                                        static_cast<int>(name_room / sizeof(wchar_t)) - 1);
    if (size == 0 || n <= 0) return false;
    wide[n] = 0;
    return true;
}

void remove_temporary(const char* kept, int) { ::DeleteFileW(reinterpret_cast<const wchar_t*>(kept)); }

bool is_owner() { return ::GetCurrentProcessId() == owner; }

long long now_ms() { return static_cast<long long>(::GetTickCount64()); }

// The status abort() gives on Windows, without its dialog.
void end_after_last_words(bool exception) {
    clean_up();
    ::ExitProcess(exception ? 1 : 3);
}

}  // namespace platform

}  // namespace process
