#pragma once
// The window output: the 320x200 screen in a desktop window (SDL2), shaped 4:3 as on a VGA
// monitor, where each pixel of the 320x200 mode is 1.2 times as tall as it is wide.
#include <memory>
#include <vector>
#include <string>

#include "outputs/output.hpp"

union SDL_Event;

namespace outputs {

struct WindowOptions {
    int scale = 3;  // the window is 320 x scale by 240 x scale
    bool fullscreen = false;
};

// The desktop window (SDL2), 4:3 as on a VGA monitor, sized by `options`; nullptr when there is no
// memory for it.
Output* new_window_output(WindowOptions options) noexcept;

// The key texts one SDL event puts in the keyboard buffer: characters come from text input
// events (one key each, code 0 and scan code 0 for a character code page 437 lacks), every other
// key from key events (code 0 and scan code 0 for a key the BIOS had no code for, the empty text
// for Ctrl+Break); nothing for Shift, Ctrl or Alt alone, for the key events of character keys and
// for events that are no key.
std::vector<std::string> key_texts_of(const SDL_Event& event);

// Whether a display can be reached (a real SDL video driver, not the offscreen fallback).
bool window_display_reachable(std::string* why_not);

}  // namespace outputs
