/*
 * Separates a telnet connection's data from its commands and keeps our side of the negotiation.
 * The greeting makes the offers and requests; after it, each received byte goes through a state
 * machine that survives between calls, so a command may arrive in pieces. Completed commands
 * update what is known of the client, and replies gather in `answers_` rather than being written
 * here.
 */
#include "outputs/terminal/telnet.hpp"

#include <algorithm>

namespace outputs::telnet {
namespace {

bool offered(unsigned char code) { return code == BINARY || code == SGA || code == ECHO; }
bool asked(unsigned char code) { return code == BINARY || code == SGA || code == NAWS || code == TTYPE; }

std::string command(unsigned char verb, unsigned char code) { return {static_cast<char>(IAC), static_cast<char>(verb), static_cast<char>(code)}; }

std::string ask_type() {
    return {static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(TTYPE), static_cast<char>(SEND),
            static_cast<char>(IAC), static_cast<char>(SE)};
}

}  // namespace

std::string escaped(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (const char c : data) {
        out += c;
        // A data byte equal to IAC goes out twice, or the client would read it as the start of a
        // command.
        if (static_cast<unsigned char>(c) == IAC) out += c;
    }
    return out;
}

std::string Session::greeting() {
    std::string out;
    for (unsigned char code : {BINARY, SGA, ECHO}) out += command(WILL, code);
    for (unsigned char code : {BINARY, SGA, NAWS, TTYPE}) out += command(DO, code);
    return out;
}

// Returns the byte when it is data, or -1 when the protocol used it up.
int Session::take(unsigned char byte) {
    switch (state_) {
        case State::AfterCr:
            state_ = State::Data;
            // The CR was already returned, so the NUL or LF after it is dropped and Enter arrives
            // as one byte; any other byte is handled as ordinary data.
            if (byte == 0 || byte == '\n') return -1;
            [[fallthrough]];
        case State::Data:
            if (byte == IAC) {
                state_ = State::Iac;
                return -1;
            }
            if (byte == '\r') state_ = State::AfterCr;
            return byte;
        case State::Iac:
            state_ = State::Data;
            if (byte == IAC) return IAC;  // a data byte 255
            // The four negotiation verbs have consecutive codes; the option they speak of is the
            // next byte.
            if (byte >= WILL && byte <= DONT) verb_ = byte, state_ = State::Option;
            if (byte == SB) sub_.clear(), state_ = State::Sub;
            if (byte == AYT) asked_if_there_ = true;
            return -1;  // NOP, GA and the rest: nothing to do
        case State::Option:
            state_ = State::Data;
            option(verb_, byte);
            return -1;
        case State::Sub:
            if (byte == IAC) {
                state_ = State::SubIac;
            } else if (sub_.size() < longest_subnegotiation) {
                sub_ += static_cast<char>(byte);
            } else {
                state_ = State::Data;  // never ended: given up, and what follows is data
                sub_.clear();
                return byte;
            }
            return -1;
        case State::SubIac:
            if (byte == SE) {
                state_ = State::Data;
                subnegotiation();
            } else {
                state_ = State::Sub;
                // A doubled IAC inside a subnegotiation stands for one byte of its content; IAC
                // before anything else but SE is dropped with that byte.
                if (byte == IAC && sub_.size() < longest_subnegotiation) sub_ += static_cast<char>(IAC);
            }
            return -1;
    }
    return -1;
}

void Session::answer(unsigned char verb, unsigned char code) {
    // The cap is per option and also counts the requests for the terminal type, so a client that
    // repeats itself cannot make the answers grow without end.
    if (answered_[code] >= most_answers) return;
    ++answered_[code];
    answers_ += command(verb, code);
}

void Session::option(unsigned char verb, unsigned char code) {
    switch (verb) {
        case WILL:
            if (!asked(code)) return answer(DONT, code);
            if (!theirs_[code]) theirs_[code] = true;
            if (code == TTYPE && answered_[TTYPE] < most_answers) ++answered_[TTYPE], answers_ += ask_type();
            return;
        case WONT:
            if (code == TTYPE) type_refused_ = true;
            if (code == NAWS) size_refused_ = true;
            // Answered only if the option was on: replying to a refusal of something already off
            // could keep both ends answering each other.
            if (theirs_[code]) theirs_[code] = false, answer(DONT, code);
            return;
        case DO:
            if (!offered(code)) return answer(WONT, code);
            ours_[code] = true;  // as offered: nothing to answer
            return;
        case DONT:
            // The caller may turn echo and the rest off; the advert shows the same.
            if (ours_[code] || offered(code)) ours_[code] = false, answer(WONT, code);
            return;
        default: return;
    }
}

void Session::subnegotiation() {
    // The option code and two 16-bit numbers, high byte first: 0, 80, 0, 24 after the code is 80
    // by 24, and 1, 44 would be 300. Doubled IACs were already made single, so the length is five
    // even with a 255 in it.
    if (sub_.size() == 5 && static_cast<unsigned char>(sub_[0]) == NAWS) {
        const auto at = [this](std::size_t i) { return static_cast<unsigned char>(sub_[i]); };
        const int width = at(1) << 8 | at(2), height = at(3) << 8 | at(4);
        if (width <= 0 || height <= 0) return;  // a client that does not know its size
        const TerminalSize size{std::min(width, widest), std::min(height, tallest), 0, 0};
        // The first size told is not a resize, as `size_told_` is still false then; a repeat of
        // the same size leaves `resized_` as it was.
        if (!size_told_ || size.columns != size_.columns || size.rows != size_.rows) resized_ = size_told_;
        size_ = size;
        size_told_ = true;
    } else if (sub_.size() >= 2 && static_cast<unsigned char>(sub_[0]) == TTYPE && sub_[1] == IS) {
        std::string name;
        for (std::size_t i = 2; i < sub_.size() && name.size() < 40; ++i) {
            const char c = sub_[i];
            // Keeps printable ASCII without spaces, in capitals and 40 characters at most:
            // xterm-256color becomes XTERM-256COLOR. Control bytes a client puts in its name go no
            // further.
            if (c > ' ' && c < 127) name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        type_ = name;
        type_told_ = true;
    }
}

}  // namespace outputs::telnet
