#pragma once
// Keys from a Windows window as the BIOS keyboard buffer holds them: a key press (WM_KEYDOWN,
// WM_SYSKEYDOWN) by its virtual-key code, and a typed character (WM_CHAR, WM_SYSCHAR) through the
// one rule for a typed character, keyboard::typed_key. The window output hands these the
// messages' values; they read no state of their own, so a test can call them with any case.
#include <optional>
#include <string>

namespace outputs::gdi {

struct KeyPress {
    unsigned virtual_key = 0;
    bool shift = false, ctrl = false, alt = false;
    // What the key types on the keyboard's layout, unshifted (MapVirtualKeyW's MAPVK_VK_TO_CHAR),
    // 0 for a key that types nothing: its character comes as a WM_CHAR of its own.
    char32_t types = 0;
};

// The key text a key press puts in the buffer, or nothing: for Shift, Ctrl, Alt and the lock keys
// alone, and for a key that types a character, which its WM_CHAR brings (but Ctrl with a letter,
// 1 to 26, and Ctrl with another character key, taken with no text, as the BIOS does). Enter,
// Esc, Backspace, Tab and Shift+Tab, the function keys and the cursor block give their texts,
// the keypad's without Num Lock too (Windows sends them as the cursor block's); Ctrl+Break is
// taken with no text; any other key is code 0 and scan code 0, a key all the same.
std::optional<std::string> key_of_press(const KeyPress& press);

// The key text a typed character puts in the buffer (UTF-16 pairs joined by the caller), or
// nothing: for the control characters that key_of_press gave already (below 32, and 127), and
// for any character typed with Ctrl but not Alt, which key_of_press took (Ctrl with Alt is AltGr,
// whose characters count).
std::optional<std::string> key_of_character(char32_t character, bool ctrl, bool alt);

// Whether a key press is Alt+Enter, which switches between the window and full screen (not a
// key for the advert); `repeated` is the key's auto-repeat (held down), which switches nothing.
bool switches_full_screen(const KeyPress& press, bool repeated);

}  // namespace outputs::gdi
