#include "outputs/terminal/cell_screen.hpp"

#include <algorithm>

#include "display/cp437.hpp"

namespace outputs {

const std::string& CellScreen::colour(bool foreground, std::uint32_t c) {
    auto [at, fresh] = codes_.try_emplace(c | (foreground ? 1u << 24 : 0u));
    if (!fresh) return at->second;
    const std::uint8_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    if (depth_ == ColourDepth::Ansi16 || depth_ == ColourDepth::Console16) {
        const int n = std::max(0, pc_colour_number(c));
        at->second = std::string(foreground && n >= 8 ? "1;" : "") + (foreground ? "3" : "4") + std::to_string(ansi_of_pc[n & 7]);
    } else if (depth_ == ColourDepth::Colours16 || depth_ == ColourDepth::Colours8) {
        int n = nearest_pc_colour(c);
        if (depth_ == ColourDepth::Colours8) n = n == 8 ? 7 : n & 7;
        at->second = std::to_string((foreground ? 30 : 40) + (n >= 8 ? 60 : 0) + ansi_of_pc[n & 7]);
    } else if (depth_ == ColourDepth::TrueColour) {
        at->second = std::string(foreground ? "38;2;" : "48;2;") + std::to_string(r) + ";" + std::to_string(g) + ";" + std::to_string(b);
    } else {
        at->second = std::string(foreground ? "38;5;" : "48;5;") + std::to_string(nearest_xterm_256(r, g, b));
    }
    return at->second;
}

namespace {

constexpr char32_t upper_half = U'\u2580', lower_half = U'\u2584', full_block = U'\u2588';
constexpr std::uint32_t unknown = ~0u;  // a pen colour not yet set: no colour is ever this
constexpr char32_t not_shown = ~char32_t{0};  // a cell the terminal shows nothing known in

// What a cell looks like, one way of writing each look: a space's foreground does not show, an
// upper half block in one colour is a space in it.
ScreenCell look(ScreenCell c) {
    if (c.character == upper_half && c.foreground == c.background) c.character = U' ';
    if (c.character == U' ') c.foreground = 0;
    return c;
}

// A way to write a look: the character, and the colours it needs (unknown: any).
struct Form {
    char32_t character;
    std::uint32_t foreground, background;
};

bool darker(std::uint32_t a, std::uint32_t b) {
    auto sum = [](std::uint32_t c) { return c == unknown ? 1 << 30 : static_cast<int>((c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF)); };
    return sum(a) < sum(b);
}

int utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The ways of writing a look: at most two. In the 16 colours, not those on a bright background,
// which board terminals show only as blinking.
int forms_of(const ScreenCell& c, Form (&forms)[2], bool eight_backgrounds = false) {
    int n = 1;
    if (c.character == U' ') {
        forms[0] = {U' ', unknown, c.background};
        forms[1] = {full_block, c.background, unknown};
        n = 2;
    } else {
        forms[0] = {c.character, c.foreground, c.background};
        if (c.character == upper_half) forms[1] = {lower_half, c.background, c.foreground}, n = 2;
    }
    if (!eight_backgrounds) return n;
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (forms[i].background == unknown || pc_colour_number(forms[i].background) < 8) forms[kept++] = forms[i];
    return kept;
}

// A cell in the 16 colours, each the nearest, written as it can be on the eight backgrounds: of
// an upper half block's two bright halves the dimmer one is taken to its plain colour (dark grey
// to light grey, so that no star goes dark), a character's bright background to its plain one.
ScreenCell in_sixteen(ScreenCell c) {
    int fg = nearest_pc_colour(c.foreground), bg = nearest_pc_colour(c.background);
    const auto plain = [](int n) { return n == 8 ? 7 : n - 8; };
    if (c.character == upper_half && fg >= 8 && bg >= 8 && fg != bg) {
        const auto lightness = [](int n) { return n == 8 ? 0 : n == 15 ? 2 : 1; };
        if (lightness(fg) >= lightness(bg)) bg = plain(bg);
        else fg = plain(fg);
    } else if (c.character != upper_half && c.character != U' ' && bg >= 8) {
        bg = bg == 8 ? 0 : bg - 8;
    }
    return {c.character, pc_colours[fg], pc_colours[bg]};
}

// The cursor moves, each as short as it goes: CSI n A/B/C/D with the 1 left out.
void append_move(std::string& out, int n, char final_byte) {
    out += "\x1b[";
    if (n != 1) out += std::to_string(n);
    out += final_byte;
}

// The shortest bytes that take the cursor from row `from_row`, column `from_col` (0: not known;
// a write into the last column leaves it not known, as the terminal then waits to wrap) to
// `row`, `col`, all 1-based.
std::string shortest_move(int from_row, int from_col, int row, int col) {
    std::string best = "\x1b[";
    if (row != 1 || col != 1) best += std::to_string(row);
    if (col != 1) best += ";", best += std::to_string(col);
    best += 'H';
    if (from_row <= 0) return best;
    auto across = [&](std::string move, int at) {  // `move` then along the row from column `at`
        if (at == 0) move += '\r', at = 1;
        if (col > at) append_move(move, col - at, 'C');
        if (col < at) {
            std::string back = move;
            append_move(back, at - col, 'D');
            move += '\r';
            if (col > 1) append_move(move, col - 1, 'C');
            if (back.size() < move.size()) move = back;
        }
        if (move.size() < best.size()) best = move;
    };
    if (row == from_row) across("", from_col);
    if (row < from_row) {
        std::string up;
        append_move(up, from_row - row, 'A');
        across(up, from_col);
    }
    if (row > from_row) {
        std::string down;
        append_move(down, row - from_row, 'B');
        across(down, from_col);
        if (row - from_row <= 3) {
            std::string lines;
            for (int i = from_row; i < row; ++i) lines += "\r\n";
            across(lines, 1);
        }
    }
    return best;
}

}  // namespace

std::string CellScreen::update(const CellLayout& l, const std::vector<ScreenCell>& given) {
    const bool sixteen = depth_ == ColourDepth::Ansi16 || depth_ == ColourDepth::Console16;
    if (sixteen) {
        sixteen_.resize(given.size());
        std::transform(given.begin(), given.end(), sixteen_.begin(), in_sixteen);
    }
    const std::vector<ScreenCell>& cells = sixteen ? sixteen_ : given;
    if (shown_.size() != cells.size()) shown_.assign(cells.size(), ScreenCell{not_shown, 0, 0});  // every cell is sent
    changed_.clear();
    for (std::size_t at = 0; at < cells.size(); ++at)
        if (shown_[at] != look(cells[at])) changed_.push_back(at);
    if (changed_.empty()) return {};
    // Row by row, and colour by colour (each colour set once, the cursor going further): whichever
    // is shorter. Both leave the terminal showing the same.
    trial_ = shown_;
    std::string by_rows = write_cells(l, cells, changed_, trial_);
    auto key = [&](std::size_t at) {
        const ScreenCell c = look(cells[at]);
        const std::uint64_t a = c.character == U' ' ? c.background : c.foreground, b = c.background;
        return c.character == upper_half ? std::min(a, b) << 32 | std::max(a, b) : a << 32 | b;
    };
    std::stable_sort(changed_.begin(), changed_.end(), [&](std::size_t x, std::size_t y) { return key(x) < key(y); });
    std::string by_colours = write_cells(l, cells, changed_, shown_);
    return by_colours.size() < by_rows.size() ? by_colours : by_rows;
}

std::string CellScreen::write_cells(const CellLayout& l, const std::vector<ScreenCell>& cells, const std::vector<std::size_t>& order,
                                    std::vector<ScreenCell>& shown) {
    std::string out;
    std::uint32_t pen_fg = unknown, pen_bg = unknown;
    int cursor_row = 0, cursor_col = 0;  // 1-based where the terminal's cursor stands; 0: not known
    // The 16 colours on eight backgrounds; code page 437 for a board terminal, UTF-8 on the console.
    const bool sixteen = depth_ == ColourDepth::Ansi16 || depth_ == ColourDepth::Console16;
    const bool cp437 = depth_ == ColourDepth::Ansi16;
    const auto char_bytes = [cp437](char32_t c) { return cp437 ? 1 : utf8_length(c); };
    // In the 16 colours a change sets both colours after a reset, as only a reset takes bold back
    // on every board terminal; the colour a form leaves free is the pen's (grey, black when none).
    const auto both = [&](Form f) {
        if (f.foreground == unknown) f.foreground = pen_fg != unknown ? pen_fg : pc_colours[7];
        if (f.background == unknown) f.background = pen_bg != unknown ? pen_bg : pc_colours[0];
        return f;
    };
    auto sgr_bytes = [&](const Form& f) {
        const bool fg = f.foreground != unknown && f.foreground != pen_fg, bg = f.background != unknown && f.background != pen_bg;
        if (!fg && !bg) return 0;
        if (sixteen) {
            const Form b = both(f);
            return 6 + static_cast<int>(colour(true, b.foreground).size() + colour(false, b.background).size());
        }
        return 3 + (fg ? static_cast<int>(colour(true, f.foreground).size()) : 0) +
               (bg ? static_cast<int>(colour(false, f.background).size()) : 0) + (fg && bg);
    };
    // Writes a look in the form that costs the fewest bytes, or, when `free_only`, only in a form
    // that needs no new colour; returns whether it did.
    auto write = [&](const ScreenCell& c, bool free_only) {
        Form forms[2];
        const int n = forms_of(c, forms, sixteen);
        int best = -1, best_cost = 1 << 30;
        for (int i = 0; i < n; ++i) {
            const int sgr = sgr_bytes(forms[i]);
            if (free_only && sgr) continue;
            // Of two as short, the one on the darker background: the picture's own, mostly.
            const int cost = sgr + char_bytes(forms[i].character);
            if (cost < best_cost || (cost == best_cost && darker(forms[i].background, forms[best].background)))
                best = i, best_cost = cost;
        }
        if (best < 0) return false;
        const Form& f = forms[best];
        const bool fg = f.foreground != unknown && f.foreground != pen_fg, bg = f.background != unknown && f.background != pen_bg;
        if (sixteen) {
            if (fg || bg) {
                const Form b = both(f);
                out += "\x1b[0;" + colour(true, b.foreground) + ";" + colour(false, b.background) + "m";
                pen_fg = b.foreground, pen_bg = b.background;
            }
            if (cp437) out += static_cast<char>(display::unicode_to_cp437(f.character).value_or('?'));
            else display::append_utf8(out, f.character);
            return true;
        }
        if (fg || bg) {
            out += "\x1b[";
            if (fg) out += colour(true, f.foreground), pen_fg = f.foreground;
            if (fg && bg) out += ';';
            if (bg) out += colour(false, f.background), pen_bg = f.background;
            out += 'm';
        }
        display::append_utf8(out, f.character);
        return true;
    };
    // The cells `from` to `to` (exclusive) of a row written again as the terminal shows them, when
    // it shows them all, they need no new colour and take fewer than `limit` bytes; returns
    // whether they were.
    auto write_again = [&](std::size_t from, std::size_t to, std::size_t limit) {
        std::size_t bytes = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (shown[i].character == not_shown) return false;
            Form forms[2];
            const int n = forms_of(shown[i], forms, sixteen);
            int cheapest = 1 << 30;
            for (int k = 0; k < n; ++k)
                if (!sgr_bytes(forms[k])) cheapest = std::min(cheapest, char_bytes(forms[k].character));
            bytes += static_cast<std::size_t>(cheapest);
            if (bytes >= limit) return false;
        }
        for (std::size_t i = from; i < to; ++i) write(shown[i], true);
        return true;
    };
    for (const std::size_t at : order) {
        const ScreenCell want = look(cells[at]);
        const int row = static_cast<int>(at) / l.columns, col = static_cast<int>(at) % l.columns;
        const int term_row = l.top + row, term_col = l.left + col;
        if (term_row != cursor_row || term_col != cursor_col) {
            const std::string move = shortest_move(cursor_row, cursor_col, term_row, term_col);
            const bool gap = term_row == cursor_row && cursor_col > 0 && term_col > cursor_col && term_col - cursor_col <= 8;
            if (!gap || !write_again(at - static_cast<std::size_t>(term_col - cursor_col), at, move.size())) out += move;
        }
        write(want, false);
        shown[at] = want;
        cursor_row = term_row;
        cursor_col = col + 1 < l.columns ? term_col + 1 : 0;
    }
    return out;
}

}  // namespace outputs
