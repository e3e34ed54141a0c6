#include "outputs/terminal/capabilities.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "display/cp437.hpp"

namespace outputs {

namespace {

bool given(const char* s) { return s && *s; }
bool starts_with(const char* s, std::string_view prefix) { return s && std::string_view(s).starts_with(prefix); }

// The process id a variable names: STY's first field ("1234.pts-0.host"), TMUX's second
// ("/tmp/tmux-0/default,1234,0"); 0 when it names none. The digits stop counting far above any
// process id, before a 32-bit long (Windows's) could overflow.
long process_in(std::string_view value) {
    long pid = 0;
    for (const char c : value) {
        if (c < '0' || c > '9' || pid > 100000000L) break;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

}  // namespace

Multiplexer multiplexer_of(const char* term, const char* tmux, const char* sty, const std::vector<long>& ancestors) {
    if (given(tmux) && given(sty)) {
        const std::string_view t = tmux;
        const auto comma = t.find(',');
        const long server = comma == std::string_view::npos ? 0 : process_in(t.substr(comma + 1));
        const long screen = process_in(sty);
        for (const long pid : ancestors) {
            if (pid == server && pid) return Multiplexer::Tmux;
            if (pid == screen && pid) return Multiplexer::Screen;
        }
        return starts_with(term, "tmux") ? Multiplexer::Tmux : Multiplexer::Screen;
    }
    if (given(tmux)) return Multiplexer::Tmux;
    if (given(sty)) return Multiplexer::Screen;
    if (starts_with(term, "tmux")) return Multiplexer::Tmux;
    if (starts_with(term, "screen")) return Multiplexer::Screen;
    return Multiplexer::None;
}

const char* multiplexer_name(Multiplexer multiplexer) {
    switch (multiplexer) {
        case Multiplexer::Tmux: return "tmux";
        case Multiplexer::Screen: return "GNU screen";
        default: return "the terminal";
    }
}

ColourDepth colour_depth(const char* colorterm, Multiplexer multiplexer, int described, bool console) {
    if (console) return ColourDepth::Console16;
    const bool truecolour = colorterm && (!std::strcmp(colorterm, "truecolor") || !std::strcmp(colorterm, "24bit"));
    if (truecolour && multiplexer != Multiplexer::Screen) return ColourDepth::TrueColour;
    if (multiplexer != Multiplexer::Tmux && described >= 8 && described < 16) return ColourDepth::Colours8;
    if (multiplexer != Multiplexer::Tmux && described >= 16 && described < 256) return ColourDepth::Colours16;
    return ColourDepth::Palette256;
}

namespace {

// What a compiled terminfo entry says: the legacy format (16-bit numbers) or the extended one
// (32-bit); nothing when the bytes are neither, -1 colours when the entry gives none.
TerminalDescription description_of_entry(const std::vector<unsigned char>& e) {
    TerminalDescription d;
    auto word = [&](std::size_t at) { return at + 1 < e.size() ? e[at] | e[at + 1] << 8 : -1; };
    const int magic = word(0);
    if (magic != 0432 && magic != 01036) return d;
    const int names = word(2), bools = word(4), numbers = word(6);
    // The places of `bce` among the flags and `colors` among the numbers, in every ncurses since 1995.
    constexpr int bce_index = 28, colors_index = 13;
    if (names < 0 || bools < 0) return d;
    const std::size_t flags = 12 + static_cast<std::size_t>(names);
    d.erases_in_background = bools > bce_index && flags + bce_index < e.size() && e[flags + bce_index] == 1;
    if (numbers <= colors_index) return d;
    std::size_t at = flags + static_cast<std::size_t>(bools);
    at += at % 2;  // the numbers start on an even byte
    const std::size_t size = magic == 01036 ? 4 : 2;
    at += colors_index * size;
    if (at + size > e.size()) return d;
    long value = word(at);
    if (size == 4) value |= static_cast<long>(word(at + 2)) << 16;
    else if (value >= 0x8000) value -= 0x10000;
    if (value >= 0 && value <= 1 << 24) d.colours = static_cast<int>(value);
    return d;
}

}  // namespace

TerminalDescription terminal_description(const char* term) {
    if (!term || !*term || std::strchr(term, '/') || std::strlen(term) > 128) return {};
    std::vector<std::string> folders;
    auto set = [](const char* name) { const char* v = std::getenv(name); return v && *v ? v : nullptr; };
    if (const char* t = set("TERMINFO")) folders.emplace_back(t);
    if (const char* home = set("HOME")) folders.push_back(std::string(home) + "/.terminfo");
    if (const char* dirs = set("TERMINFO_DIRS")) {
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
            return description_of_entry(entry);
        }
    }
    return {};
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

bool holds_braille(std::vector<char32_t> mapped) {
    std::sort(mapped.begin(), mapped.end());
    mapped.erase(std::unique(mapped.begin(), mapped.end()), mapped.end());
    const auto first = std::lower_bound(mapped.begin(), mapped.end(), U'\u2800');
    const auto last = std::upper_bound(mapped.begin(), mapped.end(), U'\u28FF');
    return last - first == 256;
}

TerminalGraphics choose_terminal_graphics(TerminalGraphics wanted, const TerminalAnswers& a, bool multiplexer,
                                          const TerminalSize& size, bool braille) {
    const TerminalGraphics cells = (size.columns >= 320 && size.rows >= 100) || !braille ? TerminalGraphics::Blocks
                                                                                          : TerminalGraphics::Braille;
    if (wanted == TerminalGraphics::Braille && !braille) return TerminalGraphics::Blocks;
    const TerminalGraphics best = a.kitty && !multiplexer ? TerminalGraphics::Kitty : a.sixel ? TerminalGraphics::Sixel : cells;
    // A pixel drawing asked for that the terminal's answers say it cannot show, or that a
    // multiplexer does not pass on, gives way to the best it has: a blank screen for the whole run
    // would tell nobody anything.
    switch (wanted) {
        case TerminalGraphics::Kitty: return multiplexer || (a.answered && !a.kitty) ? best : wanted;
        case TerminalGraphics::Sixel: return (multiplexer || a.answered) && !a.sixel ? best : wanted;
        case TerminalGraphics::Auto: return best;
        default: return wanted;
    }
}

const char* drawing_name(TerminalGraphics graphics) {
    switch (graphics) {
        case TerminalGraphics::Kitty: return "kitty graphics";
        case TerminalGraphics::Sixel: return "sixel";
        case TerminalGraphics::Braille: return "braille";
        case TerminalGraphics::Ansi: return "ANSI blocks";
        default: return "half blocks";
    }
}

std::string why_given_way(TerminalGraphics wanted, TerminalGraphics chosen, const TerminalAnswers& a, Multiplexer multiplexer) {
    if (chosen == wanted || (wanted != TerminalGraphics::Kitty && wanted != TerminalGraphics::Sixel)) return {};
    const bool kitty = wanted == TerminalGraphics::Kitty;
    // Who said no: a multiplexer passes no kitty graphics on, and sixel only where it answers that
    // it does (its answer is its own, not the terminal's outside); else the terminal's answers.
    std::string why = std::string(multiplexer_name(multiplexer)) + " says it cannot show it";
    if (multiplexer != Multiplexer::None && (kitty || !a.answered))
        why = std::string(multiplexer_name(multiplexer)) + " does not pass " + (kitty ? "kitty graphics" : "sixel") + " on";
    return std::string(kitty ? "kitty" : "sixel") + ": " + why + ", so the advert was drawn in " + drawing_name(chosen) + " instead";
}

}  // namespace outputs
