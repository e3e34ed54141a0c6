#pragma once
// The terminal output: the advert inside the terminal it was started from, over SSH too.
// Pixels through the kitty graphics protocol or sixel where the terminal shows them, braille or
// half-block characters everywhere else; keys read one at a time from the terminal.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "outputs/output.hpp"
#include "outputs/terminal/drawing.hpp"
#include "outputs/terminal/graphics.hpp"
#include "outputs/terminal/link.hpp"
#include "outputs/terminal/terminal_input.hpp"

namespace outputs {

class TerminalOutput final : public Output {
public:
    explicit TerminalOutput(TerminalGraphics graphics);
    ~TerminalOutput() override;
    std::string open() override;
    Event present(const Picture& picture, KeyBuffer& keys) override;
    void close(const Picture& last) override;
    bool input_waiting() override;

private:
    std::string take_terminal();
    void ask_terminal();
    void lay_out();
    // One byte of standard input within `timeout_ms`, or -1; notes a terminal that hung up.
    int read_input(int timeout_ms);

    TerminalGraphics wanted_;
    TerminalGraphics in_use_ = TerminalGraphics::Blocks;
    bool multiplexer_ = false;
    bool open_ = false;
    bool hung_up_ = false;  // the terminal is gone: reading it gives an end or an error
    std::chrono::steady_clock::time_point asked_{};  // when the start-up query went out
    TerminalInput input_;  // answers and typed bytes from standard input
    TerminalLink link_;
    std::unique_ptr<Drawing> drawing_;
};

}  // namespace outputs
