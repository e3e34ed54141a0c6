#include "outputs/terminal/answer_scanner.hpp"

#include <algorithm>
#include <utility>

namespace outputs {

void AnswerScanner::hold(unsigned char byte, long long time) {
    if (held_.size() < max_answer) {
        held_ += static_cast<char>(byte);
        held_times_.push_back(time);
    } else {
        overlong_ = true;
    }
}

void AnswerScanner::release(Typed& typed) {
    // An overlong run is no key sequence either: it is dropped whole.
    for (std::size_t i = 0; !overlong_ && i < held_.size(); ++i) typed.add(held_[i], held_times_[i]);
    held_.clear();
    held_times_.clear();
    overlong_ = false;
    state_ = State::Idle;
}

void AnswerScanner::take_string() {
    if (overlong_) return;
    // What is between the introducer (ESC _ G or ESC P > |) and ESC \.
    const std::size_t introducer = string_ == Answer::Kitty ? 3 : 4;
    const std::string body = held_.substr(introducer, held_.size() - introducer - 2);
    if (string_ == Answer::Kitty) {
        answers_.kitty = answers_.kitty || (body.find("i=31") != std::string::npos && body.find(";OK") != std::string::npos);
    } else {
        answers_.name = body;
    }
}

void AnswerScanner::feed(unsigned char byte, long long time, Typed& typed) {
    switch (state_) {
        case State::Idle:
            if (byte == 0x1b) {
                hold(byte, time), state_ = State::Escape;
            } else {
                typed.add(static_cast<char>(byte), time);
            }
            return;
        case State::Escape:
            if (byte == '_') return hold(byte, time), void(state_ = State::Apc);
            if (byte == '[') return hold(byte, time), void(state_ = State::Csi);
            if (byte == 'P') return hold(byte, time), void(state_ = State::Dcs);
            break;
        case State::Dcs:
            if (byte == '>') return hold(byte, time), void(state_ = State::DcsName);
            break;
        case State::DcsName:
            // ESC P > | name ESC \.
            if (byte == '|') return hold(byte, time), void(state_ = State::String), void(string_ = Answer::Name);
            break;
        case State::Apc:
            // ESC _ G i=31 ; OK ESC \ (or an error text).
            if (byte == 'G') return hold(byte, time), void(state_ = State::String), void(string_ = Answer::Kitty);
            break;
        case State::Csi:
            if (byte == '?') {
                parameter_ = -1, has_4_ = false;
                return hold(byte, time), void(state_ = State::Attributes);
            }
            break;
        case State::String:
            // Everything up to the string terminator, ESC \.
            hold(byte, time);
            if (byte == 0x1b) state_ = State::StringEscape;
            return;
        case State::StringEscape:
            hold(byte, time);
            if (byte == '\\') {
                take_string();
                held_.clear(), held_times_.clear(), overlong_ = false, state_ = State::Idle;
            } else if (byte != 0x1b) {
                state_ = State::String;
            }
            return;
        case State::Attributes:
            // ESC [ ? n ; n ... c
            if (byte >= '0' && byte <= '9') {
                parameter_ = parameter_ < 0 ? byte - '0' : std::min(parameter_ * 10 + (byte - '0'), 1000000L);
                return hold(byte, time);
            }
            if (byte == ';' || byte == 'c') {
                has_4_ = has_4_ || parameter_ == 4;
                parameter_ = -1;
                if (byte == ';') return hold(byte, time);
                answers_.sixel = answers_.sixel || (has_4_ && !overlong_);
                answers_.answered = true;
                held_.clear(), held_times_.clear(), overlong_ = false, state_ = State::Idle;
                return;
            }
            break;
    }
    // No answer after all: what was held goes on as typed, and this byte is looked at afresh
    // (it may begin an answer itself).
    release(typed);
    feed(byte, time, typed);
}

void AnswerScanner::give_up(Typed& typed) {
    // ESC, ESC _, ESC [, ESC P or ESC P > alone: the Esc key, or Alt with _, [ or P (and > after it).
    if (state_ == State::Escape || state_ == State::Apc || state_ == State::Csi || state_ == State::Dcs ||
        state_ == State::DcsName) {
        release(typed);
        return;
    }
    held_.clear();
    held_times_.clear();
    overlong_ = false;
    state_ = State::Idle;
}

TerminalAnswers parse_terminal_answers(const std::string& bytes) {
    AnswerScanner scanner;
    Typed typed;
    for (char c : bytes) scanner.feed(static_cast<unsigned char>(c), 0, typed);
    TerminalAnswers a = scanner.answers();
    a.typed = std::move(typed.bytes);
    a.pending = scanner.held();
    return a;
}

}  // namespace outputs
