#include "outputs/terminal/terminal_output.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "outputs/terminal/ansi.hpp"
#include "outputs/terminal/blocks.hpp"
#include "outputs/terminal/braille.hpp"
#include "outputs/terminal/capabilities.hpp"
#include "outputs/terminal/key_decoder.hpp"
#include "outputs/terminal/key_mode.hpp"
#include "outputs/terminal/kitty.hpp"
#include "outputs/terminal/letterbox.hpp"
#include "outputs/terminal/sixel.hpp"
#include "process/process.hpp"
#include "process/terminal.hpp"

namespace outputs {
namespace {

// What the terminal's screen needs besides its mode when it is let go and taken again, kept where
// a signal handler can reach it.
volatile std::sig_atomic_t link_fd = -1;  // -1 until the link opens
volatile std::sig_atomic_t shared_flags = -1;  // standard output's, when the link made it non-blocking
// Whose screen it is, which says how it is put back: a terminal's (alternate screen, CAN first), a
// board terminal's (no alternate screen), a caller's xterm-like one (no CAN, which a caller's
// terminal may show as a character), or a caller's in plain ASCII (no escape sequence at all).
enum ScreenKind : int { terminal_kind, board_kind, caller_kind, plain_kind };
volatile std::sig_atomic_t screen_kind = terminal_kind;
// CAN first: it cuts short an escape sequence or image that a stalled link left half sent.
constexpr char restore_sequence[] = "\x18\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char take_sequence[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// How long the terminal may take, at the end, to take what waits for it and then to be put back:
// with the exit screen's 300 ms, about a second in all, after which a stalled link is given up and
// the program ends.
constexpr int finish_ms = 500, restore_ms = 200;
// How long the first frame waits for the start-up answers.
constexpr int answer_wait_ms = 300;
// What a caller who asks "Are You There" is told, as telnet servers tell it, and how long it shows
// over the picture.
constexpr std::string_view answer_text = "[Yes]";
constexpr int answer_shown_ms = 1000;

// The sequences a screen of `kind` is let go and taken again with (none for a plain one), safe in
// a signal handler.
std::string_view let_go_sequence(int kind) {
    switch (kind) {
        case board_kind: return ansi_restore_sequence;
        case caller_kind: return {restore_sequence + 1, sizeof restore_sequence - 2};
        case plain_kind: return {};
        default: return {restore_sequence, sizeof restore_sequence - 1};
    }
}

std::string_view take_again_sequence(int kind) {
    switch (kind) {
        case board_kind: return ansi_take_sequence;
        case plain_kind: return {};
        default: return {take_sequence, sizeof take_sequence - 1};
    }
}

// Before the key mode goes back, and before a signal ends the program with a caller: the normal
// screen and the cursor, and the link's descriptor's own flags.
void let_go_of_screen() {
    if (link_fd < 0) return;
    const std::string_view bytes = let_go_sequence(screen_kind);
    if (!bytes.empty()) write_within(link_fd, bytes.data(), bytes.size(), restore_ms);
    put_back_flags(link_fd, shared_flags);
}

// After the key mode is taken again, after a stop: the alternate screen, drawn anew.
void take_screen_again() {
    if (link_fd < 0) return;
    if (shared_flags >= 0) make_non_blocking(link_fd);
    const std::string_view bytes = take_again_sequence(screen_kind);
    if (!bytes.empty()) write_within(link_fd, bytes.data(), bytes.size(), restore_ms);
}

TerminalSize terminal_size() {
    const auto size = process::terminal_extent(1);
    if (!size) return {};
    TerminalSize s{size->columns, size->rows, 0, 0};
    // Whole cells: a terminal's pixel size may include a border that is no part of any cell.
    if (size->width_pixels && size->height_pixels) {
        s.cell_width = size->width_pixels / size->columns, s.cell_height = size->height_pixels / size->rows;
    }
    return bounded(s);
}

std::unique_ptr<Drawing> make_drawing(TerminalGraphics graphics, ColourDepth depth, const TerminalAnswers& answers) {
    switch (graphics) {
        case TerminalGraphics::Kitty: return std::make_unique<Kitty>();
        case TerminalGraphics::Sixel: return std::make_unique<Sixel>(stacks_sixel_images(answers));
        case TerminalGraphics::Braille: return std::make_unique<BrailleCells>(depth);
        case TerminalGraphics::Ansi: return std::make_unique<AnsiBlocks>();
        default: return std::make_unique<HalfBlocks>(depth);
    }
}

long long milliseconds_now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TerminalOutput::TerminalOutput(TerminalGraphics graphics, std::optional<Caller> caller)
    : wanted_(graphics), input_([this](int timeout_ms) { return read_input(timeout_ms); }, milliseconds_now),
      caller_(std::move(caller)) {
    if (caller_) caller_input_ = std::make_unique<CallerInput>(*caller_, [this](const std::string& b) { link_.send_as_is(b); });
}

TerminalOutput::~TerminalOutput() {
    if (open_) close(display::StillPicture{}.view());
}

int TerminalOutput::read_input(int timeout_ms) {
    // A terminal that hangs up (its window closed, the SSH link gone) ends the advert as SIGHUP
    // does, also when it is not the program's controlling terminal and so sends no SIGHUP. One
    // byte at a time, so that keys typed after the one that ends the advert stay for the shell.
    if (caller_input_) return caller_input_->read_byte(timeout_ms, &hung_up_);
    return read_standard_input(timeout_ms, &hung_up_);
}

bool TerminalOutput::input_waiting() {
    if (!open_) return false;
    // Typed bytes kept, or bytes to read; a hung-up terminal is no input (its end comes as SIGHUP).
    return input_.has_typed() || (caller_input_ ? caller_input_->waiting() : standard_input_waiting());
}

std::string TerminalOutput::take_terminal() {
    if (caller_) {
        // A caller's connection: no terminal to open again, no stop to follow, and termios only
        // for a door whose board hands it a terminal (a pseudo-terminal of its own), taken raw
        // and put back as it was when the caller goes back to the board.
        link_.open_on(caller_->out, caller_->telnet);
        greet_caller();
        const bool ansi = caller_->emulation ? caller_->emulation == Emulation::Ansi
                                             : caller_input_->session().terminal_type().empty() ||
                                                   board_terminal(caller_input_->session().terminal_type());
        if (wanted_ == TerminalGraphics::Auto && ansi) wanted_ = TerminalGraphics::Ansi;
        board_ = wanted_ == TerminalGraphics::Ansi;
        // However the program ends from here on (a signal from the board or inetd), the caller's
        // cursor is shown again and the colours reset, through the process's clean-ups.
        screen_kind = plain() ? plain_kind : board_ ? board_kind : caller_kind;
        shared_flags = link_.shared_flags();
        link_fd = link_.descriptor();
        if (!caller_->telnet && process::is_terminal(caller_->in)) {
            caller_keys_ = take_key_mode(KeyMode::Raw, {let_go_of_screen, nullptr}).empty();
        }
        if (!caller_keys_) caller_slot_ = process::remember_terminal({let_go_of_screen, nullptr});
        if (!plain()) link_.send(board_ ? ansi_take_sequence : take_sequence);
        return {};
    }
    if (wanted_ == TerminalGraphics::Auto && wants_ansi(std::getenv("TERM"), locale_takes_utf8())) wanted_ = TerminalGraphics::Ansi;
    board_ = wanted_ == TerminalGraphics::Ansi;
    screen_kind = board_ ? board_kind : terminal_kind;
    if (!process::is_terminal(0) || !process::is_terminal(1)) {
        return "no terminal is attached (standard input or output is not a terminal): run it in a terminal, "
               "or use --display none";
    }
    if (cannot_move_cursor(std::getenv("TERM"))) {
        return "the terminal cannot move its cursor (TERM says dumb), which drawing the advert needs: run it in a "
               "terminal that can, or use --display none";
    }
    if (std::string why = take_key_mode(KeyMode::Raw, {let_go_of_screen, take_screen_again}); !why.empty()) {
        return "cannot use the terminal: " + why;
    }
    link_.open();
    shared_flags = link_.shared_flags();
    link_fd = link_.descriptor();
    link_.send(board_ ? ansi_take_sequence : take_sequence);
    return {};
}

void TerminalOutput::greet_caller() {
    if (!caller_->greet) return;
    link_.send_as_is(telnet::Session::greeting());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    bool gone = false;
    while (!caller_input_->session().settled() && !gone && std::chrono::steady_clock::now() < deadline) {
        link_.flush();
        // A key typed before the answers ends the wait: it is kept for the advert, which it ends.
        if (const int typed = caller_input_->read_byte(20, &gone); typed >= 0) return caller_input_->keep(typed);
    }
}

TerminalSize TerminalOutput::size_now() {
    if (!caller_) return terminal_size();
    if (caller_->telnet && caller_input_->session().size_told()) return caller_input_->session().size();
    return caller_->size.value_or(TerminalSize{80, 25, 0, 0});
}

// Asks what the terminal can show, when that decides the drawing (and for sixel, whether the
// terminal stacks images), and waits 300 ms at most for the answers, however long or slow they
// are; later ones are dropped as they come.
void TerminalOutput::ask_terminal() {
    // The console has no pixel drawing to ask for, and would print the kitty query as text.
    if ((wanted_ != TerminalGraphics::Auto && wanted_ != TerminalGraphics::Sixel && wanted_ != TerminalGraphics::Kitty) ||
        plain() || console_.is) {
        return;
    }
    link_.send(start_up_query(multiplexer_ != Multiplexer::None));
    input_.expect_answers();
    asked_ = std::chrono::steady_clock::now();
    input_.wait_for_answers(answer_wait_ms);
}

std::string TerminalOutput::open() {
    if (std::string why = take_terminal(); !why.empty()) return why;
    open_ = true;
    // A caller's terminal is not the one TERM describes, nor inside the multiplexer the program is.
    const char* term = std::getenv("TERM");
    if (!caller_) {
        multiplexer_ = multiplexer_of(term, std::getenv("TMUX"), std::getenv("STY"), ancestor_processes());
        description_ = terminal_description(term);
        console_ = linux_console(STDOUT_FILENO, term, multiplexer_ != Multiplexer::None);
    }
    ask_terminal();
    lay_out();
    return {};
}

ColourDepth TerminalOutput::depth() const {
    // The ANSI drawing's screen knows the 16 colours alone, whatever else it clears and writes.
    if (board_) return ColourDepth::Ansi16;
    // A caller's terminal is not the one TERM describes: it is its own terminal type, if any.
    if (caller_) {
        const char* type = caller_input_->session().terminal_type().c_str();
        return colour_depth(nullptr, multiplexer_of(type, nullptr, nullptr, {}));
    }
    return colour_depth(std::getenv("COLORTERM"), multiplexer_, description_.colours, console_.is);
}

void TerminalOutput::lay_out() {
    const TerminalSize size = size_now();
    rows_ = size.rows, columns_ = size.columns;
    answer_until_.reset();  // the screen is cleared below: an answer on it goes too
    const TerminalGraphics graphics = choose_terminal_graphics(wanted_, input_.answers(), multiplexer_ != Multiplexer::None || console_.is,
                                                               size, !console_.is || console_.braille);
    std::string bytes = drawing_ ? drawing_->forget() : "";
    if (plain()) {
        if (!drawing_) drawing_ = std::make_unique<PlainMessages>();
        return;
    }
    if (graphics != wanted_ && console_.is && wanted_ != TerminalGraphics::Auto && wanted_ != TerminalGraphics::Ansi &&
        given_way_.empty()) {
        given_way_ = std::string(drawing_name(wanted_)) + ": the Linux console " +
                     (wanted_ == TerminalGraphics::Braille ? "font has no braille" : "cannot show it") +
                     ", so the advert was drawn in " + drawing_name(graphics) + " instead";
    }
    if (given_way_.empty()) given_way_ = why_given_way(wanted_, graphics, input_.answers(), multiplexer_);
    const ColourDepth colours = depth();
    if (!drawing_ || graphics != in_use_) {
        in_use_ = graphics;
        drawing_ = make_drawing(graphics, colours, input_.answers());
    }
    drawing_->place(size);
    // The screen cleared to the monitor's black around the picture, whichever way it is drawn; a
    // board terminal's erase fills with the colour set, as ANSI.SYS's does.
    const std::string black = black_screen(colours, board_ || description_.erases_in_background, size);
    drawing_->clear_with(black);
    link_.send(bytes + black);
}

Event TerminalOutput::present(const Picture& frame, KeyBuffer& keys) {
    if (!open_) return Event::None;
    if (process::take_resized() || (caller_input_ && caller_input_->session().take_resized())) lay_out();
    answer_are_you_there();
    // A terminal that cannot keep up loses pictures, never the advert's time: a new one is made
    // only once it has taken the last, and then from the newest frame. Pixel images too: every
    // frame when the terminal keeps up, as few as its pace allows when it does not.
    link_.flush();
    if (!link_.busy()) {
        drawing_->pace(link_.bytes_a_second());
        link_.send(drawing_->picture(frame));
    }
    // The terminal keeps unread keys: take one only when the advert has none waiting.
    if (keys.empty()) {
        if (auto key = read_terminal_key([this](int timeout) { return input_.read_byte(timeout); })) keys.push(*key);
    }
    return hung_up_ ? Event::Closed : Event::None;
}

void TerminalOutput::answer_are_you_there() {
    if (!caller_input_) return;
    const auto now = std::chrono::steady_clock::now();
    if (answer_until_ && now >= *answer_until_) {
        answer_until_.reset();
        if (!plain()) {
            // The answer's cells cleared to black, and the picture drawn whole over them.
            link_.send("\x1b[" + std::to_string(rows_) + ";1H\x1b[0;" + black_background(depth()) + "m" +
                       std::string(answer_text.size(), ' ') + "\x1b[0m" + drawing_->forget());
        }
    }
    if (!caller_input_->session().take_asked_if_there() || answer_until_) return;
    answer_until_ = now + std::chrono::milliseconds(answer_shown_ms);
    if (plain()) return link_.send(std::string(answer_text) + "\r\n");
    // Never into the last column, which a board terminal may wrap and scroll after.
    const std::size_t fits = static_cast<std::size_t>(std::max(columns_ - 1, 0));
    link_.send("\x1b[" + std::to_string(rows_) + ";1H\x1b[0m" + std::string(answer_text).substr(0, fits));
}

void TerminalOutput::close(const Picture&) {
    if (!open_) return;
    open_ = false;
    // The last answers to the query, if still out, are not left for the shell. Waited for until a
    // second after the query at most: later, no answer is coming, and what arrives is keys typed
    // after the one that ended the advert, which stay for the shell.
    const auto deadline = std::min(std::chrono::steady_clock::now() + std::chrono::milliseconds(finish_ms),
                                   asked_ + std::chrono::milliseconds(1000));
    while (input_.awaiting() && std::chrono::steady_clock::now() < deadline) input_.take(sequence_timeout_ms);
    link_.send(drawing_->forget());
    if (caller_ && !plain()) link_.send(board_ ? ansi_restore_sequence : restore_sequence + 1);  // no CAN for a caller
    link_.finish(finish_ms);
    if (caller_) link_fd = -1;  // its screen put back just now: the key mode's letting go need not again
    if (!caller_ || caller_keys_) give_back_key_mode();
    process::forget_terminal(caller_slot_);
    link_fd = -1;
    shared_flags = -1;
    link_.close();
    drawing_.reset();
}

}  // namespace outputs
