/*
 * Gives a typed character its key text, settling Ctrl before the code page 437 lookup.
 */
#include "keyboard/typed.hpp"

#include "display/cp437.hpp"
#include "keyboard/keys.hpp"

namespace keyboard {

std::string typed_key(char32_t character, bool ctrl) {
    // ASCII letters only, so the cast to char loses nothing: Ctrl+C gives 3.
    const bool letter = (character >= U'a' && character <= U'z') || (character >= U'A' && character <= U'Z');
    if (ctrl) return letter ? keys::control_letter(static_cast<char>(character)) : keys::none();
    const auto byte = display::unicode_to_cp437(character);
    return byte ? keys::character(*byte) : keys::no_code();
}

}  // namespace keyboard
