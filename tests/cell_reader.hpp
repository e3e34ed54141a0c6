#pragma once
// Reads what a program wrote to a terminal back into character cells, as far as the terminal
// output uses it: cursor moves (CSI row;col H, CSI n A/B/C/D, kept inside the screen as a terminal
// keeps them), colours (SGR 0, 38/48 with ;2;r;g;b or ;5;n, the eight with bold for bright),
// line ends, and UTF-8 characters. Other sequences are skipped. For the terminal tests and the
// tool that draws captured terminal output as pictures.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "display/cp437.hpp"

namespace cells {

struct Cell {
    char32_t character = U' ';
    std::uint32_t foreground = 0xAAAAAA, background = 0;  // 0xRRGGBB
    bool operator==(const Cell&) const = default;
};

// The xterm 256-colour table: 16 system colours (VGA-like), the 6x6x6 cube, the grey ramp.
inline std::uint32_t xterm_colour(int n) {
    static constexpr std::uint32_t system[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                                 0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                                 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    if (n < 16) return system[n];
    if (n < 232) {
        n -= 16;
        return static_cast<std::uint32_t>(levels[n / 36] << 16 | levels[n / 6 % 6] << 8 | levels[n % 6]);
    }
    const std::uint32_t v = static_cast<std::uint32_t>(8 + 10 * (n - 232));
    return v << 16 | v << 8 | v;
}

struct Screen {
    int columns, rows;
    std::vector<Cell> cells;
    Screen(int c, int r) : columns(c), rows(r), cells(static_cast<std::size_t>(c * r)) {}
    const Cell& at(int column, int row) const { return cells[static_cast<std::size_t>(row * columns + column)]; }
    // Row `row` as UTF-8, trailing spaces dropped.
    std::string text(int row) const;
};

// Applies `bytes` to `screen`, the cursor starting at the top left.
void read_into(Screen& screen, const std::string& bytes);

inline std::string Screen::text(int row) const {
    std::string out;
    for (int c = 0; c < columns; ++c) display::append_utf8(out, at(c, row).character);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

inline void read_into(Screen& s, const std::string& b) {
    int row = 0, col = 0;
    Cell pen;
    const Cell plain;
    bool bold = false;  // the eight foregrounds shown bright, as the console and board terminals show them
    std::size_t i = 0;
    auto number = [&](int fallback) {
        if (i >= b.size() || b[i] < '0' || b[i] > '9') return fallback;
        int n = 0;
        while (i < b.size() && b[i] >= '0' && b[i] <= '9') n = n * 10 + (b[i++] - '0');
        return n;
    };
    while (i < b.size()) {
        const unsigned char c = static_cast<unsigned char>(b[i]);
        if (c == 0x1B && i + 1 < b.size() && b[i + 1] == '[') {
            i += 2;
            std::vector<int> params;
            while (true) {
                if (i < b.size() && (b[i] == '?' || b[i] == '>')) ++i;  // private: DEC modes, XTVERSION
                params.push_back(number(-1));
                if (i < b.size() && b[i] == ';') {
                    ++i;
                    continue;
                }
                break;
            }
            const char final_byte = i < b.size() ? b[i++] : 0;
            const int n = params[0] > 0 ? params[0] : 1;
            if (final_byte == 'H') {
                row = (params.size() > 0 && params[0] > 0 ? params[0] : 1) - 1;
                col = (params.size() > 1 && params[1] > 0 ? params[1] : 1) - 1;
            } else if (final_byte == 'A') {
                row = std::max(0, row - n);
            } else if (final_byte == 'B') {
                row = std::min(s.rows - 1, row + n);
            } else if (final_byte == 'C') {
                col = std::min(s.columns - 1, col + n);
            } else if (final_byte == 'D') {
                col = std::max(0, std::min(col, s.columns - 1) - n);
            } else if (final_byte == 'm') {
                for (std::size_t k = 0; k < params.size(); ++k) {
                    const int p = params[k] < 0 ? 0 : params[k];
                    if (p == 0) pen = plain, bold = false;
                    if (p == 1) bold = true;
                    if (p == 22) bold = false;
                    if ((p == 38 || p == 48) && k + 1 < params.size()) {
                        std::uint32_t colour = 0;
                        if (params[k + 1] == 2 && k + 4 < params.size()) {
                            colour = static_cast<std::uint32_t>(params[k + 2] << 16 | params[k + 3] << 8 | params[k + 4]);
                            k += 4;
                        } else if (params[k + 1] == 5 && k + 2 < params.size()) {
                            colour = xterm_colour(params[k + 2]);
                            k += 2;
                        }
                        (p == 38 ? pen.foreground : pen.background) = colour;
                    }
                    if (p == 39) pen.foreground = plain.foreground;
                    if (p == 49) pen.background = plain.background;
                    if (p >= 30 && p <= 37) pen.foreground = xterm_colour(p - 30);
                    if (p >= 40 && p <= 47) pen.background = xterm_colour(p - 40);
                    if (p >= 90 && p <= 97) pen.foreground = xterm_colour(p - 90 + 8);
                }
            }
            continue;
        }
        if (c == 0x1B) {  // another escape: a string (APC, DCS, OSC) to its end, else two bytes
            const char kind = i + 1 < b.size() ? b[i + 1] : 0;
            if (kind == '_' || kind == 'P' || kind == ']') {
                const auto end = b.find("\x1b\\", i + 1);
                i = end == std::string::npos ? b.size() : end + 2;
            } else {
                i += 2;
            }
            continue;
        }
        ++i;
        if (c == '\n') {
            ++row, col = 0;
            continue;
        }
        if (c == '\r') {
            col = 0;
            continue;
        }
        if (c < 0x20) continue;
        char32_t ch = c;
        if (c >= 0xE0 && i + 1 < b.size()) {
            ch = static_cast<char32_t>((c & 0x0F) << 12 | (b[i] & 0x3F) << 6 | (b[i + 1] & 0x3F));
            i += 2;
        } else if (c >= 0xC0 && i < b.size()) {
            ch = static_cast<char32_t>((c & 0x1F) << 6 | (b[i] & 0x3F));
            i += 1;
        }
        if (row >= 0 && row < s.rows && col >= 0 && col < s.columns) {
            Cell cell = pen;
            cell.character = ch;
            for (int n = 0; n < 8 && bold; ++n)
                if (cell.foreground == xterm_colour(n)) {
                    cell.foreground = xterm_colour(n + 8);
                    break;
                }
            s.cells[static_cast<std::size_t>(row * s.columns + col)] = cell;
        }
        ++col;
    }
}

}  // namespace cells
