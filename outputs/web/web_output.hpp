#pragma once
// The web output: the advert on a web page (the WebAssembly build). Each frame goes on the page's
// canvas as RGBA; the page's keydowns and taps come as key texts; the text screen is drawn by the
// page as the VGA's 80x25 text mode, in its 8x16 font and text colours, with the cursor. The
// page itself is page.html; page_library.js is its side of the calls below.
#include <array>
#include <optional>
#include <string>

#include "outputs/output.hpp"
#include "outputs/web/canvas.hpp"

namespace outputs {

class WebOutput final : public Output {
public:
    WebOutput();
    std::string open() override;
    Event present(const Picture& picture, KeyBuffer& keys) override;
    void close(const Picture& last) override;
    void show_text(const TextScreen& text) override;
    // Waits on the page, whether or not the graphics screen is open: the page always has its
    // keyboard.
    bool wait_for_key(const std::function<bool()>& stop) override;

private:
    std::array<std::uint8_t, canvas_bytes> rgba_{};
};

// The query of the page's address as typed (`?seed=1234.5`), empty when there is none.
std::string page_query();

// Tells the page that the program has ended: it lets go of the keyboard.
void page_program_ended();

// Whether the visitor asked for less motion: the page then shows one frame still (present holds
// it) until it is played.
bool page_shows_still_first();
// Whether the page plays the advert: from the start, or from its play button on.
bool page_plays();
// Whether a key of the page waits to be taken.
bool page_key_waiting();

}  // namespace outputs
