#pragma once
// The bytes on their way to the terminal, written so that a terminal that reads slowly or not at
// all (a stalled link, a paused terminal) never holds up the frame loop: through a descriptor of
// its own, opened non-blocking on the same terminal, so that the shell's descriptors stay as
// they are; or, where the terminal cannot be opened again, through standard output made
// non-blocking until the link closes (see outputs/terminal_writes.hpp).
#include <string>

#include "outputs/terminal_writes.hpp"

namespace outputs {

class TerminalLink {
public:
    TerminalLink() = default;
    TerminalLink(const TerminalLink&) = delete;
    TerminalLink& operator=(const TerminalLink&) = delete;
    ~TerminalLink() { close(); }

    // Opens the descriptor on the terminal of standard output (standard output itself, made
    // non-blocking, when the terminal cannot be opened again).
    void open();
    // Opens on a caller's connection `fd` (made non-blocking until the link closes), IAC doubled
    // in what is sent when it speaks telnet.
    void open_on(int fd, bool telnet);
    void close();
    int descriptor() const { return fd_; }
    // The flags that standard output had before it was made non-blocking, for a signal handler
    // that lets the terminal go; -1 when the link has a descriptor of its own.
    int shared_flags() const { return shared_flags_; }

    // Whether bytes still wait for the terminal.
    bool busy() const { return done_ < waiting_.size(); }
    // Queues `bytes` after what waits and writes what the terminal takes now.
    void send(const std::string& bytes);
    // Queues bytes that go as they are: telnet's own commands.
    void send_as_is(const std::string& bytes);
    // Writes more of what waits, as much as the terminal takes now.
    void flush();
    // Waits for the terminal to take what waits, `ms` milliseconds at most. Returns whether it did;
    // when it did not, what waits is dropped.
    bool finish(int ms);
    // How fast the terminal takes bytes, in bytes a second, where it is slower than what is sent:
    // measured over the stretches in which bytes were left waiting (from one write to the next,
    // what the terminal took), the last few seconds of them. 0 until a quarter of a second of
    // them is measured: a terminal that takes every frame at once.
    long long bytes_a_second() const;

private:
    int fd_ = -1;
    bool own_ = false;
    int shared_flags_ = -1;
    bool telnet_ = false;
    std::string waiting_;
    std::size_t done_ = 0;
    long long last_write_us_ = 0;  // when the last write left bytes waiting; 0 when it left none
    double paced_bytes_ = 0, paced_us_ = 0;  // what the terminal took while bytes waited, and in how long
};

}  // namespace outputs
