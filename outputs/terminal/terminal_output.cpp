#include "outputs/terminal/terminal_output.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "outputs/terminal/blocks.hpp"
#include "outputs/terminal/braille.hpp"
#include "outputs/terminal/keys.hpp"
#include "outputs/terminal/kitty.hpp"
#include "outputs/terminal/sixel.hpp"
#include "process/process.hpp"

namespace outputs {
namespace {

// What puts the terminal back, and what takes it again, kept where a signal handler can reach it.
termios saved_mode{};
termios raw_mode{};
volatile std::sig_atomic_t mode_saved = 0;
volatile std::sig_atomic_t link_fd = STDOUT_FILENO;
volatile std::sig_atomic_t shared_flags = -1;  // standard output's, when the link made it non-blocking
int terminal_slot = -1;  // in the process's clean-ups: every ending and stop lets the terminal go
// CAN first: it cuts short an escape sequence or image that a stalled link left half sent.
constexpr char restore_sequence[] = "\x18\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char take_sequence[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// How long the terminal may take, at the end, to take what waits for it and then to be put back:
// with the exit screen's 300 ms, about a second in all, after which a stalled link is given up and
// the program ends.
constexpr int finish_ms = 500, restore_ms = 200;

void restore_terminal_now() {
    if (!mode_saved) return;
    write_within(link_fd, restore_sequence, sizeof restore_sequence - 1, restore_ms);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);  // TCSANOW: typed keys stay for the shell
    put_back_flags(link_fd, shared_flags);
    mode_saved = 0;
}

void take_terminal_again() {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
    if (shared_flags >= 0) ::fcntl(link_fd, F_SETFL, shared_flags | O_NONBLOCK);
    mode_saved = 1;
    write_within(link_fd, take_sequence, sizeof take_sequence - 1, restore_ms);
}

bool truecolour_terminal() {
    const char* c = std::getenv("COLORTERM");
    return c && (!std::strcmp(c, "truecolor") || !std::strcmp(c, "24bit"));
}

TerminalSize terminal_size() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
    TerminalSize s{size.ws_col, size.ws_row, 0, 0};
    // Whole cells: a terminal's pixel size may include a border that is no part of any cell.
    if (size.ws_xpixel && size.ws_ypixel) s.cell_width = size.ws_xpixel / size.ws_col, s.cell_height = size.ws_ypixel / size.ws_row;
    return s;
}

std::unique_ptr<Drawing> make_drawing(TerminalGraphics graphics, ColourDepth depth) {
    switch (graphics) {
        case TerminalGraphics::Kitty: return std::make_unique<Kitty>();
        case TerminalGraphics::Sixel: return std::make_unique<Sixel>();
        case TerminalGraphics::Braille: return std::make_unique<Braille>(depth);
        default: return std::make_unique<HalfBlocks>(depth);
    }
}

}  // namespace

TerminalOutput::TerminalOutput(TerminalGraphics graphics) : wanted_(graphics) {}

TerminalOutput::~TerminalOutput() {
    if (open_) close(display::StillPicture{}.view());
}

void TerminalOutput::take_input(int timeout_ms) {
    // A terminal that hangs up (its window closed, the SSH link gone) ends the advert as SIGHUP
    // does, also when it is not the program's controlling terminal and so sends no SIGHUP.
    auto one_byte = [this](int timeout) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (::poll(&in, 1, timeout) <= 0) return -1;
        const bool gone = in.revents & (POLLHUP | POLLERR | POLLNVAL);
        if (!(in.revents & POLLIN)) {
            hung_up_ = hung_up_ || gone;
            return -1;
        }
        unsigned char b = 0;
        const ssize_t n = ::read(STDIN_FILENO, &b, 1);
        if (n == 1) return static_cast<int>(b);
        if ((n == 0 && gone) || (n < 0 && errno == EIO)) hung_up_ = true;
        return -1;
    };
    const int first = one_byte(timeout_ms);
    if (first < 0) return;
    std::string bytes(1, static_cast<char>(first));
    // While the query is out, an answer is read whole as soon as it begins, however late, and
    // dropped: never taken for keys, never left for the shell. One byte at a time, so that keys
    // typed after the one that ends the advert stay for the shell.
    TerminalAnswers a;
    while (awaiting_answers_) {
        a = parse_terminal_answers(bytes);
        if (a.pending.empty()) break;
        const int next = one_byte(sequence_timeout_ms);
        if (next < 0) {
            a.typed += a.pending;  // no answer after all: the Esc key, or Alt with a key
            break;
        }
        bytes += static_cast<char>(next);
    }
    if (awaiting_answers_) {
        answers_.kitty = answers_.kitty || a.kitty;
        answers_.sixel = answers_.sixel || a.sixel;
        answers_.answered = answers_.answered || a.answered;
        awaiting_answers_ = !a.answered;
        bytes = a.typed;
    }
    for (char c : bytes) typed_.push_back(static_cast<unsigned char>(c));
}

