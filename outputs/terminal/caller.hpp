#pragma once
// A board's caller on a connection the program is handed in place of a terminal: a telnet
// socket on standard input and output (as inetd or a systemd socket starts the program), or a
// door's connection (standard input and output, or the socket a DOOR32.SYS names). No termios:
// the connection is read and written as it is, telnet's commands taken out when it speaks telnet.
#include <functional>
#include <optional>
#include <string>

#include "outputs/terminal/drawing.hpp"
#include "outputs/terminal/telnet.hpp"

namespace outputs {

// What the caller's terminal shows, where the board says: ANSI (the 16 colours and code page
// 437), or plain ASCII, no escape sequence at all.
enum class Emulation { Ansi, Ascii };

struct Caller {
    int in = 0, out = 1;                   // the connection's descriptors (the same socket, often)
    bool telnet = false;                   // it speaks telnet
    bool greet = false;                    // and the program negotiates its options (not a board's door)
    std::optional<Emulation> emulation;    // as the board says; else asked of the caller (telnet)
    std::optional<TerminalSize> size;      // as the board says; else asked (telnet) or 80x25
};

// The caller's bytes, read in slices, with telnet's commands answered through `answer` (bytes
// to send as they are) and taken out.
class CallerInput {
public:
    CallerInput(const Caller& caller, std::function<void(const std::string&)> answer)
        : caller_(caller), answer_(std::move(answer)) {}
    // One byte the caller typed within `timeout_ms`, or -1; sets `*hung_up` when the caller hung up.
    int read_byte(int timeout_ms, bool* hung_up);
    // Whether typed bytes may wait: kept, or on the connection. Never waits.
    bool waiting();
    // Keeps a byte read to be read again first.
    void keep(int byte) { held_ = byte; }
    const telnet::Session& session() const { return session_; }
    telnet::Session& session() { return session_; }

private:
    // The next typed byte of what was read, or -1 once it is used up.
    int next_kept();

    Caller caller_;
    std::function<void(const std::string&)> answer_;
    telnet::Session session_;
    unsigned char slice_[512]{};
    std::size_t at_ = 0, size_ = 0;
    int held_ = -1;
};

// The connection closed at the end, as a telnet server closes it: no more to send (shutdown), what
// the caller still sends read and dropped for half a second at most, so that the close resets
// nothing the caller has not yet read.
void hang_up(int fd);

}  // namespace outputs
