#pragma once
// The keys that give the same BIOS text whatever the modifiers held: Enter, Esc, Backspace, the
// function keys and the cursor block. A window system names its own code for each key in a
// FixedKeys (its codes are its own business); the texts they give are written here alone.
#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "keyboard/keys.hpp"

namespace keyboard {

// The cursor block's ten keys by a window system's codes (a keypad without Num Lock is one too).
template <typename Code>
struct CursorBlock {
    Code home, up, page_up, left, right, end, down, page_down, insert, del;
};

// `Enters` codes give Enter: a window system may tell the keypad's Enter, or a second Return,
// from the main one.
template <typename Code, std::size_t Enters = 1>
struct FixedKeys {
    std::array<Code, Enters> enter;
    Code escape, backspace;
    std::array<Code, 12> function;  // F1 to F12
    CursorBlock<Code> cursor;
};

// The text of a cursor block's key, or nothing for a code that is none of the ten.
template <typename Code>
std::optional<std::string> cursor_key_text(const CursorBlock<Code>& block, Code code) {
    struct KeyScan {
        Code code;
        keys::Scan scan;
    };
    const KeyScan block_scans[] = {
        {block.home, keys::Home},     {block.up, keys::Up},     {block.page_up, keys::PageUp},
        {block.left, keys::Left},     {block.right, keys::Right}, {block.end, keys::End},
        {block.down, keys::Down},     {block.page_down, keys::PageDown},
        {block.insert, keys::Insert}, {block.del, keys::Delete},
    };
    for (const KeyScan& k : block_scans)
        if (k.code == code) return keys::extended(k.scan);
    return std::nullopt;
}

// The text of a fixed key, or nothing for a code that is none of them.
template <typename Code, std::size_t Enters>
std::optional<std::string> fixed_key_text(const FixedKeys<Code, Enters>& fixed, Code code) {
    for (Code enter : fixed.enter)
        if (enter == code) return keys::character(keys::enter);
    if (code == fixed.escape) return keys::character(keys::escape);
    if (code == fixed.backspace) return keys::character(keys::backspace);
    // F11 and F12 came later than the others, and their scan codes do not follow F10's.
    constexpr std::array<keys::Scan, 12> function_scans = {keys::F1, keys::F2, keys::F3, keys::F4,  keys::F5,  keys::F6,
                                                           keys::F7, keys::F8, keys::F9, keys::F10, keys::F11, keys::F12};
    for (std::size_t i = 0; i < function_scans.size(); ++i)
        if (fixed.function[i] == code) return keys::extended(function_scans[i]);
    return cursor_key_text(fixed.cursor, code);
}

}  // namespace keyboard
