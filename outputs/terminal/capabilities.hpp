#pragma once
// What the terminal can show, from its environment and its answers to the start-up query: the
// query itself, the colours, and the way of drawing.
#include <string>
#include <string_view>
#include <vector>

#include "outputs/terminal/answer_scanner.hpp"
#include "outputs/terminal/colours.hpp"
#include "outputs/terminal/drawing.hpp"
#include "outputs/terminal/graphics.hpp"

namespace outputs {

// The terminal multiplexer the program runs in directly, if any.
enum class Multiplexer { None, Tmux, Screen };

// The multiplexer the program's terminal is, from TERM, TMUX and STY and the program's ancestors
// (`ancestors`: their process ids, the parent first): tmux where TMUX is set, GNU screen where STY
// is, else by TERM (tmux*, screen*). With both set one runs inside the other, whose programs
// inherit the outer one's variable: the inner one is the one whose process (TMUX's server, STY's
// screen) is the nearer ancestor; when neither is among them (the program started by other
// means), a TERM of tmux* says tmux, any other says screen, whose fewer colours show everywhere.
Multiplexer multiplexer_of(const char* term, const char* tmux, const char* sty, const std::vector<long>& ancestors);

// The program's ancestors' process ids, its parent first, as /proc gives them (at most 64).
std::vector<long> ancestor_processes();

// The multiplexer's name, for a line that says what it does not pass on ("the terminal" for none).
const char* multiplexer_name(Multiplexer multiplexer);

// The colours to send: 24-bit where COLORTERM says the terminal takes them, but never inside GNU
// screen, which passes on 256 colours at most; else as many as the terminal's description says
// (`described`, its terminfo `colors`; -1 unknown): 16 or 8 where it says so, 256 otherwise.
// tmux is sent 256: it turns them into what the terminal outside has itself, where screen turns
// them into 8 that lose the logo's phases. The Linux console (`console`) is sent its own 16
// (Console16), whatever its description says (8) and COLORTERM claims.
ColourDepth colour_depth(const char* colorterm, Multiplexer multiplexer, int described = -1, bool console = false);

// What TERM's terminfo entry says: its number of colours (`colors`; -1: no entry, or none said),
// and whether an erase fills with the background colour set (`bce`): where it does not, an erase
// shows the terminal's own background whatever colour was set. The compiled entry is read
// directly, bounded, where ncurses' own terminfo reader looks ($TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS, the system's folders): a number and a flag need no library in the build and the
// package, and no terminal set up behind the program's back.
struct TerminalDescription {
    int colours = -1;
    bool erases_in_background = false;
    friend bool operator==(const TerminalDescription&, const TerminalDescription&) = default;
};
TerminalDescription terminal_description(const char* term);

// Whether TERM names a terminal that cannot move its cursor (dumb, as in an editor's shell
// buffer), which every drawing needs.
bool cannot_move_cursor(const char* term);

// Whether a terminal's name (TERM, or the terminal type a telnet client gives) is a board
// terminal's, in any case: ansi and its kind (ansi-bbs, ansi.sys), pcansi, scoansi, syncterm,
// cterm, avatar. Such terminals take code page 437 and the 16 colours, and no UTF-8.
bool board_terminal(std::string_view name);

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG) takes UTF-8: its codeset, as setlocale with
// "" would set it, without setting it for the program. A locale that cannot be loaded is C's.
bool locale_takes_utf8();

// Where the ANSI drawing serves in `auto`: a board terminal, or one that cannot take UTF-8.
bool wants_ansi(const char* term, bool takes_utf8);

// The start-up query: the kitty graphics query where a multiplexer will not turn it into a title,
// then the primary device attributes (DA1), which every terminal answers, and answers last.
std::string start_up_query(bool multiplexer);

// What the Linux console can show, where the program draws on one of its virtual terminals.
struct Console {
    bool is = false;       // the terminal is the Linux console
    bool braille = false;  // its font holds every braille pattern
};

// Whether the terminal is the Linux console: the descriptor `fd` is one of its virtual terminals
// (the KDGETMODE ioctl answers there and on no other terminal), or TERM names it (linux, and its
// kinds: the console seen over SSH). Its font is asked for the braille patterns where it can be
// (its Unicode map, GIO_UNIMAP on the virtual terminal); a map that cannot be read holds none.
// Inside a multiplexer the terminal is the multiplexer's, never the console.
Console linux_console(int fd, const char* term, bool multiplexer);

// Whether a console font's Unicode map (the characters it has a glyph for, in any order, any
// repeated) holds every braille pattern, U+2800 to U+28FF: a cell may need any of the 256.
bool holds_braille(std::vector<char32_t> mapped);

// Which way of drawing to use. The pixel protocols where asked for (or, in `auto`, answered) and
// the terminal can take them: a multiplexer never takes kitty graphics, and sixel only when it
// says so. Else the characters that read best at the terminal's size: half blocks when it holds
// the whole screen in them (320x100 cells and more), two colours a cell, each pixel its own; below
// that braille, whose 2x4 dots a cell keep every pixel from 160x50 cells up and halve the loss
// below (the text of the messages stays text either way). A terminal that cannot show braille (the
// console whose font has none: `braille` false) gets half blocks instead, at every size.
// `multiplexer` is true for any terminal that takes no kitty graphics and says nothing of sixel
// (tmux, screen, the Linux console).
TerminalGraphics choose_terminal_graphics(TerminalGraphics wanted, const TerminalAnswers& answers, bool multiplexer,
                                          const TerminalSize& size, bool braille = true);

// A way of drawing's name, for a line that says which was used.
const char* drawing_name(TerminalGraphics graphics);

// Why the drawing asked for (`wanted`, kitty or sixel) gave way to `chosen`, as a line that says
// so: the multiplexer does not pass it on, or the terminal says it cannot show it. Empty where it
// did not give way, or another drawing was asked for.
std::string why_given_way(TerminalGraphics wanted, TerminalGraphics chosen, const TerminalAnswers& answers,
                          Multiplexer multiplexer);

// Whether sixel images drawn over the last one with their unchanged pixels left transparent
// show that image through them: xterm's and foot's do (both seen doing it, hundreds of images
// deep). Others paint such pixels with the cell's background (mlterm) or black over the whole
// image (Konsole), or may, so they are sent whole images.
bool stacks_sixel_images(const TerminalAnswers& answers);

}  // namespace outputs
