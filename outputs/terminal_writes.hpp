#pragma once
// Writing to a terminal that may not read: a stalled link or a paused terminal must neither hold up
// the frame loop nor keep the program from ending. The bytes go through a descriptor of their own,
// opened non-blocking on the same terminal, so that the shell's descriptors stay as they are.
// Everything here is safe in a signal handler.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <ctime>

namespace outputs {

// A non-blocking descriptor of its own on the terminal behind `fd`, or -1 when that terminal has
// no name to open it by.
inline int open_terminal_of(int fd) {
    const char* name = ::ttyname(fd);
    return name ? ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
}

// Writes what the terminal takes now; returns how much went.
inline std::size_t write_now(int fd, const char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // full for now (EAGAIN), or gone (a hang-up)
        }
    }
    return done;
}

// Writes `size` bytes to `fd`, waiting for the terminal to take them at most `ms` milliseconds in
// all. Returns whether all went.
inline bool write_within(int fd, const char* bytes, std::size_t size, int ms) {
    const auto now_ms = [] {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return t.tv_sec * 1000 + t.tv_nsec / 1000000;
    };
    const int saved_errno = errno;
    const long deadline = now_ms() + ms;
    std::size_t done = 0;
    while (true) {
        done += write_now(fd, bytes + done, size - done);
        const long left = deadline - now_ms();
        if (done == size || left <= 0) break;
        pollfd out{fd, POLLOUT, 0};
        if (::poll(&out, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
        if (out.revents & (POLLERR | POLLHUP | POLLNVAL)) break;
    }
    errno = saved_errno;
    return done == size;
}

}  // namespace outputs
