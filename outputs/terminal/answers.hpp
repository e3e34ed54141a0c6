#pragma once
// Asking the terminal what it can show, and telling its answers apart from the keys typed
// meanwhile, however late the answers come and however their bytes are split.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "outputs/terminal/cells.hpp"
#include "outputs/terminal/drawing.hpp"
#include "outputs/terminal/key_decoder.hpp"

namespace outputs {

enum class TerminalGraphics { Auto, Kitty, Sixel, Braille, Blocks };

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

// Whether sixel images drawn over the last one with their unchanged pixels left transparent
// show that image through them: xterm's and foot's do (both seen doing it, hundreds of images
// deep). Others paint such pixels with the cell's background (mlterm) or black over the whole
// image (Konsole), or may, so they are sent whole images.
bool stacks_sixel_images(const TerminalAnswers& answers);

// Separates the answers to the start-up query from whatever else came in.
TerminalAnswers parse_terminal_answers(const std::string& bytes);

// The terminal's input: the answers told apart from the typed bytes, which the key decoder then
// takes one at a time, so that keys after the one that ends the advert stay for the shell.
class TerminalInput {
public:
    // Reads one byte, waiting at most `timeout_ms`: the byte, or -1 when none came.
    using Source = std::function<int(int timeout_ms)>;
    // Milliseconds on a monotonic clock.
    using Now = std::function<long long()>;
    TerminalInput(Source source, Now now) : source_(std::move(source)), now_(std::move(now)) {}

    // The start-up query went out: answers are looked for from now on until its last one is in.
    void expect_answers() { awaiting_ = true; }
    bool awaiting() const { return awaiting_; }
    const TerminalAnswers& answers() const { return scanner_.answers(); }

    // Reads until the last answer is in, or `ms` have passed: the wait before the first frame.
    void wait_for_answers(int ms);

    // Reads what comes within `timeout_ms`. An answer that has begun is read on as long as its
    // bytes keep coming (each within sequence_timeout_ms of the last), for `hold_ms` at most in one call (the rest in the next): a terminal
    // that trickles bytes never holds the frames up.
    void take(int timeout_ms);
    static constexpr int hold_ms = 50;

    // The next typed byte, reading when none is kept; -1 when none. With a `timeout_ms` (the rest
    // of a key's sequence) it waits until that long after the byte before at most.
    int read_byte(int timeout_ms);
    bool has_typed() const { return typed_at_ < typed_.bytes.size(); }
    // Nothing typed waits and nothing is held as a possible answer.
    bool idle() const { return !has_typed() && !scanner_.holding(); }

private:
    void accept(unsigned char byte);
    void give_up_after_gap();

    Source source_;
    Now now_;
    AnswerScanner scanner_;
    bool awaiting_ = false;
    long long last_byte_ = 0;  // when the last byte was read
    Typed typed_;  // typed bytes not yet decoded, from typed_at_
    std::size_t typed_at_ = 0;
    long long last_decoded_ = 0;  // when the byte the decoder took last was read
};

// Whether the program runs inside tmux or screen (from TERM, TMUX and STY): they take neither the
// kitty graphics protocol nor its query, which tmux would make the pane's title.
bool inside_multiplexer(const char* term, const char* tmux, const char* sty);

// The colours to send: 24-bit where COLORTERM says the terminal takes them, but never inside GNU
// screen (STY, or a TERM of screen outside tmux), which passes on 256 colours at most.
ColourDepth colour_depth(const char* colorterm, const char* term, const char* tmux, const char* sty);

// Whether TERM names a terminal that cannot move its cursor (dumb, as in an editor's shell
// buffer), which every drawing needs.
bool cannot_move_cursor(const char* term);

// The start-up query: the kitty graphics query where a multiplexer will not turn it into a title,
// then the primary device attributes (DA1), which every terminal answers, and answers last.
std::string start_up_query(bool multiplexer);

// Which way of drawing to use. The pixel protocols where asked for (or, in `auto`, answered) and
// the terminal can take them: a multiplexer never takes kitty graphics, and sixel only when it
// says so. Else the characters that read best at the terminal's size: half blocks when it holds
// the whole screen in them (320x100 cells and more), two colours a cell, each pixel its own; below
// that braille, whose 2x4 dots a cell keep every pixel from 160x50 cells up and halve the loss
// below (the text of the messages stays text either way).
TerminalGraphics choose_terminal_graphics(TerminalGraphics wanted, const TerminalAnswers& answers, bool multiplexer,
                                          const TerminalSize& size);

}  // namespace outputs
