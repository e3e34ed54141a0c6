#include "process/writer.hpp"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

#include "process/end_request.hpp"

namespace process {
namespace {

// How often a write that an end request may give up looks at the request while it waits.
constexpr long long look_us = 50000;

long long now_us() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace

Written write_bounded(int fd, const char* bytes, std::size_t size, const WritePolicy& policy) {
    Written w;
    if (fd < 0) {
        w.error = EBADF;
        return w;
    }
    const int saved_errno = errno;
    const long long start = now_us();
    long long last_taken = start;
    int wait_ms = 0;  // the first look does not wait
    bool end_seen = false;
    // A non-blocking descriptor is written without a look first: a write that finds no room
    // says so itself (EAGAIN), and only then is there something to wait for.
    bool look = !policy.non_blocking;
    while (w.bytes < size) {
        int ready = 1;
        if (look) {
            pollfd out{fd, POLLOUT, 0};
            ready = ::poll(&out, 1, wait_ms);
            if (ready < 0 && errno != EINTR) {
                w.error = errno;
                break;
            }
        }
        bool no_room_after_all = false;
        if (ready > 0) {
            const std::size_t left = size - w.bytes;
            const ssize_t n = ::write(fd, bytes + w.bytes, policy.slice ? std::min(policy.slice, left) : left);
            if (n > 0) {
                w.bytes += static_cast<std::size_t>(n);
                last_taken = now_us();
                wait_ms = 0;
                look = !policy.non_blocking;
                continue;
            }
            if (n < 0 && errno != EINTR && errno != EAGAIN) {
                w.error = errno;  // gone: a hang-up (EIO), a reader that closed (EPIPE)
                break;
            }
            // Room said by a look, none found: worth a pause (below). Without a look first, no
            // room is the news that the next look waits for.
            no_room_after_all = look && (n == 0 || errno == EAGAIN);
            look = true;
        }
        // Nothing taken: how much longer the policy lets it wait.
        const long long now = now_us();
        const bool ending = policy.end_gives_up && end_requested();
        // Nothing taken counts from the moment the end request is seen, not from before it.
        if (policy.end_gives_up && !end_seen) {
            last_taken = now;
            end_seen = ending;
        }
        long long left = LLONG_MAX;  // microseconds
        if (policy.within_ms >= 0) left = std::min(left, start + policy.within_ms * 1000LL - now);
        if (policy.idle_ms >= 0 && (ending || !policy.end_gives_up)) left = std::min(left, last_taken + policy.idle_ms * 1000LL - now);
        if (ending && policy.idle_ms < 0) left = 0;
        if (left <= 0) break;
        if (policy.end_gives_up && !ending) left = std::min(left, look_us);
        // Rounded up: a bound is never given up before it has passed.
        wait_ms = left == LLONG_MAX ? -1 : static_cast<int>(std::min<long long>((left + 999) / 1000, INT_MAX));
        if (no_room_after_all) {
            // Room said, none found: a moment before the next look, so as not to spin on it.
            const timespec moment{0, 1000000};
            ::nanosleep(&moment, nullptr);
        }
    }
    w.all = w.bytes == size;
    errno = saved_errno;
    return w;
}

int open_terminal_of(int fd) {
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

int make_non_blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_NONBLOCK) || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return -1;
    return flags;
}

void put_back_flags(int fd, int flags) {
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags);
}

#ifdef __EMSCRIPTEN__
// On the page standard output and error are the page's text screen, which takes every byte at once.
WriteThrough::WriteThrough(int fd) : fd_(fd) {}
WriteThrough::~WriteThrough() = default;
Written WriteThrough::write(const char* bytes, std::size_t size, const WritePolicy&) const {
    Written w;
    while (w.bytes < size) {
        const ssize_t n = ::write(fd_, bytes + w.bytes, size - w.bytes);
        if (n <= 0) break;
        w.bytes += static_cast<std::size_t>(n);
    }
    w.all = w.bytes == size;
    return w;
}
#else
WriteThrough::WriteThrough(int fd) : fd_(fd) {
    if (fd < 0) return;
    struct stat st {};
    if (::isatty(fd)) {
        const int own = open_terminal_of(fd);
        if (own >= 0) {
            fd_ = own, own_ = true;
        } else {
            flags_ = make_non_blocking(fd);
        }
    } else if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
        // A pipe opened again through /proc is the same pipe with a description of its own; one
        // that nobody reads any more does not open (ENXIO), and is written as it is.
        char link[32];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        if (const int own = ::open(link, O_WRONLY | O_NONBLOCK | O_CLOEXEC); own >= 0) fd_ = own, own_ = true;
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    blocking_ = flags >= 0 && !(flags & O_NONBLOCK);
}

WriteThrough::~WriteThrough() {
    if (own_) ::close(fd_);
    else put_back_flags(fd_, flags_);
}

Written WriteThrough::write(const char* bytes, std::size_t size, const WritePolicy& policy) const {
    WritePolicy p = policy;
    if (blocking_) p.slice = p.slice ? std::min<std::size_t>(p.slice, PIPE_BUF) : PIPE_BUF;
    p.non_blocking = !blocking_;
    return write_bounded(fd_, bytes, size, p);
}
#endif

Written write_to_reader(int fd, const char* bytes, std::size_t size, const WritePolicy& policy) {
    return WriteThrough(fd).write(bytes, size, policy);
}

}  // namespace process
