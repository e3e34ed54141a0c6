// The screensaver's windows on Windows: one borderless topmost window over each monitor, or one
// child window filling the preview window the settings dialog hands over. Each is drawn as the
// desktop window is (the DIB picture at its size); they take no key for the advert.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "outputs/gdi_window/dib_picture.hpp"
#include "outputs/gdi_window/gdi_window.hpp"
#include "outputs/gdi_window/window_class.hpp"
#include "outputs/while_open.hpp"

namespace outputs::gdi {
namespace {

constexpr wchar_t saver_class[] = L"org.starlitcove.StarlitAdvert.Saver";

// How far the mouse may move before a full-screen saver ends: a desk's shake or a mouse's own
// jitter is no one at the computer.
constexpr int mouse_slack = 4;

struct Saver;

// One window of the saver, with the picture it shows.
struct SaverWindow {
    Saver* saver = nullptr;
    HWND window = nullptr;
    DibPicture picture;
};

struct Saver {
    bool preview = false;
    bool ended = false;
    // Where the mouse rests: its first WM_MOUSEMOVE, which Windows sends as the windows appear
    // under it, as a screensaver takes it.
    std::optional<POINT> mouse_at;
    std::vector<std::unique_ptr<SaverWindow>> windows;

    void mouse_moved_to(POINT at) {
        if (!mouse_at) {
            mouse_at = at;
        } else if (std::abs(at.x - mouse_at->x) > mouse_slack || std::abs(at.y - mouse_at->y) > mouse_slack) {
            ended = true;
        }
    }
};

void show(SaverWindow& w, const std::vector<RECT>& rects) {
    if (rects.empty()) return;
    HDC dc = GetDC(w.window);
    for (const RECT& r : rects) w.picture.show(dc, r);
    ReleaseDC(w.window, dc);
}

void take_size(SaverWindow& w) {
    RECT client{};
    GetClientRect(w.window, &client);
    if (w.picture.resize(client.right, client.bottom)) show(w, w.picture.redraw());
}

LRESULT CALLBACK saver_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    SaverWindow* w = state_of<SaverWindow>(window, message, lparam);
    if (!w) return DefWindowProcW(window, message, wparam, lparam);
    Saver& saver = *w->saver;
    if (LRESULT result; paint_message(window, message, w->picture, result)) return result;
    switch (message) {
    case WM_SIZE:
        if (w->window) take_size(*w);
        return 0;
    case WM_DESTROY:
        // The preview's parent went (the settings dialog closed, another saver chosen), which
        // takes its children with it.
        if (w->window) saver.ended = true;
        w->window = nullptr;
        return 0;
    case WM_CLOSE:
        saver.ended = true;
        return 0;
    case WM_ENDSESSION:
        if (wparam) saver.ended = true;
        return 0;
    default:
        break;
    }
    if (!saver.preview) {
        switch (message) {
        case WM_SETCURSOR:
            SetCursor(nullptr);  // no pointer over the picture
            return TRUE;
        case WM_SYSCOMMAND:
            // Windows asks the running saver to start a saver, or to close for Alt+F4 and the
            // like: the first is this one, the second ends it as any key does.
            if ((wparam & 0xfff0) == SC_SCREENSAVE) return 0;
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_XBUTTONDOWN:
            saver.ended = true;
            return 0;
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
        case WM_CHAR:
            return 0;
        case WM_MOUSEMOVE: {
            POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
            ClientToScreen(window, &at);
            saver.mouse_moved_to(at);
            return 0;
        }
        default:
            break;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

BOOL CALLBACK add_monitor(HMONITOR, HDC, LPRECT area, LPARAM rects) {
    reinterpret_cast<std::vector<RECT>*>(rects)->push_back(*area);
    return TRUE;
}

// What the saver holds while open: its windows.
class SaverWindows {
public:
    std::string open(SaverTarget target);
    Event present(const Picture& picture, KeyBuffer& keys);
    void close(const Picture& last);
    bool input_waiting();

private:
    bool add_window(HWND parent, const RECT& area);
    void take_messages_now() {
        if (!take_messages()) saver_.ended = true;
    }

    HWND parent_ = nullptr;  // the preview's
    Saver saver_;
};

bool SaverWindows::add_window(HWND parent, const RECT& area) {
    auto w = std::make_unique<SaverWindow>();
    w->saver = &saver_;
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
    const DWORD extended = parent ? 0 : WS_EX_TOPMOST;
    w->window = CreateWindowExW(extended, saver_class, L"The Starlit Cove BBS", style, area.left, area.top,
                                area.right - area.left, area.bottom - area.top, parent, nullptr,
                                GetModuleHandleW(nullptr), w.get());
    if (!w->window) return false;
    take_size(*w);
    saver_.windows.push_back(std::move(w));
    return true;
}

std::string SaverWindows::open(SaverTarget target) {
    use_device_pixels();
    if (!register_window_class(saver_class, saver_procedure, false)) return "the screensaver's window class cannot be registered";
    saver_.preview = target.preview;
    if (target.preview) {
        parent_ = reinterpret_cast<HWND>(target.parent);
        RECT inside{};
        if (!IsWindow(parent_) || !GetClientRect(parent_, &inside)) {
            return "the preview's window " + std::to_string(target.parent) + " is no window";
        }
        if (!add_window(parent_, inside)) return "cannot open the preview (error " + std::to_string(GetLastError()) + ")";
        return {};
    }
    std::vector<RECT> monitors;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&monitors));
    if (monitors.empty()) {
        monitors.push_back({GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                            GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                            GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)});
    }
    for (const RECT& m : monitors) {
        if (!add_window(nullptr, m)) {
            const std::string why = "cannot open the screensaver's windows (error " + std::to_string(GetLastError()) + ")";
            close(display::StillPicture{}.view());
            return why;
        }
    }
    SetForegroundWindow(saver_.windows.front()->window);
    return {};
}

Event SaverWindows::present(const Picture& picture, KeyBuffer&) {
    take_messages_now();
    if (saver_.preview) {
        // The dialog may resize its preview window: the child follows.
        SaverWindow& w = *saver_.windows.front();
        RECT inside{};
        if (!w.window || !IsWindow(parent_) || !GetClientRect(parent_, &inside)) {
            saver_.ended = true;
        } else if (inside.right != w.picture.width() || inside.bottom != w.picture.height()) {
            MoveWindow(w.window, 0, 0, inside.right, inside.bottom, FALSE);
        }
    }
    if (saver_.ended) return Event::Closed;
    for (auto& w : saver_.windows) show(*w, w->picture.draw(picture));
    return Event::None;
}

void SaverWindows::close(const Picture&) {
    for (auto& w : saver_.windows) {
        if (w->window) {
            HWND window = w->window;
            w->window = nullptr;  // its WM_DESTROY is the saver's own doing
            DestroyWindow(window);
        }
    }
    take_messages();
    saver_.windows.clear();
}

bool SaverWindows::input_waiting() {
    take_messages_now();
    return saver_.ended;
}

}  // namespace

Output* new_saver_output(SaverTarget target) noexcept { return new (std::nothrow) WhileOpen<SaverWindows, SaverTarget>(target); }

}  // namespace outputs::gdi
