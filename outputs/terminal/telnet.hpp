#pragma once
// The telnet protocol between a caller's connection and the terminal's input and output: the
// commands are taken out of what the caller sends and answered, so that none is ever read as a
// key, and the bytes that go out have IAC doubled. The server offers binary, suppress-go-ahead and
// echo (it echoes nothing: the caller's keys are not shown), and asks for the window size (NAWS,
// following its changes) and the terminal type. Whatever the caller sends costs constant memory: a
// subnegotiation is kept to `longest_subnegotiation` bytes and given up as data past that, each
// option is answered at most `most_answers` times, and every other command is dropped but AYT
// ("Are You There"), which is noted once however often it comes, for the output to answer where
// the caller can see it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "outputs/terminal/drawing.hpp"

namespace outputs::telnet {

inline constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, AYT = 246, SE = 240;
inline constexpr unsigned char BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;
inline constexpr unsigned char IS = 0, SEND = 1;

inline constexpr std::size_t longest_subnegotiation = 512;
inline constexpr int most_answers = 4;
// The largest window a caller may say it has: larger sizes are taken as this.
inline constexpr int widest = 1000, tallest = 500;

// `data` with every IAC doubled, as telnet's data must go.
std::string escaped(std::string_view data);

class Session {
public:
    // What the server says first: WILL BINARY, SGA and ECHO, DO BINARY, SGA, NAWS and TTYPE.
    static std::string greeting();

    // Takes one byte from the caller: the data byte it is (0 to 255), or -1 when it was part of
    // a command (or the NUL or LF after a CR, which a caller's Enter sends with it).
    int take(unsigned char byte);
    // The answers due, to be sent as they are (never escaped); taken once.
    std::string take_answers() { return std::move(answers_); }

    // The terminal type the caller gave, upper case as clients send it; empty when none yet.
    const std::string& terminal_type() const { return type_; }
    // Whether the caller has told (or refused) both its terminal type and its window size.
    bool settled() const { return (type_told_ || type_refused_) && (size_told_ || size_refused_); }
    bool size_told() const { return size_told_; }
    TerminalSize size() const { return size_; }
    // Whether the caller asked "Are You There" (AYT) since this was last asked.
    bool take_asked_if_there() { return std::exchange(asked_if_there_, false); }
    // Whether the window size changed since this was last asked.
    bool take_resized() {
        const bool r = resized_;
        resized_ = false;
        return r;
    }

private:
    enum class State { Data, AfterCr, Iac, Option, Sub, SubIac };
    void option(unsigned char verb, unsigned char code);
    void subnegotiation();
    void answer(unsigned char verb, unsigned char code);

    State state_ = State::Data;
    unsigned char verb_ = 0;
    std::string sub_;  // the subnegotiation so far, at most longest_subnegotiation bytes
    std::string answers_;
    std::array<std::uint8_t, 256> answered_{};  // answers sent for each option
    std::array<bool, 256> ours_{}, theirs_{};   // the options on, on this side and on the caller's
    std::string type_;
    bool type_told_ = false, type_refused_ = false, size_told_ = false, size_refused_ = false, resized_ = false;
    bool asked_if_there_ = false;
    TerminalSize size_{80, 25};
};

}  // namespace outputs::telnet
