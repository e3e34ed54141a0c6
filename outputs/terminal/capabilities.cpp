#include "outputs/terminal/capabilities.hpp"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "display/cp437.hpp"

namespace outputs {

bool inside_multiplexer(const char* term, const char* tmux, const char* sty) {
    auto given = [](const char* s) { return s && *s; };
    return given(tmux) || given(sty) || (term && (!std::strncmp(term, "screen", 6) || !std::strncmp(term, "tmux", 4)));
}

ColourDepth colour_depth(const char* colorterm, const char* term, const char* tmux, const char* sty) {
    const bool truecolour = colorterm && (!std::strcmp(colorterm, "truecolor") || !std::strcmp(colorterm, "24bit"));
    const bool in_tmux = tmux && *tmux;
    const bool in_screen = (sty && *sty) || (!in_tmux && term && !std::strncmp(term, "screen", 6));
    return truecolour && !in_screen ? ColourDepth::TrueColour : ColourDepth::Palette256;
}

bool cannot_move_cursor(const char* term) { return term && !std::strncmp(term, "dumb", 4); }

bool board_terminal(std::string_view name) {
    for (std::string_view kind : {"ansi", "pcansi", "scoansi", "syncterm", "cterm", "avatar"}) {
        if (name.size() >= kind.size() && display::same_ignoring_case(name.substr(0, kind.size()), kind)) return true;
    }
    return false;
}

bool locale_takes_utf8() {
    locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!user) return false;
    const char* codeset = ::nl_langinfo_l(CODESET, user);
    const bool utf8 = codeset && (display::same_ignoring_case(codeset, "UTF-8") || display::same_ignoring_case(codeset, "utf8"));
    ::freelocale(user);
    return utf8;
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
    switch (wanted) {
        case TerminalGraphics::Kitty: return multiplexer ? cells : wanted;
        case TerminalGraphics::Sixel: return multiplexer && !a.sixel ? cells : wanted;
        case TerminalGraphics::Auto:
            if (a.kitty && !multiplexer) return TerminalGraphics::Kitty;
            if (a.sixel) return TerminalGraphics::Sixel;
            return cells;
        default: return wanted;
    }
}

}  // namespace outputs
