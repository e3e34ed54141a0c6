#pragma once
// The text screen is the console the program was started from: what the advert prints there in
// the text mode is shown on standard output, as the DOS prompt's screen would have shown it.
#include <cstdio>
#include <string>

#include "outputs/output.hpp"

namespace outputs {

struct ConsoleStyle {
    bool terminal = false;  // cursor positioning and clearing (standard output is a terminal)
    bool colour = false;    // SGR colours (a terminal, and NO_COLOR not set)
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
    std::string open() override { return {}; }
    Event present(const Picture&, KeyBuffer&) override { return Event::None; }
    void close(const Picture&) override {}
    void show_text(const TextScreen& text) override;

private:
    std::FILE* out_;
    ConsoleStyle style_;
    bool gone_ = false;  // the console stopped taking text: a reader that closed its end early, or a
                         // terminal that took nothing for a while
};

}  // namespace outputs
