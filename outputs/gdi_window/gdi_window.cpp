// The desktop window on Windows, drawn with GDI: the DIB picture at the window's inside size,
// copied to the window where it changed. Its messages are taken between frames (the machine's
// pacer asks input_waiting() every 20 ms while it sleeps, so a key ends even the slowest frame at
// once and Windows never finds the window not responding).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "outputs/gdi_window/dib_picture.hpp"
#include "outputs/gdi_window/exit_box.hpp"
#include "outputs/gdi_window/gdi_window.hpp"
#include "outputs/gdi_window/virtual_keys.hpp"
#include "outputs/gdi_window/window_class.hpp"

namespace outputs::gdi {
namespace {

// The class name is the program's application id, as on the other desktops.
constexpr wchar_t window_class[] = L"org.starlitcove.StarlitAdvert";
constexpr wchar_t window_title[] = L"The Starlit Cove BBS";
constexpr DWORD windowed_style = WS_OVERLAPPEDWINDOW;
constexpr DWORD full_screen_style = WS_POPUP;

bool held(int virtual_key) { return (GetKeyState(virtual_key) & 0x8000) != 0; }

// The key press of a WM_KEYDOWN or WM_SYSKEYDOWN, with the modifiers as they were when it came.
KeyPress press_of(WPARAM wparam) {
    KeyPress press;
    press.virtual_key = static_cast<unsigned>(wparam);
    press.shift = held(VK_SHIFT), press.ctrl = held(VK_CONTROL), press.alt = held(VK_MENU);
    press.types = MapVirtualKeyW(press.virtual_key, MAPVK_VK_TO_CHAR) & 0x7fffu;
    return press;
}

// The window's inside at `scale` with the frame Windows puts around it.
SIZE framed_size(int scale) {
    RECT r{0, 0, 320 * scale, 240 * scale};
    AdjustWindowRectEx(&r, windowed_style, FALSE, 0);
    return {r.right - r.left, r.bottom - r.top};
}

// The largest scale up to `wanted` at which the framed window fits the desktop's work area
// (never below 1).
int fitting_scale(int wanted, const RECT& work) {
    int scale = wanted;
    while (scale > 1) {
        const SIZE s = framed_size(scale);
        if (s.cx <= work.right - work.left && s.cy <= work.bottom - work.top) break;
        --scale;
    }
    return scale;
}

WINDOWPLACEMENT placement() {
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    return p;
}

// What the window's procedure gathers between frames and what it keeps of the window.
struct State {
    HWND window = nullptr;
    DibPicture picture;
    std::vector<std::string> keys;  // for the next present()
    bool closed = false;
    bool key_pressed = false;       // any key since the failure report began waiting
    bool full_screen = false;
    WINDOWPLACEMENT windowed = placement();  // where the window goes back to from full screen
    wchar_t high_surrogate = 0;

    void show(const std::vector<RECT>& rects) {
        if (rects.empty()) return;
        HDC dc = GetDC(window);
        for (const RECT& r : rects) picture.show(dc, r);
        ReleaseDC(window, dc);
    }

    void take_size() {
        RECT client{};
        GetClientRect(window, &client);
        if (picture.resize(client.right, client.bottom)) show(picture.redraw());
    }

