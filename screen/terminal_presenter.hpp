#pragma once
// The terminal presenter: the advert inside the terminal it was started from, over SSH too.
// Pixels through the kitty graphics protocol or sixel where the terminal shows them, half-block
// characters everywhere else; keys read one at a time from the terminal.
#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "screen/presenter.hpp"
#include "screen/terminal_blocks.hpp"

namespace screen {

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

class TerminalPresenter final : public Presenter {
public:
    explicit TerminalPresenter(TerminalGraphics graphics);
    ~TerminalPresenter() override;
    std::string open(const Display& display) override;
    void present(const Display& display, KeyBuffer& keys) override;
    void close(const Display& display) override;

    // Whether standard input and output are a terminal this presenter can use.
    static bool terminal_attached();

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
    Frame sent_;
    bool sent_once_ = false;
    std::chrono::steady_clock::time_point last_image_{};
};

}  // namespace screen
