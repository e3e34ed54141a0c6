#include "outputs/gdi_window/virtual_keys.hpp"

#include <windows.h>

#include <algorithm>

#include "keyboard/fixed_keys.hpp"
#include "keyboard/keys.hpp"
#include "keyboard/typed.hpp"

namespace outputs::gdi {
namespace {

namespace keys = keyboard::keys;

// The keys that give the same text whatever the modifiers. The keypad's keys without Num Lock
// come as the cursor block's (with the extended-key bit clear), so they need no codes of their own.
constexpr keyboard::FixedKeys<unsigned> fixed_keys{
    .enter = {VK_RETURN}, .escape = VK_ESCAPE, .backspace = VK_BACK,
    .function = {VK_F1, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12},
    .cursor = {VK_HOME, VK_UP, VK_PRIOR, VK_LEFT, VK_RIGHT, VK_END, VK_DOWN, VK_NEXT, VK_INSERT, VK_DELETE},
};

// Shift, Ctrl, Alt, the Windows keys and the lock keys alone put nothing in the buffer; nor do
// the IME's own keys, which type through it.
constexpr unsigned modifier_keys[] = {VK_SHIFT,   VK_LSHIFT, VK_RSHIFT, VK_CONTROL, VK_LCONTROL, VK_RCONTROL,
                                      VK_MENU,    VK_LMENU,  VK_RMENU,  VK_LWIN,    VK_RWIN,     VK_CAPITAL,
                                      VK_NUMLOCK, VK_SCROLL, VK_PROCESSKEY};

}  // namespace

std::optional<std::string> key_of_press(const KeyPress& press) {
    const unsigned vk = press.virtual_key;
    const bool ctrl_alone = press.ctrl && !press.alt;
    if (ctrl_alone && vk >= 'A' && vk <= 'Z') return keyboard::typed_key(static_cast<char32_t>(vk), true);
    if (vk == VK_TAB) return press.shift ? keys::extended(keys::ShiftTab) : keys::character(keys::tab);
    if (auto text = keyboard::fixed_key_text(fixed_keys, vk)) return text;
    if (std::find(std::begin(modifier_keys), std::end(modifier_keys), vk) != std::end(modifier_keys)) return std::nullopt;
    // Ctrl+Break comes as VK_CANCEL: taken, with no text.
    if (vk == VK_CANCEL || (vk == VK_PAUSE && press.ctrl)) return keys::none();
    if (press.types != 0) {
        // Ctrl with a character key that is no letter types nothing Windows hands on; the BIOS
        // took it with no text.
        if (ctrl_alone) return keyboard::typed_key(press.types, true);
        return std::nullopt;  // its character comes as WM_CHAR (or WM_SYSCHAR with Alt)
    }
    // Any other key, of a kind the BIOS keyboard had no code for: still a key.
    return keys::no_code();
}

std::optional<std::string> key_of_character(char32_t character, bool ctrl, bool alt) {
    if (character < 0x20 || character == 0x7f) return std::nullopt;
    if (ctrl && !alt) return std::nullopt;
    return keyboard::typed_key(character);
}

bool switches_full_screen(const KeyPress& press, bool repeated) {
    return press.virtual_key == VK_RETURN && press.alt && !press.ctrl && !press.shift && !repeated;
}

}  // namespace outputs::gdi
