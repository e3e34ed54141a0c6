#pragma once
// The Windows window system's outputs, drawn with GDI: the desktop window, and the screensaver's
// windows (full screen on every monitor, or the preview inside a window the settings dialog
// gives). Each shows the 320x200 screen 4:3 as on a VGA monitor, crisp, paced by the machine.
#include <cstdint>

#include "outputs/output.hpp"

namespace outputs::gdi {

struct WindowOptions {
    int scale = 3;  // the window's inside is 320 x scale by 240 x scale
    bool fullscreen = false;
};

// The desktop window: resizable, Alt+Enter switches to full screen and back, any key ends the
// advert, closing it is Event::Closed. A program started with no console to leave the exit
// screen in (from the Start menu or Explorer) shows the exit screen in a message box instead,
// once the window is closed. nullptr when there is no memory for it.
Output* new_window_output(WindowOptions options) noexcept;

// Where the screensaver draws: full screen on every monitor, or inside the window `parent` (the
// preview of the settings dialog, an HWND as a number).
struct SaverTarget {
    bool preview = false;
    std::uintptr_t parent = 0;
};

// The screensaver's windows. Full screen, a key, a mouse button or a move of the mouse by more
// than a few pixels is Event::Closed, as Windows screensavers end; the preview takes no input and
// ends when its parent window goes. Nothing is printed. nullptr when there is no memory for it.
Output* new_saver_output(SaverTarget target) noexcept;

}  // namespace outputs::gdi
