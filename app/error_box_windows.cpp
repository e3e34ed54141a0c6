#include "app/error_box_windows.hpp"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "outputs/gdi_window/exit_box.hpp"
#include "outputs/gdi_window/window_class.hpp"
#include "process/process.hpp"

namespace app::platform {
namespace {

// More than any message of the program's; what comes beyond it is left out of the box.
constexpr std::size_t kept_at_most = 16384;

int console_fd = -1;                          // the console's standard error, kept open
HANDLE console_error = INVALID_HANDLE_VALUE;  // its handle, written on
HANDLE from_pipe = INVALID_HANDLE_VALUE;      // what the program writes on standard error
std::jthread reader;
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
    _dup2(console_fd, 2);  // standard error the console's again
    ::SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
    if (kept.empty()) return;
    while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r')) kept.pop_back();
    ::MessageBoxW(nullptr, outputs::gdi::wide(kept).c_str(), L"The Starlit Cove BBS",
                  MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace

void keep_errors_for_a_box() {
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (!outputs::gdi::console_of_its_own(err)) return;
    // The console's descriptor kept: putting the pipe in its place closes the one it replaces.
    console_fd = _dup(2);
    if (console_fd < 0) return;
    HANDLE to_pipe = INVALID_HANDLE_VALUE;
    const int fd = ::CreatePipe(&from_pipe, &to_pipe, nullptr, 0)
                       ? _open_osfhandle(reinterpret_cast<intptr_t>(to_pipe), _O_WRONLY | _O_BINARY)
                       : -1;
    if (fd < 0 || _dup2(fd, 2) != 0) {
        if (fd >= 0) _close(fd);
        else if (to_pipe != INVALID_HANDLE_VALUE) ::CloseHandle(to_pipe);
        if (from_pipe != INVALID_HANDLE_VALUE) ::CloseHandle(from_pipe);
        _close(console_fd);
        return;
    }
    _close(fd);
    console_error = reinterpret_cast<HANDLE>(_get_osfhandle(console_fd));
    ::SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
    try {
        reader = process::start_thread(pass_on);
    } catch (const std::system_error&) {
        _dup2(console_fd, 2);  // no thread to read the pipe: standard error as it was
        ::SetStdHandle(STD_ERROR_HANDLE, err);
        ::CloseHandle(from_pipe);
        return;
    }
    std::atexit(show_box);
}

}  // namespace app::platform
