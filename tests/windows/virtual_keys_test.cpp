// The Windows window's keys as the BIOS keyboard buffer holds them, case by case: the key presses
// (virtual-key codes with their modifiers) and the typed characters. Run under Wine by the
// Windows window's test; prints each case that fails and ends with status 1 if any did.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "outputs/gdi_window/virtual_keys.hpp"

namespace {

using outputs::gdi::KeyPress;

// An extended key's text is two bytes, a zero and the scan code: ext(59) is 00 3b. The braces
// matter: with parentheses the string would be built from a count of 0 and a character, and come
// out empty.
std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// Writes each byte in hex, because the texts hold zeros, at which printf's %s would stop, and
// control characters. An absent text reads as nothing, an empty one as a pair of quotes, so a
// failure tells the two apart.
std::string shown(const std::optional<std::string>& text) {
    if (!text) return "nothing";
    std::string out = "\"";
    // Unsigned, since a negative char such as 0x82 would be widened to ffffff82 and no longer fit
    // the buffer.
    for (const unsigned char c : *text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        out += hex;
    }
    return out + "\"";
}

// Raised by expect() and by the full-screen loop in main(); it decides the exit status.
int failures = 0;

// Optionals compare equal only when both are absent or both hold the same text, so a key taken
// with no text does not pass for one that gave nothing.
void expect(const char* what, const std::optional<std::string>& got, const std::optional<std::string>& wanted) {
    if (got == wanted) return;
    std::printf("FAILED: %s: %s, not %s\n", what, shown(got).c_str(), shown(wanted).c_str());
    ++failures;
}

// `types` is the key's own character, not what the modifiers make of it: AltGr+Q passes Q, not @.
// It stays 0 for keys such as F1.
KeyPress press(unsigned vk, bool shift = false, bool ctrl = false, bool alt = false, char32_t types = 0) {
    KeyPress p;
    p.virtual_key = vk;
    p.shift = shift, p.ctrl = ctrl, p.alt = alt;
    p.types = types;
    return p;
}

}  // namespace

