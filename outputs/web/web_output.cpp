#include "outputs/web/web_output.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "outputs/web/canvas.hpp"
#include "outputs/web/page_keys.hpp"
#include "display/cp437.hpp"
#include "display/font8x16.hpp"

// The page's side, in page_library.js.
extern "C" {
int starlit_page_open();
void starlit_page_show_frame(const std::uint8_t* rgba);
void starlit_page_close_graphics();
void starlit_page_show_text(const std::int32_t* cells, int columns, int cursor_row, int cursor_column);
int starlit_page_take_key(char* key, int size);
void starlit_page_clear_keys();
int starlit_page_query(char* query, int size);
void starlit_page_ended();
void starlit_page_text_font(const std::uint8_t* glyphs, const std::int32_t* unicode);
int starlit_page_holds();
int starlit_page_shows_still_first();
int starlit_page_plays();
int starlit_page_key_waiting();
}

namespace outputs {
namespace {

using display::max_text_columns;
using display::text_rows;

// The modifier bits starlit_page_take_key returns.
enum Modifier { Shift = 1, Ctrl = 2, Alt = 4, Meta = 8 };

// The next keydown of the page, or nothing when none waits.
std::optional<PageKey> take_page_key() {
    std::array<char, 64> name{};
    const int modifiers = starlit_page_take_key(name.data(), static_cast<int>(name.size()));
    if (modifiers < 0) return std::nullopt;
    return PageKey{name.data(), (modifiers & Shift) != 0, (modifiers & Ctrl) != 0, (modifiers & Alt) != 0,
                   (modifiers & Meta) != 0};
}

// The sixteen colours of the text mode as 0xRRGGBB: the first entries of the VGA palette.
std::array<std::int32_t, 16> text_colours() {
    const display::Palette8 p = display::to_8bit(display::vga_default_palette());
    std::array<std::int32_t, 16> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = display::rgb_value(p[i]);
    return out;
}

}  // namespace

WebOutput::WebOutput() {
    // The page draws the text screen itself (also the console's writes, which never pass here):
    // it gets the text mode's font and code page 437 once.
    std::array<std::uint8_t, 256 * 16> glyphs{};
    std::array<std::int32_t, 256> unicode{};
    for (int c = 0; c < 256; ++c) {
        const auto& glyph = display::font8x16_glyph(static_cast<std::uint8_t>(c));
        std::copy(glyph.begin(), glyph.end(), glyphs.begin() + c * 16);
        unicode[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(display::cp437_to_unicode(static_cast<std::uint8_t>(c)));
    }
    starlit_page_text_font(glyphs.data(), unicode.data());
}

std::string WebOutput::open() {
    if (!starlit_page_open()) return "the browser cannot draw on the page's canvas";
    return {};
}

Event WebOutput::present(const Picture& picture, KeyBuffer& keys) {
    to_canvas_rgba(picture, rgba_);
    starlit_page_show_frame(rgba_.data());
    // A visitor who asks for less motion sees one frame held still until a key or the page's
    // play button.
    while (starlit_page_holds()) emscripten_sleep(50);
    while (const auto key = take_page_key()) {
        if (auto text = key_text_of(*key)) keys.push(std::move(*text));
    }
    return Event::None;
}

void WebOutput::close(const Picture&) { starlit_page_close_graphics(); }

// Four numbers a cell, row by row, 80 to a row: the character's code page 437 byte, the
// foreground and background as 0xRRGGBB, and whether it blinks.
void WebOutput::show_text(const TextScreen& text) {
    static const std::array<std::int32_t, 16> colours = text_colours();
    std::array<std::int32_t, max_text_columns * text_rows * 4> cells{};
    std::size_t at = 0;
    for (const display::Cell& c : text.cells) {
        cells[at++] = c.ch;
        cells[at++] = colours[c.fg & 15];
        cells[at++] = colours[c.bg & 15];
        cells[at++] = (c.fg & 16) != 0;
    }
    starlit_page_show_text(cells.data(), text.columns, text.cursor_row, text.cursor_column);
}

bool WebOutput::wait_for_key(const std::function<bool()>& stop) {
    starlit_page_clear_keys();  // the report empties the keyboard buffer first
    while (!stop()) {
        // The browser delivers keys only while the program sleeps.
        emscripten_sleep(50);
        while (const auto key = take_page_key()) {
            if (key_text_of(*key)) return true;
        }
    }
    return true;
}

std::string page_query() {
    const int length = starlit_page_query(nullptr, 0);
    std::string query(static_cast<std::size_t>(length) + 1, '\0');
    starlit_page_query(query.data(), length + 1);
    query.resize(static_cast<std::size_t>(length));
    return query;
}

void page_program_ended() { starlit_page_ended(); }

bool page_shows_still_first() { return starlit_page_shows_still_first() != 0; }

bool page_plays() { return starlit_page_plays() != 0; }

bool page_key_waiting() { return starlit_page_key_waiting() != 0; }

}  // namespace outputs
