#pragma once
// The terminal output: the advert inside the terminal it was started from, over SSH too.
// Pixels through the kitty graphics protocol or sixel where the terminal shows them, half-block
// characters everywhere else; keys read one at a time from the terminal.
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "outputs/output.hpp"
#include "outputs/terminal/blocks.hpp"

namespace outputs {

enum class TerminalGraphics { Auto, Kitty, Sixel, Blocks };

// What the terminal said it can do, from its answers at start-up.
struct TerminalAnswers {
    bool kitty = false;     // answered the kitty graphics query with OK
    bool sixel = false;     // its primary device attributes include 4
    bool answered = false;  // its primary device attributes arrived at all
    std::string typed;      // bytes that were no answer: keys typed meanwhile, kept for the advert
};

// Separates the answers to the start-up queries from whatever else came in.
TerminalAnswers parse_terminal_answers(const std::string& bytes);

// Which way of drawing to use: the one asked for, or in `auto` the best the terminal answered.
TerminalGraphics choose_terminal_graphics(TerminalGraphics wanted, const TerminalAnswers& answers);

class TerminalOutput final : public Output {
public:
    explicit TerminalOutput(TerminalGraphics graphics);
    ~TerminalOutput() override;
    std::string open() override;
    Event present(const Picture& picture, KeyBuffer& keys) override;
    void close(const Picture& last) override;

private:
    void lay_out();
    int read_byte(int timeout_ms);
    void send(const std::string& bytes);

    TerminalGraphics wanted_;
    TerminalGraphics in_use_ = TerminalGraphics::Blocks;
    ColourDepth depth_ = ColourDepth::Palette256;
    bool open_ = false;
    std::unique_ptr<BlockRenderer> blocks_;
    std::deque<unsigned char> typed_;  // bytes read while asking the terminal, not yet decoded
    // Pixel protocols: where the picture goes, and the last image sent.
    int image_columns_ = 0, image_rows_ = 0, image_left_ = 1, image_top_ = 1;
    int image_width_ = 640, image_height_ = 480;
    std::optional<display::StillPicture> sent_;
    std::chrono::steady_clock::time_point last_image_{};
};

// Waits for one key on the terminal on standard input, without echo, and puts the terminal back;
// keys typed before are dropped first. Looks at `stop` at least every 50 ms and gives up once it
// says so. Returns false at once when standard input is no terminal.
bool wait_for_terminal_key(const std::function<bool()>& stop);

}  // namespace outputs
