#pragma once
// The terminal output: the advert inside the terminal it was started from, over SSH too.
// Pixels through the kitty graphics protocol or sixel where the terminal shows them, braille or
// half-block characters everywhere else; keys read one at a time from the terminal.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "outputs/output.hpp"
#include "outputs/terminal/capabilities.hpp"
#include "outputs/terminal/caller.hpp"
#include "outputs/terminal/colours.hpp"
#include "outputs/terminal/drawing.hpp"
#include "outputs/terminal/graphics.hpp"
#include "outputs/terminal/link.hpp"
#include "outputs/terminal/terminal_input.hpp"

namespace outputs {

class TerminalOutput final : public Output {
public:
    // With a `caller`: the advert for a board's caller on that connection, in place of the terminal.
    explicit TerminalOutput(TerminalGraphics graphics, std::optional<Caller> caller = {});
    ~TerminalOutput() override;
    std::string open() override;
    Event present(const Picture& picture, KeyBuffer& keys) override;
    void close(const Picture& last) override;
    bool input_waiting() override;
    // Whether the screen is a board terminal's (code page 437, the 16 colours), or takes no escape
    // sequence at all (a caller in plain ASCII): known once open.
    bool board_screen() const { return board_; }
    bool plain() const { return caller_ && caller_->emulation == Emulation::Ascii; }
    // Why the drawing asked for (--terminal-graphics) was not used, for a line once the terminal
    // is put back, or empty.
    const std::string& given_way() const { return given_way_; }

private:
    std::string take_terminal();
    void ask_terminal();
    void lay_out();
    ColourDepth depth() const;
    TerminalSize size_now();
    // A caller's telnet session: its greeting, and the answers waited for, a second at most.
    void greet_caller();
    // A caller's telnet AYT ("Are You There") answered with "[Yes]", where it leaves the picture as
    // it is: in plain ASCII a line of its own; else at the screen's bottom left for a second, after
    // which those cells are cleared and the picture drawn whole. AYTs while an answer shows are
    // that answer, so a flood of them costs one answer a second.
    void answer_are_you_there();
    // One byte of standard input within `timeout_ms`, or -1; notes a terminal that hung up.
    int read_input(int timeout_ms);

    TerminalGraphics wanted_;
    TerminalGraphics in_use_ = TerminalGraphics::Blocks;
    Multiplexer multiplexer_ = Multiplexer::None;
    TerminalDescription description_;  // TERM's, for the program's own terminal
    Console console_;  // the Linux console, and whether its font has braille
    bool open_ = false;
    bool hung_up_ = false;  // the terminal is gone: reading it gives an end or an error
    std::chrono::steady_clock::time_point asked_{};  // when the start-up query went out
    TerminalInput input_;  // answers and typed bytes from standard input
    TerminalLink link_;
    std::unique_ptr<Drawing> drawing_;
    std::optional<Caller> caller_;
    std::unique_ptr<CallerInput> caller_input_;
    bool board_ = false;  // the ANSI drawing, on a board terminal's screen
    bool caller_keys_ = false;  // a door's terminal taken raw for keys
    int rows_ = 25, columns_ = 80;  // the size laid out for
    std::optional<std::chrono::steady_clock::time_point> answer_until_;  // an AYT's answer shows until then
    int caller_slot_ = -1;      // the process's clean-up that lets a caller's screen go, when no key mode does
    std::string given_way_;
};

}  // namespace outputs
