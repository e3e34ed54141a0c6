#include "outputs/gdi_window/virtual_keys.hpp"

#include <windows.h>

#include <algorithm>
#include <array>

#include "keyboard/keys.hpp"
#include "keyboard/typed.hpp"

namespace outputs::gdi {
namespace {

namespace keys = keyboard::keys;

struct KeyText {
    unsigned virtual_key;
    std::string text;
};

// The keys that give the same text whatever the modifiers. The keypad's keys without Num Lock
// come as these too (with the extended-key bit clear), so they need no table of their own.
const std::array<KeyText, 25> fixed_keys = {{
    {VK_RETURN, keys::character(keys::enter)}, {VK_ESCAPE, keys::character(keys::escape)},
    {VK_BACK, keys::character(keys::backspace)},
    {VK_F1, keys::extended(keys::F1)}, {VK_F2, keys::extended(keys::F2)}, {VK_F3, keys::extended(keys::F3)},
    {VK_F4, keys::extended(keys::F4)}, {VK_F5, keys::extended(keys::F5)}, {VK_F6, keys::extended(keys::F6)},
    {VK_F7, keys::extended(keys::F7)}, {VK_F8, keys::extended(keys::F8)}, {VK_F9, keys::extended(keys::F9)},
    {VK_F10, keys::extended(keys::F10)}, {VK_F11, keys::extended(keys::F11)}, {VK_F12, keys::extended(keys::F12)},
    {VK_HOME, keys::extended(keys::Home)}, {VK_UP, keys::extended(keys::Up)},
    {VK_PRIOR, keys::extended(keys::PageUp)}, {VK_LEFT, keys::extended(keys::Left)},
    {VK_RIGHT, keys::extended(keys::Right)}, {VK_END, keys::extended(keys::End)},
    {VK_DOWN, keys::extended(keys::Down)}, {VK_NEXT, keys::extended(keys::PageDown)},
    {VK_INSERT, keys::extended(keys::Insert)}, {VK_DELETE, keys::extended(keys::Delete)},
}};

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
    for (const KeyText& k : fixed_keys)
        if (k.virtual_key == vk) return k.text;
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
