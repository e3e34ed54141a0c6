#include "outputs/terminal/key_decoder.hpp"

#include <algorithm>
#include <cstdint>

#include "display/cp437.hpp"
#include "keyboard/keys.hpp"
#include "keyboard/typed.hpp"

namespace outputs {
namespace {

using namespace keyboard::keys;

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
    return no_code();
}

// CSI: ESC [ parameters intermediates final. xterm, the Linux console and tmux send these. The
// sequence is read to its final byte however long it is (a byte at a time, in linear time), so
// that none of it is left to be read as keys; one cut short or broken is taken as far as it went.
// Sequences of keys this keyboard has no code for give no_code().
std::string control_sequence(const ReadByte& read) {
    int number = 0;
    bool has_number = false, first_done = false, plain = true;
    for (bool first = true;; first = false) {
        const int c = read(sequence_timeout_ms);
        if (c < 0) return first ? alt_key('[') : no_code();  // Alt+[ by itself, or cut short
        if (c == '[' && first) {
            // The Linux console's F1 to F5: ESC [ [ A to E.
            const int f = read(sequence_timeout_ms);
            if (f >= 'A' && f <= 'E') return extended(static_cast<std::uint8_t>(F1 + (f - 'A')));
            return no_code();
        }
        if (c >= 0x40 && c <= 0x7E) {
            if (!plain) return no_code();
            if (auto key = final_letter_key(c)) return *key;
            switch (c) {
                case 'Z': return extended(ShiftTab);
                case '~':
                    if (!has_number) return no_code();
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
                        default: return no_code();
                    }
                default: return no_code();
            }
        }
        if (c < 0x20 || c > 0x3F) return no_code();  // not a parameter or intermediate byte: broken off
        // The first number, before any ';' of modifiers; a sequence with other bytes in it names
        // no key of ours.
        if (c == ';') {
            first_done = true;
        } else if (c >= '0' && c <= '9') {
            if (!first_done) number = std::min(number * 10 + (c - '0'), 100000), has_number = true;
        } else if (!first_done) {
            plain = false;
        }
    }
}

// SS3: ESC O and one letter, sent for F1 to F4 and in the cursor keys' application mode.
std::string single_shift(const ReadByte& read) {
    const int c = read(sequence_timeout_ms);
    if (auto key = final_letter_key(c)) return *key;
    switch (c) {
        case -1: return alt_key('O');  // Alt+O, by itself
        case 'M': return character(enter);  // the keypad's Enter
        default: return no_code();
    }
}

// A UTF-8 character as the typed character's key text; a character the PC lacks (ж, €, 中, 😀),
// and ill-formed bytes (a terminal in another encoding, an overlong form of an ASCII character),
// are still a key: no_code().
std::string utf8_character(int lead, const ReadByte& read) {
    const auto code = display::decode_utf8(lead, [&read] { return read(sequence_timeout_ms); });
    return code && *code >= 0x80 ? keyboard::typed_key(*code) : no_code();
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
        // Alt with a character beyond ASCII (Alt+ж): the whole character is taken.
        if (c >= 0x80) {
            utf8_character(c, read);
            return no_code();
        }
        return alt_key(c);  // Alt with a key: terminals send Esc first
    }
    if (b >= 0x80) return utf8_character(b, read);
    if (b == 0x7F) return character(backspace);  // terminals send DEL for Backspace
    if (b == 0) return extended(CtrlAt);
    return keyboard::typed_key(static_cast<char32_t>(b));  // ASCII, Ctrl with a letter as 1 to 26
}

}  // namespace outputs
