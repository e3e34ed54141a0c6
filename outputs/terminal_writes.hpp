#pragma once
// Writing to a terminal that may not read: a stalled link or a paused terminal must neither hold up
// the frame loop nor keep the program from ending. The bytes go through a descriptor of their own,
// opened non-blocking on the same terminal, so that the shell's descriptors stay as they are; where
// the terminal cannot be opened again, the shared descriptor itself is made non-blocking for as long
// as the program writes, never left blocking. Everything here but open_terminal_of is safe in a
// signal handler.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <ctime>

namespace outputs {

// A non-blocking descriptor of its own on the terminal behind `fd`: by the terminal's name, else
// (a container without /dev/pts, where the name cannot be found) through /proc's link to it; -1
// when neither opens it.
inline int open_terminal_of(int fd) {
    constexpr int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    if (const char* name = ::ttyname(fd)) {
        if (const int own = ::open(name, flags); own >= 0) return own;
    }
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const int own = ::open(link, flags);
    if (own >= 0 && !::isatty(own)) {
        ::close(own);
        return -1;
    }
    return own;
}

// The last resort for a terminal that cannot be opened again: `fd` itself made non-blocking.
// Returns the flags to put back with put_back_flags, or -1 when there is nothing to put back.
inline int make_non_blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_NONBLOCK) || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return -1;
    return flags;
}
inline void put_back_flags(int fd, int flags) {
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags);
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

// write_within on the terminal behind `fd`, through a descriptor of its own, or `fd` itself made
// non-blocking for the while.
inline bool write_to_terminal_within(int fd, const char* bytes, std::size_t size, int ms) {
    const int own = open_terminal_of(fd);
    if (own >= 0) {
        const bool all = write_within(own, bytes, size, ms);
        ::close(own);
        return all;
    }
    const int flags = make_non_blocking(fd);
    const bool all = write_within(fd, bytes, size, ms);
    put_back_flags(fd, flags);
    return all;
}

}  // namespace outputs
