#pragma once
// The key texts of the BIOS keyboard: one character for an ordinary key; code 0 and the key's
// scan code for a function, cursor or editing key.
#include <cstdint>
#include <string>

namespace keyboard::keys {

// Scan codes of the extended keys.
enum Scan : std::uint8_t {
    CtrlAt = 3,     // Ctrl+@, on the 2 key
    ShiftTab = 15,  // Shift+Tab, on the Tab key
    F1 = 59, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    Home = 71, Up = 72, PageUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PageDown = 81,
    Insert = 82, Delete = 83,
    F11 = 133, F12 = 134,
};

// Also for scan codes worked out from others (F1 + n, Alt with a letter).
inline std::string extended(std::uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }
inline std::string character(std::uint8_t ch) { return std::string(1, static_cast<char>(ch)); }

inline constexpr std::uint8_t enter = 13, escape = 27, backspace = 8, tab = 9;

// Ctrl with a letter gives 1 to 26.
inline std::string control_letter(char letter) {
    const char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
    return character(static_cast<std::uint8_t>(lower - 'a' + 1));
}

// Taken from the buffer but giving no text: Ctrl+Break.
inline std::string none() { return {}; }

// A key the BIOS keyboard had no code for (a character outside code page 437, Alt with a key that
// has no Alt code, a key it did not have): code 0 and scan code 0. Still a key, which ends the
// advert as every key does.
inline std::string no_code() { return extended(0); }

}  // namespace keyboard::keys
