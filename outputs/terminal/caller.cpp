#include "outputs/terminal/caller.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace outputs {

int CallerInput::next_kept() {
    if (held_ >= 0) return std::exchange(held_, -1);
    while (at_ < size_) {
        const unsigned char b = slice_[at_++];
        const int typed = caller_.telnet ? session_.take(b) : b;
        if (typed >= 0) return typed;
    }
    if (caller_.telnet) {
        if (std::string answers = session_.take_answers(); !answers.empty()) answer_(answers);
    }
    return -1;
}

int CallerInput::read_byte(int timeout_ms, bool* hung_up) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    // Slices of nothing but commands are read on while more wait, 64 KB at most a call: a flood
    // of commands holds neither the keys after it nor the frames up for long.
    for (int slices = 0; slices < 128; ++slices) {
        if (const int b = next_kept(); b >= 0) return b;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        pollfd in{caller_.in, POLLIN, 0};
        if (::poll(&in, 1, static_cast<int>(left > 0 ? left : 0)) <= 0) return -1;
        const ssize_t n = ::read(caller_.in, slice_, sizeof slice_);
        if (n > 0) {
            at_ = 0, size_ = static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            if (hung_up) *hung_up = true;  // the caller hung up, or the connection is gone
            return -1;
        }
    }
    return -1;
}

bool CallerInput::waiting() {
    if (held_ >= 0 || at_ < size_) return true;
    pollfd in{caller_.in, POLLIN, 0};
    return ::poll(&in, 1, 0) > 0 && (in.revents & POLLIN);
}

void hang_up(int fd) {
    ::shutdown(fd, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    char drop[512];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd in{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&in, 1, static_cast<int>(left)) <= 0 || ::read(fd, drop, sizeof drop) <= 0) break;
    }
}

}  // namespace outputs
