#pragma once
// What a key typed, as the BIOS keyboard buffer holds it: the one rule for a character, whether
// it comes from the window's text, the terminal's bytes or the page's keydowns.
#include <string>

namespace keyboard {

// The key text of a typed Unicode character: its code page 437 byte (ASCII as itself); code 0
// and scan code 0 (keys::no_code) for a character the PC lacks (ж, €, 中, 😀), which is still a
// key and ends the advert as every key does. With Ctrl held (and not Alt: Ctrl with Alt is AltGr
// on many layouts, and the character it types counts), a letter gives 1 to 26 and any other
// character is taken with no text (keys::none).
std::string typed_key(char32_t character, bool ctrl = false);

}  // namespace keyboard