    // Alt+Enter: a borderless window over the whole monitor it is on, and back to where it was.
    void switch_full_screen() {
        full_screen = !full_screen;
        if (full_screen) {
            GetWindowPlacement(window, &windowed);
            MONITORINFO monitor{};
            monitor.cbSize = sizeof monitor;
            GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
            const RECT& m = monitor.rcMonitor;
            SetWindowLongPtrW(window, GWL_STYLE, full_screen_style | WS_VISIBLE);
            SetWindowPos(window, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                         SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
        } else {
            SetWindowLongPtrW(window, GWL_STYLE, windowed_style | WS_VISIBLE);
            SetWindowPlacement(window, &windowed);
            SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        }
        take_size();
    }

    void key(std::optional<std::string> text) {
        if (!text) return;
        keys.push_back(std::move(*text));
        key_pressed = true;
    }

    void character(wchar_t unit, bool with_alt) {
        if (unit >= 0xd800 && unit < 0xdc00) {
            high_surrogate = unit;
            return;
        }
        char32_t c = unit;
        if (unit >= 0xdc00 && unit < 0xe000) {
            if (!high_surrogate) return;
            c = 0x10000 + ((static_cast<char32_t>(high_surrogate) - 0xd800) << 10) + (unit - 0xdc00);
        }
        high_surrogate = 0;
        key(key_of_character(c, held(VK_CONTROL), with_alt || held(VK_MENU)));
    }
};

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    State* s = state_of<State>(window, message, lparam);
    if (!s) return DefWindowProcW(window, message, wparam, lparam);
    if (LRESULT result; paint_message(window, message, s->picture, result)) return result;
    switch (message) {
    case WM_CLOSE:
        s->closed = true;  // the window stays until the advert lets it go
        return 0;
    case WM_ENDSESSION:
        if (wparam) s->closed = true;
        return 0;
    case WM_SIZE:
        if (s->window && wparam != SIZE_MINIMIZED) s->take_size();
        return 0;
    case WM_GETMINMAXINFO: {
        const SIZE least = framed_size(1);
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize = {least.cx, least.cy};
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const KeyPress press = press_of(wparam);
        if (switches_full_screen(press, (lparam >> 30) & 1)) {
            s->switch_full_screen();
            return 0;
        }
        // Alt+F4 closes the window, as everywhere on Windows.
        if (message == WM_SYSKEYDOWN && press.virtual_key == VK_F4 && press.alt) break;
        s->key(key_of_press(press));
        return 0;
    }
    case WM_SYSKEYUP:
        // Not handed on: Alt (or F10) let go would put the window in its menu's keyboard mode,
        // and the next key would go to that menu and not to the advert.
        return 0;
    case WM_CHAR:
        s->character(static_cast<wchar_t>(wparam), false);
        return 0;
    case WM_SYSCHAR:
        // Alt+Space opens the window's menu, as everywhere on Windows.
        if (wparam == L' ') break;
        s->character(static_cast<wchar_t>(wparam), true);
        return 0;
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
        return 0;  // the accent waits for the next key's character
    default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

class WindowOutput final : public Output {
public:
    explicit WindowOutput(WindowOptions options) : options_(options) {}
    ~WindowOutput() override;
    std::string open() override;
    Event present(const Picture& picture, KeyBuffer& keys) override;
    void close(const Picture& last) override;
    void show_text(const TextScreen& text) override;
    bool input_waiting() override;
    bool wait_for_key(const std::function<bool()>& stop) override;

private:
    void take_messages_now() {
        if (!take_messages()) state_->closed = true;
    }

    WindowOptions options_;
    std::unique_ptr<State> state_;
    bool opened_ = false;
    std::string exit_text_;
};

WindowOutput::~WindowOutput() {
    if (state_) close(display::StillPicture{}.view());
    // The advert was shown and the program has no console: its last words in a box.
    if (opened_ && without_console() && !exit_text_.empty()) show_exit_box(exit_text_);
}

std::string WindowOutput::open() {
    without_console();  // a console of the program's own is let go before the window shows
    use_device_pixels();
    if (!register_window_class(window_class, window_procedure, true)) return "cannot open a window: its class cannot be registered";
    RECT work{0, 0, 320 * options_.scale, 240 * options_.scale};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int scale = fitting_scale(options_.scale, work);
    if (scale < options_.scale && !without_console()) {
        std::fprintf(stderr, "starlit-advert: --scale %d does not fit the desktop (%ldx%ld): using --scale %d\n",
                     options_.scale, work.right - work.left, work.bottom - work.top, scale);
    }
    const SIZE size = framed_size(scale);
    const int x = work.left + std::max(0L, (work.right - work.left - size.cx) / 2);
    const int y = work.top + std::max(0L, (work.bottom - work.top - size.cy) / 2);
    state_ = std::make_unique<State>();
    state_->window = CreateWindowExW(0, window_class, window_title, windowed_style, x, y, size.cx, size.cy, nullptr,
                                     nullptr, GetModuleHandleW(nullptr), state_.get());
    if (!state_->window) {
        state_.reset();
        return "cannot open a window (CreateWindowEx failed, error " + std::to_string(GetLastError()) + ")";
    }
    set_program_icon(state_->window);
    ShowWindow(state_->window, SW_SHOWNORMAL);
    SetForegroundWindow(state_->window);
    state_->take_size();
    if (options_.fullscreen) state_->switch_full_screen();
    opened_ = true;
    return {};
}

Event WindowOutput::present(const Picture& picture, KeyBuffer& keys) {
    if (!state_) return Event::None;
    take_messages_now();
    for (std::string& key : state_->keys) keys.push(std::move(key));
    state_->keys.clear();
    if (state_->closed) return Event::Closed;
    state_->show(state_->picture.draw(picture));
    return Event::None;
}

void WindowOutput::close(const Picture&) {
    if (!state_) return;
    DestroyWindow(state_->window);
    state_->window = nullptr;
    take_messages();  // the messages of its going, so that nothing of it is left on the screen
    state_.reset();
}

void WindowOutput::show_text(const TextScreen& text) { exit_text_ = exit_box_text(text); }

bool WindowOutput::input_waiting() {
    if (!state_) return false;
    take_messages_now();
    return !state_->keys.empty() || state_->closed;
}

bool WindowOutput::wait_for_key(const std::function<bool()>& stop) {
    if (!state_) return false;
    take_messages_now();
    state_->key_pressed = false;  // the report empties the keyboard buffer first
    state_->keys.clear();
    while (!stop()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        take_messages_now();
        if (state_->key_pressed || state_->closed) return true;
    }
    return true;
}

}  // namespace

Output* new_window_output(WindowOptions options) noexcept { return new (std::nothrow) WindowOutput(options); }

}  // namespace outputs::gdi
