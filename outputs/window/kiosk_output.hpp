#pragma once
// The kiosk: the window with no X server and no Wayland compositor, full screen on the kernel's
// own display (KMS), as on a board's spare PC or a shop window that boots straight into the
// advert. The 4:3 picture is drawn, letterboxed in the display's own mode, into a buffer of the
// program's own (a KMS dumb buffer, mapped into memory) that the display scans out; only the
// rectangles that changed are drawn again.
//
// SDL 2's kmsdrm driver makes every window an OpenGL one on EGL and GBM: its window surface is a
// texture drawn through GL, which on a display with no GPU driver of Mesa's (the dumb buffers of
// a virtual or a simple display) is Mesa's software renderer and LLVM, a few hundred megabytes
// for a picture the program has whole. Here libdrm alone shows it, as the Wayland surface hands
// its compositor buffers of its own.
//
// Keys come from the terminal the program runs on (the console, where the keyboard types): the
// output says so (keys_from_terminal) and the program takes them as it does for --display none.
// The virtual terminal, when standard input is one, is put in its graphics mode so that the
// console draws nothing over the picture; the display and the console's mode are given back
// however the program ends or stops, as the terminal is.
#include "outputs/output.hpp"
#include "outputs/window/window_output.hpp"

namespace outputs {

// The kiosk, or nullptr when there is no memory for it. Its open() takes the first display of
// /dev/dri/card0 to card15 with a connected screen that it can drive (no other program drives
// it), or says why none.
Output* new_kiosk_output(WindowOptions options) noexcept;

// Whether a window system is named in the environment (DISPLAY or WAYLAND_DISPLAY): where none
// is, the window is the kiosk.
bool desktop_named();

}  // namespace outputs
