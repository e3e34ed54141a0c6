#pragma once
// The terminal's answers to the start-up query told apart from the keys typed meanwhile, a byte at
// a time, however late the answers come and however their bytes are split.
#include <cstddef>
#include <string>
#include <vector>

namespace outputs {

// What the terminal said it can do.
struct TerminalAnswers {
    bool kitty = false;     // answered the kitty graphics query with OK
    bool sixel = false;     // its primary device attributes include 4
    bool answered = false;  // its primary device attributes arrived: every answer is in
    std::string name;       // its name and version, when it said them (xterm: "XTerm(379)")
    std::string typed;      // bytes that were no answer: keys typed meanwhile, kept for the advert
    std::string pending;    // the last bytes, when they may be the start of an answer still arriving
};

// The longest answer kept: a longer one is still read to its end and dropped, but says nothing
// the terminal can do (beyond that its answers are in).
inline constexpr std::size_t max_answer = 4096;

// Bytes handed on as typed, each with the time it was read (in ms), so that the key decoder sees
// the pauses between them however late it reads them.
struct Typed {
    std::string bytes;
    std::vector<long long> times;
    void add(char byte, long long time) { bytes += byte, times.push_back(time); }
    void clear() { bytes.clear(), times.clear(); }
};

// Tells answers from keys one byte at a time, in constant time a byte: an answer (the kitty
// graphics answer ESC _ G ... ESC \, the name ESC P > | ... ESC \, the device attributes
// ESC [ ? ... c) is taken whole and dropped, any other bytes are handed on as typed, whole too
// (ESC [ A stays a cursor key).
class AnswerScanner {
public:
    // Takes one byte, read at `time`; bytes that turn out to be no answer are appended to
    // `typed`, in order.
    void feed(unsigned char byte, long long time, Typed& typed);
    // Whether the bytes held may be the start of an answer still arriving.
    bool holding() const { return state_ != State::Idle; }
    const std::string& held() const { return held_; }
    long long held_since() const { return held_times_.empty() ? 0 : held_times_.front(); }
    // No more bytes come for what is held: the Esc key, or Alt with a key, goes on as typed; the
    // beginning of an answer cut short is dropped.
    void give_up(Typed& typed);
    const TerminalAnswers& answers() const { return answers_; }

private:
    enum class State { Idle, Escape, Apc, Dcs, DcsName, String, StringEscape, Csi, Attributes };
    enum class Answer { Kitty, Name };  // which answer a string is
    void take_string();
    void hold(unsigned char byte, long long time);
    void release(Typed& typed);

    State state_ = State::Idle;
    Answer string_ = Answer::Kitty;
    std::string held_;      // the answer's bytes so far, up to max_answer
    std::vector<long long> held_times_;
    bool overlong_ = false;  // more than max_answer bytes: dropped whole, never handed on
    long parameter_ = -1;    // the device attributes' number being read (-1: none yet)
    bool has_4_ = false;     // one of the device attributes is 4: sixel
    TerminalAnswers answers_;
};

// Separates the answers to the start-up query from whatever else came in.
TerminalAnswers parse_terminal_answers(const std::string& bytes);

}  // namespace outputs
