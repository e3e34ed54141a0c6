// The desktop window on Windows, drawn with GDI: the DIB picture at the window's inside size,
// copied to the window where it changed. The window lives on a thread of its own, which does
// nothing but take its messages: while the window is dragged or resized, or its menu is open,
// Windows keeps that thread in a loop of its own until the mouse or key is let go, and the advert,
// on the program's thread, goes on meanwhile. The two share the picture and the keys under one
// lock; the advert's thread draws a frame into the picture and marks what changed for painting.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "outputs/gdi_window/dib_picture.hpp"
#include "outputs/gdi_window/exit_box.hpp"
#include "outputs/gdi_window/gdi_window.hpp"
#include "outputs/gdi_window/virtual_keys.hpp"
#include "outputs/gdi_window/window_class.hpp"
#include "process/process.hpp"

namespace outputs::gdi {
namespace {

// The class name is the program's application id, as on the other desktops.
constexpr wchar_t window_class[] = L"org.starlitcove.StarlitAdvert";
constexpr wchar_t window_title[] = L"The Starlit Cove BBS";
constexpr DWORD windowed_style = WS_OVERLAPPEDWINDOW;
constexpr DWORD full_screen_style = WS_POPUP;
// Asks the window's thread to let the window go (and then to end).
constexpr UINT go_message = WM_APP + 1;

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

// The window and what its thread gathers for the advert's. `lock` guards the picture, the keys
// and the flags; the rest is the window thread's own.
struct State {
    HWND window = nullptr;
    std::mutex lock;
    std::condition_variable key_came;  // a key or the close, for the failure report's wait
    DibPicture picture;
    std::vector<std::string> keys;  // for the next present()
    bool closed = false;
    bool key_pressed = false;       // any key since the failure report began waiting
    bool full_screen = false;
    WINDOWPLACEMENT windowed = placement();  // where the window goes back to from full screen
    wchar_t high_surrogate = 0;

    // The window's thread: the picture drawn again at the window's inside size.
    void take_size() {
        RECT client{};
        GetClientRect(window, &client);
        const std::lock_guard<std::mutex> hold(lock);
        if (!picture.resize(client.right, client.bottom)) return;
        const std::vector<RECT> rects = picture.redraw();
        if (rects.empty()) return;
        HDC dc = GetDC(window);
        for (const RECT& r : rects) picture.show(dc, r);
        ReleaseDC(window, dc);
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
        {
            const std::lock_guard<std::mutex> hold(lock);
            keys.push_back(std::move(*text));
            key_pressed = true;
        }
        key_came.notify_all();
    }

    void close() {
        {
            const std::lock_guard<std::mutex> hold(lock);
            closed = true;
        }
        key_came.notify_all();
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
    if (message == WM_ERASEBKGND || message == WM_PAINT) {
        const std::lock_guard<std::mutex> hold(s->lock);
        if (LRESULT result; paint_message(window, message, s->picture, result)) return result;
    }
    switch (message) {
    case go_message:
        DestroyWindow(window);
        PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        s->close();  // the window stays until the advert lets it go
        return 0;
    case WM_ENDSESSION:
        if (wparam) s->close();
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

// What the window's thread is started with, and what it says once the window is open or cannot be.
struct Opening {
    State* state;
    WindowOptions options;
    std::promise<std::string> opened;  // empty, or why there is no window
};

// The window's thread: opens the window, then hands it its messages until it is let go.
void window_thread(Opening* opening) {
    State& s = *opening->state;
    const WindowOptions options = opening->options;
    use_device_pixels();
    if (!register_window_class(window_class, window_procedure, true)) {
        opening->opened.set_value("cannot open a window: its class cannot be registered");
        return;
    }
    RECT work{0, 0, 320 * options.scale, 240 * options.scale};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int scale = fitting_scale(options.scale, work);
    if (scale < options.scale && !without_console()) {
        std::fprintf(stderr, "starlit-advert: --scale %d does not fit the desktop (%ldx%ld): using --scale %d\n",
                     options.scale, work.right - work.left, work.bottom - work.top, scale);
    }
    const SIZE size = framed_size(scale);
    const int x = work.left + std::max(0L, (work.right - work.left - size.cx) / 2);
    const int y = work.top + std::max(0L, (work.bottom - work.top - size.cy) / 2);
    s.window = CreateWindowExW(0, window_class, window_title, windowed_style, x, y, size.cx, size.cy, nullptr, nullptr,
                               GetModuleHandleW(nullptr), &s);
    if (!s.window) {
        opening->opened.set_value("cannot open a window (CreateWindowEx failed, error " + std::to_string(GetLastError()) + ")");
        return;
    }
    set_program_icon(s.window);
    ShowWindow(s.window, SW_SHOWNORMAL);
    SetForegroundWindow(s.window);
    s.take_size();
    if (options.fullscreen) s.switch_full_screen();
    opening->opened.set_value({});  // `opening` is gone from here on
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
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
    WindowOptions options_;
    std::unique_ptr<State> state_;
    std::jthread thread_;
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
    state_ = std::make_unique<State>();
    Opening opening{state_.get(), options_, {}};
    std::future<std::string> opened = opening.opened.get_future();
    try {
        thread_ = process::start_thread(window_thread, &opening);
    } catch (const std::system_error&) {
        state_.reset();
        return "cannot open a window: no thread for it can be started";
    }
    std::string why = opened.get();
    if (!why.empty()) {
        thread_.join();
        state_.reset();
        return why;
    }
    opened_ = true;
    return {};
}

Event WindowOutput::present(const Picture& picture, KeyBuffer& keys) {
    if (!state_) return Event::None;
    std::vector<RECT> changed;
    {
        const std::lock_guard<std::mutex> hold(state_->lock);
        for (std::string& key : state_->keys) keys.push(std::move(key));
        state_->keys.clear();
        if (state_->closed) return Event::Closed;
        changed = state_->picture.draw(picture);
    }
    // Painted by the window's thread (WM_PAINT), from the picture as it is then.
    for (const RECT& r : changed) InvalidateRect(state_->window, &r, FALSE);
    return Event::None;
}

void WindowOutput::close(const Picture&) {
    if (!state_) return;
    PostMessageW(state_->window, go_message, 0, 0);
    thread_.join();  // the window gone, and the messages of its going taken
    state_.reset();
}

void WindowOutput::show_text(const TextScreen& text) { exit_text_ = exit_box_text(text); }

bool WindowOutput::input_waiting() {
    if (!state_) return false;
    const std::lock_guard<std::mutex> hold(state_->lock);
    return !state_->keys.empty() || state_->closed;
}

bool WindowOutput::wait_for_key(const std::function<bool()>& stop) {
    if (!state_) return false;
    std::unique_lock<std::mutex> hold(state_->lock);
    state_->key_pressed = false;  // the report empties the keyboard buffer first
    state_->keys.clear();
    while (!state_->key_pressed && !state_->closed) {
        hold.unlock();
        if (stop()) return true;
        hold.lock();
        state_->key_came.wait_for(hold, std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace

Output* new_window_output(WindowOptions options) noexcept { return new (std::nothrow) WindowOutput(options); }

}  // namespace outputs::gdi
