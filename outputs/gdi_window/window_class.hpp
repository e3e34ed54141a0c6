#pragma once
// What the window and the screensaver's windows share: the process's DPI awareness, their window
// classes, the program's icon and the loop that hands a window its messages.
#include <windows.h>

#include <string>

namespace outputs::gdi {

// Asks Windows for the display's own pixels (per-monitor DPI awareness, on Windows before 10 the
// system's), so that no window of the program is enlarged, and blurred, by the desktop's
// scaling. Once, before the first window; later calls do nothing.
void use_device_pixels();

// Registers the window class `name` with `procedure` once (the window's pointer to its state in
// GWLP_USERDATA, set at WM_NCCREATE from CreateWindowExW's parameter); `arrow` gives it the arrow
// cursor, else none. False when it cannot be registered.
bool register_window_class(const wchar_t* name, WNDPROC procedure, bool arrow);

// The state a window's procedure was created with (CreateWindowExW's last parameter).
template <typename State>
State* state_of(HWND window, UINT message, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* state = static_cast<State*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        return state;
    }
    return reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Gives the program's icon (the small design of the desktop's icon files) to `window`: the large
// one for Alt+Tab, the small one for its title bar and the taskbar.
void set_program_icon(HWND window);

// Hands every message waiting for this thread's windows to their procedures (keys translated into
// characters on the way); never waits. False once WM_QUIT came.
bool take_messages();

// UTF-8 as Windows's UTF-16.
std::wstring wide(const std::string& utf8);

}  // namespace outputs::gdi
