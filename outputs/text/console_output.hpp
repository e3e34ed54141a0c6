#pragma once
// The text screen is the console the program was started from: what the advert prints there in
// the text mode is shown on standard output, as the DOS prompt's screen would have shown it.
#include <cstdio>
#include <functional>
#include <string>

#include "outputs/output.hpp"

namespace outputs {

// How characters go out: UTF-8; code page 437's own bytes, for a board terminal; or plain ASCII,
// for a caller whose terminal takes no more (a line drawing as - | +, a block as #, other
// characters past ASCII as ?).
enum class Charset { Utf8, Cp437, Ascii };

struct ConsoleStyle {
    bool terminal = false;  // cursor positioning and clearing (standard output is a terminal)
    bool colour = false;    // SGR colours (a terminal, and NO_COLOR not set)
    Charset charset = Charset::Utf8;  // past UTF-8, the bright colours are bold ones (SGR 1), as board
                                      // terminals take them, and NUL and 255 go out as spaces
    bool crlf = false;                // lines end in CR LF (a caller's connection), not LF
};

// The whole text screen as bytes for the console.
// On a terminal: clear, then each row from its first to its last non-blank cell at its own place,
// in its colours, then the cursor at its place. Elsewhere: plain lines up to the cursor's row.
// A blank cell is a space, a NUL or code page 437's other blank, 255, on background 0; characters
// go out as UTF-8.
std::string render_text_screen(const TextScreen& text, ConsoleStyle style);

// Shows the text screen on a console whenever it changes; takes no part in the graphics mode. A
// console that no longer takes text (a closed pipe) is left alone; it costs nothing else.
class ConsoleOutput final : public Output {
public:
    // `out` null: shows nothing (a recording goes to standard output).
    ConsoleOutput(std::FILE* out, ConsoleStyle style) : out_(out), style_(style) {}
    // The style, asked each time the screen is shown: the terminal output knows only once it is
    // open whether a caller's terminal takes UTF-8.
    void follow(std::function<ConsoleStyle()> style) { style_now_ = std::move(style); }
    std::string open() override { return {}; }
    Event present(const Picture&, KeyBuffer&) override { return Event::None; }
    void close(const Picture&) override {}
    void show_text(const TextScreen& text) override;

private:
    std::FILE* out_;
    ConsoleStyle style_;
    std::function<ConsoleStyle()> style_now_;
    bool shown_ = false;  // a screen went out: a cleared one before it is not written
    bool gone_ = false;  // the console stopped taking text: a reader that closed its end early, or a
                         // terminal that took nothing for a while
};

}  // namespace outputs