int TerminalOutput::read_byte(int timeout_ms) {
    if (typed_.empty()) take_input(timeout_ms);
    if (typed_.empty()) return -1;
    const int b = typed_.front();
    typed_.pop_front();
    return b;
}

std::string TerminalOutput::take_terminal() {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        return "no terminal is attached (standard input or output is not a terminal): run it in a terminal, "
               "or use --display none";
    }
    if (::tcgetattr(STDIN_FILENO, &saved_mode) != 0) return "cannot use the terminal: " + std::string(std::strerror(errno));
    raw_mode = saved_mode;
    // Raw: no echo, no line editing, no signals from keys (Ctrl+C is the key 3), no flow control.
    raw_mode.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT));
    raw_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw_mode.c_cc[VMIN] = 0;
    raw_mode.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode) != 0) return "cannot use the terminal: " + std::string(std::strerror(errno));
    link_.open();
    link_fd = link_.descriptor();
    shared_flags = link_.shared_flags();
    mode_saved = 1;
    terminal_slot = process::remember_terminal({restore_terminal_now, take_terminal_again});
    link_.send(take_sequence);
    return {};
}

// Asks what the terminal can show, when that decides the drawing, and waits 200 ms at most for
// the answers; later ones are dropped as they come.
void TerminalOutput::ask_terminal() {
    if (wanted_ != TerminalGraphics::Auto && !(multiplexer_ && wanted_ == TerminalGraphics::Sixel)) return;
    link_.send(start_up_query(multiplexer_));
    awaiting_answers_ = true;
    asked_ = std::chrono::steady_clock::now();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (awaiting_answers_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        take_input(static_cast<int>(left.count()));
    }
}

std::string TerminalOutput::open() {
    if (std::string why = take_terminal(); !why.empty()) return why;
    open_ = true;
    multiplexer_ = inside_multiplexer(std::getenv("TERM"), std::getenv("TMUX"), std::getenv("STY"));
    ask_terminal();
    lay_out();
    return {};
}

void TerminalOutput::lay_out() {
    const TerminalSize size = terminal_size();
    const TerminalGraphics graphics = choose_terminal_graphics(wanted_, answers_, multiplexer_, size);
    std::string bytes = drawing_ ? drawing_->forget() : "";
    if (!drawing_ || graphics != in_use_) {
        in_use_ = graphics;
        drawing_ = make_drawing(graphics, truecolour_terminal() ? ColourDepth::TrueColour : ColourDepth::Palette256);
    }
    drawing_->place(size);
    link_.send(bytes + "\x1b[0m\x1b[2J");
}

Event TerminalOutput::present(const Picture& frame, KeyBuffer& keys) {
    if (!open_) return Event::None;
    if (process::take_resized()) lay_out();
    // A terminal that cannot keep up loses pictures, never the advert's time: a new one is made
    // only once it has taken the last, and then from the newest frame. Pixel images too: every
    // frame when the terminal keeps up, as few as its pace allows when it does not.
    link_.flush();
    if (!link_.busy()) link_.send(drawing_->picture(frame));
    // The terminal keeps unread keys: take one only when the advert has none waiting.
    if (keys.empty()) {
        if (auto key = read_terminal_key([this](int timeout) { return read_byte(timeout); })) keys.push(*key);
    }
    return hung_up_ ? Event::Closed : Event::None;
}

void TerminalOutput::close(const Picture&) {
    if (!open_) return;
    open_ = false;
    // The last answers to the query, if still out, are not left for the shell. Waited for until a
    // second after the query at most: later, no answer is coming, and what arrives is keys typed
    // after the one that ended the advert, which stay for the shell.
    const auto deadline = std::min(std::chrono::steady_clock::now() + std::chrono::milliseconds(finish_ms),
                                   asked_ + std::chrono::milliseconds(1000));
    while (awaiting_answers_ && std::chrono::steady_clock::now() < deadline) take_input(sequence_timeout_ms);
    link_.send(drawing_->forget());
    link_.finish(finish_ms);
    restore_terminal_now();
    process::forget_terminal(terminal_slot);
    link_.close();
    link_fd = STDOUT_FILENO;
    shared_flags = -1;
    drawing_.reset();
}

bool wait_for_terminal_key(const std::function<bool()>& stop) {
    if (!::isatty(STDIN_FILENO)) return false;
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return false;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    ::tcflush(STDIN_FILENO, TCIFLUSH);  // the report empties the keyboard buffer
    pollfd in{STDIN_FILENO, POLLIN, 0};
    while (!stop()) {
        if (::poll(&in, 1, 50) > 0) {
            char byte;
            [[maybe_unused]] const auto n = ::read(STDIN_FILENO, &byte, 1);
            break;
        }
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return true;
}

}  // namespace outputs
