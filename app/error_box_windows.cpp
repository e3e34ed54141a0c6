#include "app/error_box_windows.hpp"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "outputs/gdi_window/window_class.hpp"

namespace app::platform {
namespace {

// More than any message of the program's; what comes beyond it is left out of the box.
constexpr std::size_t kept_at_most = 16384;

HANDLE console_error = INVALID_HANDLE_VALUE;  // the console's standard error, written on
HANDLE from_pipe = INVALID_HANDLE_VALUE;      // what the program writes on standard error
std::thread reader;
std::string kept;

// Each write passed on to the console while the program still has it, and kept.
void pass_on() {
    char bytes[4096];
    DWORD n = 0;
    while (::ReadFile(from_pipe, bytes, sizeof bytes, &n, nullptr) && n > 0) {
        DWORD mode = 0, written = 0;
        if (::GetConsoleMode(console_error, &mode)) ::WriteFile(console_error, bytes, n, &written, nullptr);
        kept.append(bytes, std::min<std::size_t>(n, kept_at_most - std::min(kept.size(), kept_at_most)));
    }
}

// At the end: the pipe closed, the rest read, and the box shown if anything was said.
void show_box() {
    std::fflush(stderr);
    _close(2);  // the pipe's last writer: the reader sees its end
    reader.join();
    ::CloseHandle(from_pipe);
    ::SetStdHandle(STD_ERROR_HANDLE, console_error);
    if (kept.empty()) return;
    while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r')) kept.pop_back();
    ::MessageBoxW(nullptr, outputs::gdi::wide(kept).c_str(), L"The Starlit Cove BBS",
                  MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace

void keep_errors_for_a_box() {
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0, processes[2];
    if (!err || err == INVALID_HANDLE_VALUE || !::GetConsoleMode(err, &mode) || ::GetConsoleProcessList(processes, 2) != 1) {
        return;
    }
    HANDLE to_pipe = INVALID_HANDLE_VALUE;
    if (!::CreatePipe(&from_pipe, &to_pipe, nullptr, 0)) return;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(to_pipe), _O_WRONLY | _O_BINARY);
    if (fd < 0 || _dup2(fd, 2) != 0) {
        if (fd >= 0) _close(fd); else ::CloseHandle(to_pipe);
        ::CloseHandle(from_pipe);
        return;
    }
    _close(fd);
    console_error = err;
    ::SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
    reader = std::thread(pass_on);
    std::atexit(show_box);
}

}  // namespace app::platform
