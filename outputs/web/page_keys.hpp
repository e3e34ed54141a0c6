#pragma once
// The page's keyboard: a keydown as the browser reports it, and the key text it gives the BIOS
// keyboard buffer. Pure rules, so that they are tested in the native build too.
#include <optional>
#include <string>

namespace outputs {

// One keydown: KeyboardEvent.key (a character, or a key's name such as "F1" or "ArrowUp") and
// the modifiers held.
struct PageKey {
    std::string key;
    bool shift = false, ctrl = false, alt = false, meta = false;
};

// The key text for the keyboard buffer: a character as the window and the terminal give it
// (keyboard::typed_key: its code page 437 byte, code 0 and scan code 0 for one outside code page
// 437; Ctrl with a letter gives 1 to 26, with another character the empty text); code 0 and the
// scan code for a function, cursor or editing key; the empty text for a key the BIOS takes
// without a text (Ctrl+Break, a key it does not know). Nothing for Shift, Ctrl, Alt and the lock keys alone, for dead keys (the
// character they make comes with the next keydown), and for keys held with Meta, which belong
// to the browser. The page itself leaves every key held with Ctrl, Alt or Meta (but AltGr typing
// a character) and the media keys to the browser, and hands over only the rest; of these it
// leaves the function keys, Tab and the menu key to the browser too.
std::optional<std::string> key_text_of(const PageKey& key);

}  // namespace outputs
