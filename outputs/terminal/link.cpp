#include "outputs/terminal/link.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace outputs {
namespace {

long now_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Writes what the terminal takes now; returns how much went.
std::size_t write_now(int fd, const char* bytes, std::size_t size) {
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

}  // namespace

bool write_within(int fd, const char* bytes, std::size_t size, int ms) {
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

void TerminalLink::open() {
    close();
    const char* name = ::ttyname(STDOUT_FILENO);
    fd_ = name ? ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    own_ = fd_ >= 0;
    if (!own_) fd_ = STDOUT_FILENO;
}

void TerminalLink::close() {
    if (own_) ::close(fd_);
    fd_ = -1;
    own_ = false;
    waiting_.clear();
    done_ = 0;
}

void TerminalLink::send(const std::string& bytes) {
    if (fd_ < 0) return;
    if (!busy()) waiting_.clear(), done_ = 0;
    waiting_ += bytes;
    flush();
}

void TerminalLink::flush() {
    if (fd_ < 0 || !busy()) return;
    done_ += write_now(fd_, waiting_.data() + done_, waiting_.size() - done_);
}

bool TerminalLink::finish(int ms) {
    const bool all = !busy() || write_within(fd_, waiting_.data() + done_, waiting_.size() - done_, ms);
    waiting_.clear();
    done_ = 0;
    return all;
}

}  // namespace outputs
