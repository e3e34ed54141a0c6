#include "outputs/terminal/link.hpp"

#include <unistd.h>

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
    if (own_) ::close(fd_);
    if (!own_ && fd_ >= 0) put_back_flags(fd_, shared_flags_);
    shared_flags_ = -1;
    fd_ = -1;
    own_ = false;
    telnet_ = false;
    waiting_.clear();
    done_ = 0;
}

void TerminalLink::send(const std::string& bytes) {
    if (telnet_) return send_as_is(telnet::escaped(bytes));
    send_as_is(bytes);
}

void TerminalLink::send_as_is(const std::string& bytes) {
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
