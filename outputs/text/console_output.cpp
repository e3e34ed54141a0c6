#include "outputs/text/console_output.hpp"

#include <unistd.h>

#include "outputs/terminal_writes.hpp"
#include "display/cp437.hpp"

namespace outputs {
namespace {

using display::Cell;
using display::text_rows;

// The text mode's colour numbers run blue, green, cyan, red, magenta, brown/yellow, grey;
// ANSI's run red, green, yellow, blue, magenta, cyan.
constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool blank(const Cell& c) { return (c.ch == ' ' || c.ch == 0 || c.ch == 255) && c.bg == 0; }

std::string sgr(const Cell& c, bool bold_bright) {
    std::string s = "\x1b[0";
    if (c.fg & 16) s += ";5";  // 16 to 31 blink
    const int fg = c.fg & 15;
    if (bold_bright && fg >= 8) s += ";1";
    s += ';';
    s += std::to_string((fg < 8 || bold_bright ? 30 : 90) + ansi_of_pc[fg & 7]);
    s += ';';
    s += std::to_string(40 + ansi_of_pc[c.bg & 7]);
    return s + "m";
}

// Writes to the terminal behind `out`, waiting for it at most `ms` milliseconds: a terminal that
// no longer reads (a stalled link) must not keep the program from ending. Returns whether all went.
bool write_to_terminal(std::FILE* out, const std::string& bytes, int ms) {
    std::fflush(out);
    return write_to_terminal_within(::fileno(out), bytes.data(), bytes.size(), ms);
}

// A character in plain ASCII: code page 437's lines and blocks as their look, the rest as ?.
char in_ascii(std::uint8_t ch) {
    if (ch >= 32 && ch < 127) return static_cast<char>(ch);
    if (ch < 32 || ch == 255) return ' ';
    if (ch == 0xB3 || ch == 0xBA) return '|';
    if (ch == 0xC4 || ch == 0xCD) return '-';
    if ((ch >= 0xB0 && ch <= 0xB2) || (ch >= 0xDB && ch <= 0xDF)) return '#';
    return ch > 0xB3 && ch < 0xDB ? '+' : '?';
}

void append_character(std::string& out, std::uint8_t ch, Charset charset) {
    if (charset == Charset::Utf8) display::append_utf8(out, display::cp437_to_unicode(ch));
    else if (charset == Charset::Ascii) out += in_ascii(ch);
    else out += ch == 0 || ch == 255 ? ' ' : static_cast<char>(ch);
}

// A blank screen with the cursor at its start: a cleared one.
bool nothing_shown(const TextScreen& d) {
    if (d.cursor_row != 1 || d.cursor_column != 1) return false;
    for (int row = 1; row <= text_rows; ++row) {
        for (int col = 1; col <= d.columns; ++col) {
            if (!blank(d.cell(row, col))) return false;
        }
    }
    return true;
}

}  // namespace

std::string render_text_screen(const TextScreen& d, ConsoleStyle style) {
    std::string out;
    if (style.terminal) out += "\x1b[H\x1b[2J";
    int last_row = style.terminal ? 0 : d.cursor_row - 1;
    for (int row = 1; row <= text_rows; ++row) {
        for (int col = 1; col <= d.columns; ++col) {
            if (!blank(d.cell(row, col)) && row > last_row) last_row = row;
        }
    }
    for (int row = 1; row <= last_row; ++row) {
        int first = 0, last = 0;
        for (int col = 1; col <= d.columns; ++col) {
            if (blank(d.cell(row, col))) continue;
            if (!first) first = col;
            last = col;
        }
        if (style.terminal) {
            if (first) out += "\x1b[" + std::to_string(row) + ";" + std::to_string(first) + "H";
        } else if (first) {
            out.append(static_cast<std::size_t>(first - 1), ' ');
        }
        std::string current;
        for (int col = first; first && col <= last; ++col) {
            const Cell& c = d.cell(row, col);
            if (style.colour) {
                const std::string want = sgr(c, style.charset != Charset::Utf8);
                if (want != current) out += current = want;
            }
            append_character(out, c.ch, style.charset);
        }
        if (!current.empty()) out += "\x1b[0m";
        if (!style.terminal && (row < last_row || row < d.cursor_row)) out += style.crlf ? "\r\n" : "\n";
    }
    if (style.terminal) {
        out += "\x1b[" + std::to_string(d.cursor_row) + ";" + std::to_string(d.cursor_column) + "H";
    }
    return out;
}

void ConsoleOutput::show_text(const TextScreen& text) {
    if (!out_ || gone_) return;
    if (style_now_) style_ = style_now_();
    // The shell's screen is not cleared for the graphics to come: the terminal output takes the
    // alternate screen for them. The text screen goes out once it has something to show.
    if (style_.terminal && !shown_ && nothing_shown(text)) return;
    shown_ = true;
    const std::string bytes = render_text_screen(text, style_);
    if (style_.terminal) {
        // A terminal that took nothing for 300 ms is not waited for again.
        gone_ = !write_to_terminal(out_, bytes, 300);
        return;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out_) == bytes.size();
    if (std::fflush(out_) != 0 || !written) {
        gone_ = true;
        std::clearerr(out_);
    }
}

}  // namespace outputs
