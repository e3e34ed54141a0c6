/*
 * Sends bytes without making the caller wait: what the descriptor does not take at once stays in
 * `waiting_`, with `done_` marking how far it has been written. Each send tries a write straight
 * away, and the rest goes out in later calls to flush or finish. The gaps between writes that left
 * something over also give the measured rate.
 */
#include "outputs/terminal/link.hpp"

#include <unistd.h>

#include <chrono>

#include "outputs/terminal/telnet.hpp"

namespace outputs {

void TerminalLink::open() {
    close();
    fd_ = open_terminal_of(STDOUT_FILENO);
    own_ = fd_ >= 0;
    if (!own_) fd_ = STDOUT_FILENO, shared_flags_ = make_non_blocking(fd_);
}

void TerminalLink::open_on(int fd, bool telnet) {
    close();
    fd_ = fd;
    shared_flags_ = make_non_blocking(fd_);
    telnet_ = telnet;
}

void TerminalLink::close() {
    // Only a descriptor opened here is closed; a borrowed one gets its flags back and stays open
    // for its owner.
    if (own_) ::close(fd_);
    if (!own_ && fd_ >= 0) put_back_flags(fd_, shared_flags_);
    shared_flags_ = -1;
    fd_ = -1;
    own_ = false;
    telnet_ = false;
    waiting_.clear();
    done_ = 0;
    last_write_us_ = 0;
    paced_bytes_ = paced_us_ = 0;
}

void TerminalLink::send(const std::string& bytes) {
    if (telnet_) return send_as_is(telnet::escaped(bytes));
    send_as_is(bytes);
}

void TerminalLink::send_as_is(const std::string& bytes) {
    if (fd_ < 0) return;
    // Emptied only once all is written; otherwise new bytes join the end, so a sequence cut short
    // is completed first.
    if (!busy()) waiting_.clear(), done_ = 0;
    waiting_ += bytes;
    flush();
}

void TerminalLink::flush() {
    if (fd_ < 0 || !busy()) return;
    const std::size_t taken = write_now(fd_, waiting_.data() + done_, waiting_.size() - done_);
    done_ += taken;
    const long long now = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now().time_since_epoch()).count();
    if (last_write_us_ > 0) {
        // Bytes waited since the last write: what went meanwhile went at the terminal's pace.
        constexpr double kept_us = 4e6;
        paced_bytes_ += static_cast<double>(taken);
        paced_us_ += static_cast<double>(now - last_write_us_);
        // Halving both keeps their ratio, while older stretches weigh less and less.
        if (paced_us_ > kept_us) paced_bytes_ /= 2, paced_us_ /= 2;
    }
    // Zero once nothing waits, so that idle time is not counted as slowness.
    last_write_us_ = busy() ? now : 0;
}

long long TerminalLink::bytes_a_second() const {
    // For example 500000 bytes in 2000000 microseconds give 250000 a second.
    return paced_us_ < 250e3 ? 0 : static_cast<long long>(paced_bytes_ * 1e6 / paced_us_);
}

bool TerminalLink::finish(int ms) {
    const bool all = !busy() || write_within(fd_, waiting_.data() + done_, waiting_.size() - done_, ms);
    waiting_.clear();
    done_ = 0;
    last_write_us_ = 0;
    return all;
}

}  // namespace outputs
