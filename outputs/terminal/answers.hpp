#pragma once
// Asking the terminal what it can show, and telling its answers apart from the keys typed
// meanwhile, however late the answers come.
#include <string>

#include "outputs/terminal/drawing.hpp"

namespace outputs {

enum class TerminalGraphics { Auto, Kitty, Sixel, Braille, Blocks };

// What the terminal said it can do.
struct TerminalAnswers {
    bool kitty = false;     // answered the kitty graphics query with OK
    bool sixel = false;     // its primary device attributes include 4
    bool answered = false;  // its primary device attributes arrived: every answer is in
    std::string typed;      // bytes that were no answer: keys typed meanwhile, kept for the advert
    std::string pending;    // the last bytes, when they may be the start of an answer still arriving
};

// Separates the answers to the start-up query from whatever else came in.
TerminalAnswers parse_terminal_answers(const std::string& bytes);

// Whether the program runs inside tmux or screen (from TERM, TMUX and STY): they take neither the
// kitty graphics protocol nor its query, which tmux would make the pane's title.
bool inside_multiplexer(const char* term, const char* tmux, const char* sty);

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
