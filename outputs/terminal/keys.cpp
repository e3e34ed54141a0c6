#include "outputs/terminal/keys.hpp"

#include <cstdint>

#include "display/cp437.hpp"
#include "keyboard/keys.hpp"

namespace outputs {
namespace {

using namespace keyboard::keys;

// The longest escape sequence taken before it is given up as malformed.
constexpr int max_sequence = 32;

// The final letter of a cursor or function key's sequence, the same after CSI and SS3.
std::optional<std::string> final_letter_key(int c) {
    switch (c) {
        case 'A': return extended(Up);
        case 'B': return extended(Down);
        case 'C': return extended(Right);
        case 'D': return extended(Left);
        case 'H': return extended(Home);
        case 'F': return extended(End);
        case 'P': return extended(F1);
        case 'Q': return extended(F2);
        case 'R': return extended(F3);
        case 'S': return extended(F4);
        default: return std::nullopt;
    }
}

// Alt with a letter or a digit: code 0 and the key's scan code, as the BIOS gives them.
std::string alt_key(int c) {
    static constexpr std::uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (c >= 'a' && c <= 'z') return extended(letters[c - 'a']);
    if (c >= 'A' && c <= 'Z') return extended(letters[c - 'A']);
    if (c >= '1' && c <= '9') return extended(static_cast<std::uint8_t>(120 + c - '1'));
    if (c == '0') return extended(129);
    return none();
}

// CSI: ESC [ parameters intermediates final. xterm, the Linux console and tmux send these.
std::string control_sequence(const ReadByte& read) {
    std::string params;
    for (int n = 0; n < max_sequence; ++n) {
        const int c = read(sequence_timeout_ms);
        if (c < 0) return none();  // cut short: taken as it is
        if (c == '[' && params.empty()) {
            // The Linux console's F1 to F5: ESC [ [ A to E.
            const int f = read(sequence_timeout_ms);
            if (f >= 'A' && f <= 'E') return extended(static_cast<std::uint8_t>(F1 + (f - 'A')));
            return none();
        }
        if (c >= 0x40 && c <= 0x7E) {
            // The first number, before any ';' of modifiers.
            int number = 0;
            bool has_number = false;
            for (char p : params) {
                if (p == ';') break;
                if (p < '0' || p > '9') return none();
                number = number * 10 + (p - '0');
                has_number = true;
                if (number > 1000) return none();
            }
            if (auto key = final_letter_key(c)) return *key;
            switch (c) {
                case 'Z': return extended(ShiftTab);
                case '~':
                    if (!has_number) return none();
                    switch (number) {
                        case 1: case 7: return extended(Home);
                        case 2: return extended(Insert);
                        case 3: return extended(Delete);
                        case 4: case 8: return extended(End);
                        case 5: return extended(PageUp);
                        case 6: return extended(PageDown);
                        case 11: case 12: case 13: case 14: case 15: return extended(static_cast<std::uint8_t>(F1 + number - 11));
                        case 17: case 18: case 19: case 20: case 21: return extended(static_cast<std::uint8_t>(F6 + number - 17));
                        case 23: return extended(F11);
                        case 24: return extended(F12);
                        default: return none();
                    }
                default: return none();
            }
        }
        if (c < 0x20 || c > 0x3F) return none();  // not a parameter or intermediate byte
        params += static_cast<char>(c);
    }
    return none();
}

// SS3: ESC O and one letter, sent for F1 to F4 and in the cursor keys' application mode.
std::string single_shift(const ReadByte& read) {
    const int c = read(sequence_timeout_ms);
    if (auto key = final_letter_key(c)) return *key;
    switch (c) {
        case -1: return alt_key('O');  // Alt+O, by itself
        case 'M': return character(enter);  // the keypad's Enter
        default: return none();
    }
}

// A UTF-8 character to its code page 437 byte; characters the PC lacks, and ill-formed bytes,
// give the empty text.
std::string utf8_character(int lead, const ReadByte& read) {
    const auto code = display::decode_utf8(lead, [&read] { return read(sequence_timeout_ms); });
    const auto byte = code ? display::unicode_to_cp437(*code) : std::nullopt;
    return byte && *byte >= 0x80 ? character(*byte) : none();
}

}  // namespace

std::optional<std::string> read_terminal_key(const ReadByte& read) {
    const int b = read(0);
    if (b < 0) return std::nullopt;
    if (b == 0x1B) {
        const int c = read(sequence_timeout_ms);
        if (c < 0) return character(escape);  // Esc by itself
        if (c == '[') return control_sequence(read);
        if (c == 'O') return single_shift(read);
        return alt_key(c);  // Alt with a key: terminals send Esc first
    }
    if (b >= 0x80) return utf8_character(b, read);
    if (b == 0x7F) return character(backspace);  // terminals send DEL for Backspace
    if (b == 0) return extended(CtrlAt);
    return character(static_cast<std::uint8_t>(b));
}

}  // namespace outputs
