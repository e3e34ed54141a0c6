#include "outputs/terminal/answers.hpp"

#include <algorithm>
#include <cstring>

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

void TerminalInput::accept(unsigned char byte) {
    give_up_after_gap();  // what was held before a pause is no part of this byte's answer
    last_byte_ = now_();
    if (typed_at_ == typed_.bytes.size()) typed_.clear(), typed_at_ = 0;
    if (!awaiting_) {
        typed_.add(static_cast<char>(byte), last_byte_);
        return;
    }
    scanner_.feed(byte, last_byte_, typed_);
    if (scanner_.answers().answered) awaiting_ = false;
}

void TerminalInput::give_up_after_gap() {
    if (!scanner_.holding() || now_() - last_byte_ < sequence_timeout_ms) return;
    if (typed_at_ == typed_.bytes.size()) typed_.clear(), typed_at_ = 0;
    scanner_.give_up(typed_);
}

void TerminalInput::take(int timeout_ms) {
    const int first = source_(timeout_ms);
    if (first < 0) {
        give_up_after_gap();
        return;
    }
    accept(static_cast<unsigned char>(first));
    const long long until = now_() + hold_ms;
    while (scanner_.holding()) {
        const long long now = now_();
        const long long wait = std::min(last_byte_ + sequence_timeout_ms, until) - now;
        if (wait <= 0) {
            give_up_after_gap();
            return;
        }
        const int next = source_(static_cast<int>(wait));
        if (next >= 0) accept(static_cast<unsigned char>(next));
    }
}

void TerminalInput::wait_for_answers(int ms) {
    const long long until = now_() + ms;
    for (long long left = ms; awaiting_ && left > 0; left = until - now_()) take(static_cast<int>(std::min<long long>(left, hold_ms)));
}

int TerminalInput::read_byte(int timeout_ms) {
    if (!has_typed()) give_up_after_gap();
    if (!has_typed()) {
        if (timeout_ms <= 0) {
            take(0);
        } else {
            // The rest of a sequence may take `timeout_ms` from the byte before it, not from now:
            // a key decoded late waits no second time. Bytes held as a possible answer that came
            // in time are waited for until they are known to be an answer or not.
            while (!has_typed()) {
                long long until = last_decoded_ + timeout_ms;
                if (scanner_.holding() && scanner_.held_since() - last_decoded_ <= timeout_ms)
                    until = std::max(until, last_byte_ + sequence_timeout_ms);
                const long long left = until - now_();
                if (left <= 0) break;
                take(static_cast<int>(left));
                if (!has_typed()) give_up_after_gap();
            }
        }
    }
    if (!has_typed()) return -1;
    // A byte that came after a pause begins the next key.
    if (timeout_ms > 0 && typed_.times[typed_at_] - last_decoded_ > timeout_ms) return -1;
    last_decoded_ = typed_.times[typed_at_];
    return static_cast<unsigned char>(typed_.bytes[typed_at_++]);
}

bool inside_multiplexer(const char* term, const char* tmux, const char* sty) {
    auto given = [](const char* s) { return s && *s; };
    return given(tmux) || given(sty) || (term && (!std::strncmp(term, "screen", 6) || !std::strncmp(term, "tmux", 4)));
}

ColourDepth colour_depth(const char* colorterm, const char* term, const char* tmux, const char* sty) {
    const bool truecolour = colorterm && (!std::strcmp(colorterm, "truecolor") || !std::strcmp(colorterm, "24bit"));
    const bool in_tmux = tmux && *tmux;
    const bool in_screen = (sty && *sty) || (!in_tmux && term && !std::strncmp(term, "screen", 6));
    return truecolour && !in_screen ? ColourDepth::TrueColour : ColourDepth::Palette256;
}

bool cannot_move_cursor(const char* term) { return term && !std::strncmp(term, "dumb", 4); }

std::string start_up_query(bool multiplexer) {
    // The kitty graphics query, the name and version (XTVERSION), then the device attributes,
    // which every terminal answers, last: when they are in, every answer is.
    return std::string(multiplexer ? "" : "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\") + "\x1b[>0q\x1b[c";
}

bool stacks_sixel_images(const TerminalAnswers& answers) {
    for (const char* known : {"XTerm(", "foot("})
        if (answers.name.rfind(known, 0) == 0) return true;
    return false;
}

TerminalGraphics choose_terminal_graphics(TerminalGraphics wanted, const TerminalAnswers& a, bool multiplexer,
                                          const TerminalSize& size) {
    const TerminalGraphics cells =
        size.columns >= 320 && size.rows >= 100 ? TerminalGraphics::Blocks : TerminalGraphics::Braille;
    switch (wanted) {
        case TerminalGraphics::Kitty: return multiplexer ? cells : wanted;
        case TerminalGraphics::Sixel: return multiplexer && !a.sixel ? cells : wanted;
        case TerminalGraphics::Auto:
            if (a.kitty && !multiplexer) return TerminalGraphics::Kitty;
            if (a.sixel) return TerminalGraphics::Sixel;
            return cells;
        default: return wanted;
    }
}

}  // namespace outputs
