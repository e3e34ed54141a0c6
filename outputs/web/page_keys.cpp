#include "outputs/web/page_keys.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "display/cp437.hpp"
#include "keyboard/keys.hpp"
#include "keyboard/typed.hpp"

namespace outputs {
namespace {

namespace keys = keyboard::keys;

// The named keys that give the same text whatever the modifiers: Enter, Esc, Backspace, the
// function keys and the cursor block (the keypad's too: without Num Lock the browser names its
// keys so).
struct NamedKey {
    std::string_view name;
    std::string text;
};
const std::array<NamedKey, 25> named_keys = {{
    {"Enter", keys::character(keys::enter)}, {"Escape", keys::character(keys::escape)},
    {"Backspace", keys::character(keys::backspace)},
    {"F1", keys::extended(keys::F1)}, {"F2", keys::extended(keys::F2)}, {"F3", keys::extended(keys::F3)},
    {"F4", keys::extended(keys::F4)}, {"F5", keys::extended(keys::F5)}, {"F6", keys::extended(keys::F6)},
    {"F7", keys::extended(keys::F7)}, {"F8", keys::extended(keys::F8)}, {"F9", keys::extended(keys::F9)},
    {"F10", keys::extended(keys::F10)}, {"F11", keys::extended(keys::F11)}, {"F12", keys::extended(keys::F12)},
    {"Home", keys::extended(keys::Home)}, {"ArrowUp", keys::extended(keys::Up)},
    {"PageUp", keys::extended(keys::PageUp)}, {"ArrowLeft", keys::extended(keys::Left)},
    {"ArrowRight", keys::extended(keys::Right)}, {"End", keys::extended(keys::End)},
    {"ArrowDown", keys::extended(keys::Down)}, {"PageDown", keys::extended(keys::PageDown)},
    {"Insert", keys::extended(keys::Insert)}, {"Delete", keys::extended(keys::Delete)},
}};

// Keys that put nothing in the buffer: the modifiers and locks alone, and the steps of composing
// a character (a dead key, an input method at work).
constexpr std::string_view no_key[] = {"Shift",      "Control",    "Alt",    "AltGraph", "Meta",  "OS",
                                       "Super",      "Hyper",      "Fn",     "FnLock",   "CapsLock",
                                       "NumLock",    "ScrollLock", "Symbol", "SymbolLock", "Dead",
                                       "Process",    "Compose"};

// The one Unicode character of a key that types one, or nothing for a named key.
std::optional<char32_t> single_character(const std::string& key) {
    if (key.empty()) return std::nullopt;
    std::size_t at = 1;
    const auto code = display::decode_utf8(static_cast<unsigned char>(key[0]), [&] {
        return at < key.size() ? static_cast<int>(static_cast<unsigned char>(key[at++])) : -1;
    });
    if (!code || at != key.size()) return std::nullopt;
    return code;
}

}  // namespace

std::optional<std::string> key_text_of(const PageKey& key) {
    if (key.meta) return std::nullopt;
    // Ctrl with Alt is AltGr on many layouts: the character it types counts.
    if (const auto c = single_character(key.key)) return keyboard::typed_key(*c, key.ctrl && !key.alt);
    if (key.key == "Tab") return key.shift ? keys::extended(keys::ShiftTab) : keys::character(keys::tab);
    for (const NamedKey& named : named_keys)
        if (named.name == key.key) return named.text;
    if (std::find(std::begin(no_key), std::end(no_key), key.key) != std::end(no_key)) return std::nullopt;
    // Ctrl+Break ("Pause" with Ctrl), media keys, "Unidentified": taken, with no text.
    return keys::none();
}

}  // namespace outputs
