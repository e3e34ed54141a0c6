#include "outputs/terminal/capabilities.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "display/cp437.hpp"

namespace outputs {

bool inside_multiplexer(const char* term, const char* tmux, const char* sty) {
    auto given = [](const char* s) { return s && *s; };
    return given(tmux) || given(sty) || (term && (!std::strncmp(term, "screen", 6) || !std::strncmp(term, "tmux", 4)));
}

ColourDepth colour_depth(const char* colorterm, const char* term, const char* tmux, const char* sty, int described) {
    const bool truecolour = colorterm && (!std::strcmp(colorterm, "truecolor") || !std::strcmp(colorterm, "24bit"));
    const bool in_tmux = tmux && *tmux;
    const bool in_screen = (sty && *sty) || (!in_tmux && term && !std::strncmp(term, "screen", 6));
    if (truecolour && !in_screen) return ColourDepth::TrueColour;
    if (!in_tmux && described >= 8 && described < 16) return ColourDepth::Colours8;
    if (!in_tmux && described >= 16 && described < 256) return ColourDepth::Colours16;
    return ColourDepth::Palette256;
}

namespace {

// The `colors` number of a compiled terminfo entry: the legacy format (16-bit numbers) or the
// extended one (32-bit), -1 when the bytes are neither or the entry gives none.
int colours_of_entry(const std::vector<unsigned char>& e) {
    auto word = [&](std::size_t at) { return at + 1 < e.size() ? e[at] | e[at + 1] << 8 : -1; };
    const int magic = word(0);
    if (magic != 0432 && magic != 01036) return -1;
    const int names = word(2), bools = word(4), numbers = word(6);
    constexpr int colors_index = 13;  // the 14th of the numbers, in every ncurses since 1995
    if (names < 0 || bools < 0 || numbers <= colors_index) return -1;
    std::size_t at = 12 + static_cast<std::size_t>(names) + static_cast<std::size_t>(bools);
    at += at % 2;  // the numbers start on an even byte
    const std::size_t size = magic == 01036 ? 4 : 2;
    at += colors_index * size;
    if (at + size > e.size()) return -1;
    long value = word(at);
    if (size == 4) value |= static_cast<long>(word(at + 2)) << 16;
    else if (value >= 0x8000) value -= 0x10000;
    return value >= 0 && value <= 1 << 24 ? static_cast<int>(value) : -1;
}

}  // namespace

int terminfo_colours(const char* term) {
    if (!term || !*term || std::strchr(term, '/') || std::strlen(term) > 128) return -1;
    std::vector<std::string> folders;
    auto given = [](const char* name) { const char* v = std::getenv(name); return v && *v ? v : nullptr; };
    if (const char* t = given("TERMINFO")) folders.emplace_back(t);
    if (const char* home = given("HOME")) folders.push_back(std::string(home) + "/.terminfo");
    if (const char* dirs = given("TERMINFO_DIRS")) {
        for (std::string_view rest = dirs; !rest.empty();) {
            const auto colon = rest.find(':');
            folders.emplace_back(rest.substr(0, colon));
            if (folders.back().empty()) folders.back() = "/usr/share/terminfo";  // an empty one: the system's
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"})
        folders.emplace_back(system);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
    for (const std::string& folder : folders) {
        for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
            std::ifstream in(folder + "/" + sub + "/" + term, std::ios::binary);
            if (!in) continue;
            // An entry is at most 32 KB (ncurses' own bound for the extended format).
            std::vector<unsigned char> entry(32768);
            in.read(reinterpret_cast<char*>(entry.data()), static_cast<std::streamsize>(entry.size()));
            entry.resize(static_cast<std::size_t>(in.gcount()));
            return colours_of_entry(entry);
        }
    }
    return -1;
}

bool cannot_move_cursor(const char* term) { return term && !std::strncmp(term, "dumb", 4); }

bool board_terminal(std::string_view name) {
    for (std::string_view kind : {"ansi", "pcansi", "scoansi", "syncterm", "cterm", "avatar"}) {
        if (name.size() >= kind.size() && display::same_ignoring_case(name.substr(0, kind.size()), kind)) return true;
    }
    return false;
}

bool wants_ansi(const char* term, bool takes_utf8) { return (term && board_terminal(term)) || !takes_utf8; }

std::string start_up_query(bool multiplexer) {
    // The kitty graphics query, the name and version (XTVERSION), then the device attributes,
    // which every terminal answers, last: when they are in, every answer is.
    return std::string(multiplexer ? "" : "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\") + "\x1b[>0q\x1b[c";
}

bool stacks_sixel_images(const TerminalAnswers& answers) {
    for (const char* known : {"XTerm(", "foot("})
        if (answers.name.rfind(known, 0) == 0) return true;
    return false;
}

TerminalGraphics choose_terminal_graphics(TerminalGraphics wanted, const TerminalAnswers& a, bool multiplexer,
                                          const TerminalSize& size) {
    const TerminalGraphics cells =
        size.columns >= 320 && size.rows >= 100 ? TerminalGraphics::Blocks : TerminalGraphics::Braille;
    const TerminalGraphics best = a.kitty && !multiplexer ? TerminalGraphics::Kitty : a.sixel ? TerminalGraphics::Sixel : cells;
    // A pixel drawing asked for that the terminal's answers say it cannot show gives way to the
    // best it has: a blank screen for the whole run would tell nobody anything.
    switch (wanted) {
        case TerminalGraphics::Kitty: return multiplexer ? cells : a.answered && !a.kitty ? best : wanted;
        case TerminalGraphics::Sixel: return multiplexer && !a.sixel ? cells : a.answered && !a.sixel ? best : wanted;
        case TerminalGraphics::Auto: return best;
        default: return wanted;
    }
}

}  // namespace outputs