int main() {
    // Stands for no key from this message, unlike "", a key taken without text.
    const std::optional<std::string> nothing;
    // Ctrl with a letter gives the letter's place in the alphabet: Z is the 26th, so 1a.
    const struct {
        const char* name;
        KeyPress press;
        std::optional<std::string> wanted;
    } presses[] = {
        {"F1", press(VK_F1), ext(59)}, {"F10", press(VK_F10), ext(68)}, {"F11", press(VK_F11), ext(133)},
        {"F12", press(VK_F12), ext(134)}, {"Home", press(VK_HOME), ext(71)}, {"Up", press(VK_UP), ext(72)},
        {"Page Up", press(VK_PRIOR), ext(73)}, {"Left", press(VK_LEFT), ext(75)}, {"Right", press(VK_RIGHT), ext(77)},
        {"End", press(VK_END), ext(79)}, {"Down", press(VK_DOWN), ext(80)}, {"Page Down", press(VK_NEXT), ext(81)},
        {"Insert", press(VK_INSERT), ext(82)}, {"Delete", press(VK_DELETE), ext(83)},
        {"Enter", press(VK_RETURN), "\r"}, {"Esc", press(VK_ESCAPE), "\x1b"}, {"Backspace", press(VK_BACK), "\b"},
        {"Tab", press(VK_TAB), "\t"}, {"Shift+Tab", press(VK_TAB, true), ext(15)},
        {"Ctrl+A", press('A', false, true, false, U'A'), "\x01"}, {"Ctrl+C", press('C', false, true, false, U'C'), "\x03"},
        {"Ctrl+Z", press('Z', false, true, false, U'Z'), "\x1a"},
        // Ctrl with another character key: taken with no text (no WM_CHAR carries it).
        {"Ctrl+1", press('1', false, true, false, U'1'), ""},
        // Character keys: their WM_CHAR brings them.
        {"A", press('A', false, false, false, U'A'), nothing}, {"Space", press(VK_SPACE, false, false, false, U' '), nothing},
        {"Alt+X", press('X', false, false, true, U'X'), nothing},
        {"AltGr+Q", press('Q', false, true, true, U'Q'), nothing},
        {"keypad 8 with Num Lock", press(VK_NUMPAD8, false, false, false, U'8'), nothing},
        {"keypad 8 without Num Lock", press(VK_UP), ext(72)},
        {"Shift", press(VK_SHIFT, true), nothing}, {"Ctrl", press(VK_CONTROL, false, true), nothing},
        {"Alt", press(VK_MENU, false, false, true), nothing}, {"Caps Lock", press(VK_CAPITAL), nothing},
        {"Num Lock", press(VK_NUMLOCK), nothing}, {"Windows key", press(VK_LWIN), nothing},
        {"Ctrl+Break", press(VK_CANCEL, false, true), ""},
        // Keys the BIOS had no code for: code 0 and scan code 0, a key all the same.
        {"Print Screen", press(VK_SNAPSHOT), ext(0)}, {"Menu", press(VK_APPS), ext(0)},
        {"Volume Mute", press(VK_VOLUME_MUTE), ext(0)}, {"keypad 5 without Num Lock", press(VK_CLEAR), ext(0)},
    };
    for (const auto& c : presses) expect(c.name, outputs::gdi::key_of_press(c.press), c.wanted);

    // The other half of the pair: what a press has already given must give nothing here, or one
    // keystroke would count twice. Ctrl+A gave 01 as a press, so its character 1 is dropped, as is
    // Enter's carriage return. Ctrl together with Alt is AltGr, whose character is kept.
    const struct {
        const char* name;
        // Holds a whole code point, so the emoji is one value rather than two UTF-16 units.
        char32_t character;
        bool ctrl, alt;
        std::optional<std::string> wanted;
    } characters[] = {
        {"q", U'q', false, false, "q"}, {"Q", U'Q', false, false, "Q"}, {"space", U' ', false, false, " "},
        {"é (code page 437's 130)", U'é', false, false, "\x82"},
        {"ж, which code page 437 lacks", U'ж', false, false, ext(0)},
        {"😀, beyond UTF-16's first plane", U'😀', false, false, ext(0)},
        {"Alt+x", U'x', false, true, "x"}, {"AltGr+Q's @", U'@', true, true, "@"},
        {"Enter's carriage return", U'\r', false, false, nothing}, {"Ctrl+A's 1", 1, true, false, nothing},
        {"Ctrl+Backspace's 127", 0x7f, true, false, nothing}, {"a character typed with Ctrl", U'a', true, false, nothing},
    };
    for (const auto& c : characters) expect(c.name, outputs::gdi::key_of_character(c.character, c.ctrl, c.alt), c.wanted);

    // Only Alt without Ctrl counts, and only the first press: a held key's repeats would otherwise
    // flip the window back and forth.
    const struct {
        const char* name;
        KeyPress press;
        bool repeated, wanted;
    } switches[] = {
        {"Alt+Enter", press(VK_RETURN, false, false, true), false, true},
        {"Alt+Enter held", press(VK_RETURN, false, false, true), true, false},
        {"Enter", press(VK_RETURN), false, false},
        {"Ctrl+Alt+Enter", press(VK_RETURN, false, true, true), false, false},
        {"Alt+Space", press(VK_SPACE, false, false, true, U' '), false, false},
    };
    for (const auto& c : switches) {
        if (outputs::gdi::switches_full_screen(c.press, c.repeated) != c.wanted) {
            // Reached only on a mismatch, so the wording is the opposite of what was wanted.
            std::printf("FAILED: %s %s switch to full screen\n", c.name, c.wanted ? "does not" : "does");
            ++failures;
        }
    }
    std::printf("%d failed\n", failures);
    return failures ? 1 : 0;
}
