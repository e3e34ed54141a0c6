// The one writer on Windows (see writer.hpp). A pipe is written without blocking (its PIPE_NOWAIT
// mode, put back afterwards), so that its policy's bounds hold as on POSIX; a console or a file
// has no such mode and is written a slice at a time, the bounds looked at between slices (a
// console whose output is held, by a selection in it, holds a slice up until it is let go).
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cerrno>

#include "process/end_request.hpp"
#include "process/writer.hpp"

namespace process {
namespace {

// How often a write that waits looks again, and at the end request.
constexpr DWORD look_ms = 5;
constexpr std::size_t console_slice = 16384;

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

int error_of(DWORD error) {
    switch (error) {
        case ERROR_NO_DATA:
        case ERROR_BROKEN_PIPE:
        case ERROR_PIPE_NOT_CONNECTED: return EPIPE;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_INVALID_HANDLE: return EBADF;
        default: return EIO;
    }
}

bool non_blocking_pipe(HANDLE h) {
    DWORD mode = 0;
    return ::GetFileType(h) == FILE_TYPE_PIPE && ::GetNamedPipeHandleState(h, &mode, nullptr, nullptr, nullptr, nullptr, 0) &&
           (mode & PIPE_NOWAIT);
}

}  // namespace

Written write_bounded(int fd, const char* bytes, std::size_t size, const WritePolicy& policy) {
    Written w;
    const HANDLE h = fd < 0 ? INVALID_HANDLE_VALUE : handle_of(fd);
    if (h == INVALID_HANDLE_VALUE) {
        w.error = EBADF;
        return w;
    }
    const int saved_errno = errno;
    const bool waits = !non_blocking_pipe(h);  // a write that waits for its reader
    const ULONGLONG start = ::GetTickCount64();
    ULONGLONG last_taken = start;
    bool end_seen = false;
    while (w.bytes < size) {
        const std::size_t left = size - w.bytes;
        std::size_t slice = policy.slice ? std::min(policy.slice, left) : left;
        if (waits) slice = std::min(slice, console_slice);
        DWORD n = 0;
        if (!::WriteFile(h, bytes + w.bytes, static_cast<DWORD>(slice), &n, nullptr)) {
            w.error = error_of(::GetLastError());
            break;
        }
        const ULONGLONG now = ::GetTickCount64();
        if (n > 0) {
            w.bytes += n;
            last_taken = now;
            // A write that waited may have used up the time: the bounds hold between slices.
            if (waits && policy.within_ms >= 0 && now - start >= static_cast<ULONGLONG>(policy.within_ms) && w.bytes < size)
                break;
            continue;
        }
        // Nothing taken: how much longer the policy lets it wait.
        const bool ending = policy.end_gives_up && end_requested();
        if (policy.end_gives_up && !end_seen) {
            last_taken = now;
            end_seen = ending;
        }
        if (policy.within_ms >= 0 && now - start >= static_cast<ULONGLONG>(policy.within_ms)) break;
        if (policy.idle_ms >= 0 && (ending || !policy.end_gives_up) && now - last_taken >= static_cast<ULONGLONG>(policy.idle_ms))
            break;
        if (ending && policy.idle_ms < 0) break;
        ::Sleep(look_ms);
    }
    w.all = w.bytes == size;
    errno = saved_errno;
    return w;
}

// A console has no second descriptor to write through: standard output's own is used.
int open_terminal_of(int) { return -1; }

int make_non_blocking(int fd) {
    const HANDLE h = handle_of(fd);
    DWORD mode = 0;
    if (h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_PIPE ||
        !::GetNamedPipeHandleState(h, &mode, nullptr, nullptr, nullptr, nullptr, 0) || (mode & PIPE_NOWAIT)) {
        return -1;
    }
    DWORD nowait = (mode & PIPE_READMODE_MESSAGE) | PIPE_NOWAIT;
    if (!::SetNamedPipeHandleState(h, &nowait, nullptr, nullptr)) return -1;
    return static_cast<int>(mode);
}

void put_back_flags(int fd, int flags) {
    if (flags < 0) return;
    DWORD mode = static_cast<DWORD>(flags) & (PIPE_READMODE_MESSAGE | PIPE_NOWAIT);
    ::SetNamedPipeHandleState(handle_of(fd), &mode, nullptr, nullptr);
}

WriteThrough::WriteThrough(int fd) : fd_(fd) { flags_ = fd < 0 ? -1 : make_non_blocking(fd); }

WriteThrough::~WriteThrough() { put_back_flags(fd_, flags_); }

Written WriteThrough::write(const char* bytes, std::size_t size, const WritePolicy& policy) const {
    return write_bounded(fd_, bytes, size, policy);
}

Written write_to_reader(int fd, const char* bytes, std::size_t size, const WritePolicy& policy) {
    return WriteThrough(fd).write(bytes, size, policy);
}

}  // namespace process
