#include "outputs/terminal/answers.hpp"

#include <cstring>

namespace outputs {
namespace {

constexpr char kitty_answer[] = "\x1b_G";
constexpr char attributes_answer[] = "\x1b[?";

bool is_parameter(char c) { return (c >= '0' && c <= '9') || c == ';'; }

// Whether `tail`, the end of what came in, may be the beginning of an answer still arriving.
bool answer_begins(const std::string& tail) {
    for (const char* start : {kitty_answer, attributes_answer}) {
        const std::size_t n = std::min(tail.size(), std::strlen(start));
        if (tail.compare(0, n, start, n) != 0) continue;
        if (tail.size() <= std::strlen(start)) return true;
        if (start == kitty_answer) return tail.find("\x1b\\") == std::string::npos;
        for (std::size_t j = n; j < tail.size(); ++j)
            if (!is_parameter(tail[j])) return false;
        return true;
    }
    return false;
}

}  // namespace

TerminalAnswers parse_terminal_answers(const std::string& bytes) {
    TerminalAnswers a;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // The kitty graphics answer: ESC _ G i=31 ; OK ESC \ (or an error text).
        if (bytes.compare(i, 3, kitty_answer) == 0) {
            const auto end = bytes.find("\x1b\\", i);
            if (end != std::string::npos) {
                const std::string body = bytes.substr(i + 3, end - i - 3);
                if (body.find("i=31") != std::string::npos && body.find(";OK") != std::string::npos) a.kitty = true;
                i = end + 2;
                continue;
            }
        }
        // The primary device attributes: ESC [ ? n ; n ... c
        if (bytes.compare(i, 3, attributes_answer) == 0) {
            std::size_t j = i + 3;
            while (j < bytes.size() && is_parameter(bytes[j])) ++j;
            if (j < bytes.size() && bytes[j] == 'c') {
                // Built by appending: GCC 12 warns falsely (-Wrestrict) inside libstdc++ for `";" + ...`.
                std::string params = ";";
                params.append(bytes, i + 3, j - i - 3) += ';';
                a.sixel = a.sixel || params.find(";4;") != std::string::npos;
                a.answered = true;
                i = j + 1;
                continue;
            }
        }
        if (bytes[i] == '\x1b' && answer_begins(bytes.substr(i))) {
            a.pending = bytes.substr(i);
            break;
        }
        a.typed += bytes[i++];
    }
    return a;
}

bool inside_multiplexer(const char* term, const char* tmux, const char* sty) {
    auto given = [](const char* s) { return s && *s; };
    return given(tmux) || given(sty) || (term && (!std::strncmp(term, "screen", 6) || !std::strncmp(term, "tmux", 4)));
}

std::string start_up_query(bool multiplexer) {
    return std::string(multiplexer ? "" : "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\") + "\x1b[c";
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
