#include "outputs/window/window_output.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "outputs/fit.hpp"
#include "outputs/while_open.hpp"
#include "outputs/window/wayland_surface.hpp"
#include "outputs/window/window_icon.hpp"
#include "outputs/window/x11_watch.hpp"
#include "display/cp437.hpp"
#include "keyboard/fixed_keys.hpp"
#include "keyboard/keys.hpp"
#include "keyboard/typed.hpp"

namespace outputs {
namespace {

// The desktop entry's StartupWMClass (data/org.starlitcove.StarlitAdvert.desktop).
constexpr char window_class[] = "org.starlitcove.StarlitAdvert";

// The window's own icon (X11's _NET_WM_ICON), the small design the icon files show at 48 pixels.
void set_icon(SDL_Window* window) {
    if (!window) return;
    constexpr int size = 48;
    std::vector<std::uint8_t> rgba = small_icon_rgba(size);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), size, size, 32, 4 * size, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

using display::screen_height;
using display::screen_width;
using display::StillPicture;
namespace keys = keyboard::keys;

// The keys that give the same text whatever the modifiers: Enter (the keypad's and a second
// Return too), Esc, Backspace, the function keys and the cursor block.
constexpr keyboard::FixedKeys<SDL_Keycode, 3> fixed_keys{
    .enter = {SDLK_RETURN, SDLK_KP_ENTER, SDLK_RETURN2}, .escape = SDLK_ESCAPE, .backspace = SDLK_BACKSPACE,
    .function = {SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4, SDLK_F5, SDLK_F6, SDLK_F7, SDLK_F8, SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12},
    .cursor = {SDLK_HOME, SDLK_UP, SDLK_PAGEUP, SDLK_LEFT, SDLK_RIGHT, SDLK_END, SDLK_DOWN, SDLK_PAGEDOWN, SDLK_INSERT, SDLK_DELETE},
};

// The keypad without Num Lock is the cursor block; with it, its digits come as text.
constexpr keyboard::CursorBlock<SDL_Keycode> keypad_keys{SDLK_KP_7, SDLK_KP_8, SDLK_KP_9, SDLK_KP_4, SDLK_KP_6,
                                                         SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_0, SDLK_KP_PERIOD};

// Shift, Ctrl, Alt and the lock keys alone put nothing in the buffer.
constexpr SDL_Keycode modifier_keys[] = {SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL, SDLK_RCTRL, SDLK_LALT, SDLK_RALT,
                                         SDLK_LGUI,   SDLK_RGUI,   SDLK_MODE,  SDLK_CAPSLOCK, SDLK_NUMLOCKCLEAR,
                                         SDLK_SCROLLLOCK};

std::optional<std::string> key_of_keydown(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    const Uint16 mod = key.keysym.mod;
    const bool ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT;
    if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) return keyboard::typed_key(static_cast<char32_t>(sym), true);
    if (sym == SDLK_TAB) return (mod & KMOD_SHIFT) ? keys::extended(keys::ShiftTab) : keys::character(keys::tab);
    if (auto text = keyboard::fixed_key_text(fixed_keys, sym)) return text;
    if (!(mod & KMOD_NUM)) {
        if (auto text = keyboard::cursor_key_text(keypad_keys, sym)) return text;
    }
    if (std::find(std::begin(modifier_keys), std::end(modifier_keys), sym) != std::end(modifier_keys)) {
        return std::nullopt;
    }
    // Character keys arrive again as text input; leave them to that event.
    if (sym >= SDLK_SPACE && sym < SDLK_DELETE) return std::nullopt;
    if (sym >= SDLK_KP_DIVIDE && sym <= SDLK_KP_PERIOD) return std::nullopt;
    // A character of another layout (Cyrillic, Greek...): its text comes as text input too, but
    // with Ctrl or Alt held there may be none, so the key itself is the key then.
    if (!(sym & SDLK_SCANCODE_MASK) && sym > SDLK_DELETE) {
        if (ctrl || alt) return keys::no_code();
        return std::nullopt;
    }
    // Ctrl+Break: taken, with no text, as the BIOS does.
    if (sym == SDLK_PAUSE && ctrl) return keys::none();
    // Any other key, of a kind the BIOS keyboard had no code for: still a key.
    return keys::no_code();
}

bool closes_window(const SDL_Event& event) {
    return event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) ||
           x11::destroys_window(event) || x11::window_lost();
}

// Alt+Enter switches between the window and full screen, as in DOS emulators; the platform
// takes it, so it never reaches the keyboard buffer.
bool switches_full_screen(const SDL_Event& event) {
    return event.type == SDL_KEYDOWN && (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) &&
           (event.key.keysym.mod & KMOD_ALT) && !(event.key.keysym.mod & (KMOD_CTRL | KMOD_SHIFT));
}

// The largest scale up to `wanted` at which the window's 320 x scale by 240 x scale fits the
// desktop's usable area (never below 1).
int fitting_scale(int wanted, const SDL_Rect& usable) {
    int scale = wanted;
    while (scale > 1 && (320 * scale > usable.w || 240 * scale > usable.h)) --scale;
    return scale;
}

}  // namespace

std::vector<std::string> key_texts_of(const SDL_Event& event) {
    std::vector<std::string> out;
    if (event.type == SDL_TEXTINPUT) {
        const auto* p = reinterpret_cast<const unsigned char*>(event.text.text);
        while (*p) {
            const int lead = *p++;
            const auto code = display::decode_utf8(lead, [&p] { return *p ? static_cast<int>(*p++) : -1; });
            // A character code page 437 lacks (ж, €, 中), or one cut short, is still a key.
            out.push_back(code ? keyboard::typed_key(*code) : keys::no_code());
        }
    } else if (event.type == SDL_KEYDOWN) {
        if (auto key = key_of_keydown(event.key)) out.push_back(*key);
    }
    return out;
}

bool window_display_reachable(std::string* why_not) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wayland || !*wayland)) {
        if (why_not) *why_not = "no display is reachable (DISPLAY and WAYLAND_DISPLAY are not set)";
        return false;
    }
    if (wayland && *wayland) return true;
    // DISPLAY alone: it may name a server that is gone.
    const std::string why = x11::server_answers();
    if (!why.empty() && why_not) *why_not = "no display is reachable (" + why + ")";
    return why.empty();
}

// The largest side of a window the output draws into (an 8K screen's is 7680).
constexpr int largest_side = 16384;

// The window shows the 320x200 screen as 4:3, letterboxed, each pixel scaled by nearest
// neighbour. It draws straight into the window's surface and hands the display only the
// rectangles that changed, so a frame in which a few stars moved costs next to nothing.
struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;            // the window's own, owned by SDL (or by `own`)
    std::unique_ptr<wayland::Surface> own;     // under Wayland, the surface in shared memory
    std::array<std::uint32_t, 256> colours{};  // the palette in the surface's pixel format
    std::optional<StillPicture> shown;         // what the window shows now
    bool needs_redraw = true;                  // resized or exposed: draw everything
    int windowed_width = 0, windowed_height = 0;  // the size to go back to from full screen
    SDL_Rect picture{};                        // where the 4:3 picture lies in the window
    PixelMap map{1, 1};                        // the screen's pixels at the picture's size

    bool attach_surface() {
        // The surface is made whole, at the window's size in pixels: a window that another client
        // made larger than any screen gets none, and shows nothing until it is resized again.
        if (own) {
            surface = own->resize(largest_side);
        } else {
            int width = 0, height = 0;
            SDL_GetWindowSizeInPixels(window, &width, &height);
            surface = width > largest_side || height > largest_side ? nullptr : SDL_GetWindowSurface(window);
        }
        if (!surface || surface->format->BytesPerPixel != 4) return false;
        const Area fit = fit_4_3(surface->w, surface->h);
        picture = {fit.left, fit.top, fit.width, fit.height};
        map = PixelMap(picture.w, picture.h);
        needs_redraw = true;
        return true;
    }

    // Paints screen columns [left, right) of rows [top, bottom) into `into` and returns the
    // window rectangle painted.
    SDL_Rect paint(SDL_Surface* into, const Picture& frame, int left, int right, int top, int bottom) {
        const Area screen{left, top, right - left, bottom - top};
        const Area at = map.enlarged(screen);
        auto* base = static_cast<std::uint8_t*>(into->pixels);
        map.enlarge(
            screen, [&](int row) { return frame.row(row) + left; },
            [&](int y) {
                return reinterpret_cast<std::uint32_t*>(base + (picture.y + at.top + y) * into->pitch) + picture.x + at.left;
            },
            [&](std::uint8_t index) { return colours[index]; });
        return {picture.x + at.left, picture.y + at.top, at.width, at.height};
    }

    // The palette in the surface's format, when it is not what the window shows already.
    bool map_palette(const Picture& frame) {
        if (shown && shown->palette == frame.palette()) return false;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const display::Rgb8 c = frame.palette()[i];
            colours[i] = SDL_MapRGB(surface->format, c.r, c.g, c.b);
        }
        return true;
    }

    // Takes the events since the last frame: keys into the buffer, Alt+Enter, resizes; returns
    // whether the window was closed.
    bool take_events(KeyBuffer& keys) {
        bool closed = false, resized = false;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (closes_window(event)) {
                closed = true;
            } else if (switches_full_screen(event)) {
                switch_full_screen();
                resized = true;
                continue;
            } else if (event.type == SDL_WINDOWEVENT) {
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    resized = true;
                    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) {
                        windowed_width = event.window.data1, windowed_height = event.window.data2;
                    }
                }
                needs_redraw = true;
            }
            for (auto& key : key_texts_of(event)) keys.push(std::move(key));
        }
        closed = closed || x11::window_lost();
        // Under Wayland the output's scale may change with no event from SDL.
        if (own && own->rescaled()) resized = true;
        if (!closed && resized && !attach_surface()) surface = nullptr;
        return closed;
    }

    void switch_full_screen() {
        const bool full = !(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
        SDL_SetWindowFullscreen(window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        x11::match_size_without_window_manager(window, windowed_width, windowed_height);
    }

    // Draws the frame: everything after a change of palette, size or exposure, else only the
    // rectangles that changed.
    void draw(const Picture& frame) {
        if (!surface) return;
        // Under Wayland a buffer of the window's own, showing the last frame drawn.
        SDL_Surface* into = own ? own->next() : surface;
        if (!into) return;
        std::vector<SDL_Rect> rects;
        if (map_palette(frame) || needs_redraw || !shown) {
            SDL_FillRect(into, nullptr, SDL_MapRGB(into->format, 0, 0, 0));
            paint(into, frame, 0, screen_width, 0, screen_height);
            rects.push_back({0, 0, into->w, into->h});
        } else {
            paint_changes(into, frame, rects);
        }
        if (rects.empty()) {
        } else if (own) {
            own->present(rects.data(), static_cast<int>(rects.size()));
        } else {
            SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
        }
        shown.emplace(frame);
        needs_redraw = false;
    }

    // Runs of changed rows, each painted across the columns that changed in it.
    void paint_changes(SDL_Surface* into, const Picture& frame, std::vector<SDL_Rect>& rects) {
        for (const display::ChangedRun& run : display::changed_runs(frame, shown->view()))
            rects.push_back(paint(into, frame, run.left, run.right, run.top, run.bottom));
    }

    std::string open(const WindowOptions& options) {
        std::string why;
        if (!window_display_reachable(&why)) return why + ": start it from a desktop session, or use --display none";
        // The program handles SIGINT and SIGTERM itself, for every output alike.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // The window's class (X11's WM_CLASS, Wayland's app id) is the desktop entry's StartupWMClass,
        // so that docks group the window with its entry and show its icon; SDL_VIDEO_X11_WMCLASS in
        // the environment still decides.
        SDL_SetHint(SDL_HINT_APP_NAME, window_class);
        ::setenv("SDL_VIDEO_X11_WMCLASS", window_class, 0);  // what SDL's X11 driver reads for WM_CLASS
        // With DISPLAY alone the window is an X11 one; trying Wayland first would only have its
        // library complain on standard error. Under a Wayland compositor the window is its own, X
        // only where it has none (SDL_VIDEODRIVER in the environment still decides).
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "wayland,x11" : "x11");
        x11::take_io_errors();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            // SDL's X11 driver takes two descriptors; with none to spare it only says "not available".
            if (const std::string short_of = x11::descriptors_short(2); !short_of.empty()) return "cannot open a window: " + short_of;
            return "cannot open a window: " + display::printable(SDL_GetError()) + "; use --display none to run without one";
        }
        // With no display SDL quietly falls back to drawing off screen: that is no window.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return "no display is reachable (SDL found only its off-screen driver): use --display none";
        }
        // X11 gives the window a surface of its own in shared memory. Wayland has none: there the
        // surface is SDL's texture, and with acceleration off SDL gives none at all.
        if (!std::strcmp(driver, "x11")) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // A scale too large for the desktop would open the window partly off the screen.
        SDL_Rect usable{0, 0, 320 * options.scale, 240 * options.scale};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
        int scale = fitting_scale(options.scale, usable);
        // At an output scale above 1 the picture is drawn in the output's own pixels, not enlarged by
        // the compositor: the window's drawable; under Wayland the buffers of its own, whose scale it
        // follows itself (SDL 2.26 keeps a window's scale as it was when the output's scale changes), so
        // SDL is left to set none.
        Uint32 flags = SDL_WINDOW_RESIZABLE;
        if (std::strcmp(driver, "wayland") != 0) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window = SDL_CreateWindow("The Starlit Cove BBS", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  320 * scale, 240 * scale, flags);
        x11::watch(window);
        set_icon(window);
        own = wayland::Surface::of(window);
        // The window manager's frame counts too; it is known once the window is shown.
        x11::FrameExtents frame;
        if (window && !options.fullscreen && x11::window_manager_frame(window, frame)) {
            const int framed = fitting_scale(
                scale, {usable.x, usable.y, usable.w - frame.left - frame.right, usable.h - frame.top - frame.bottom});
            if (framed < scale) {
                scale = framed;
                SDL_SetWindowSize(window, 320 * scale, 240 * scale);
                SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            }
        }
        if (scale < options.scale) {
            std::fprintf(stderr, "starlit-advert: --scale %d does not fit the desktop (%dx%d): using --scale %d\n",
                         options.scale, usable.w, usable.h, scale);
        }
        windowed_width = 320 * scale, windowed_height = 240 * scale;
        if (window && options.fullscreen) x11::match_size_without_window_manager(window, 320 * scale, 240 * scale);
        if (!window || !attach_surface()) {
            std::string error = "cannot open a window: " + display::printable(SDL_GetError());
            close(StillPicture{}.view());
            return error + "; use --display none to run without one";
        }
        SDL_SetWindowMinimumSize(window, 320, 240);
        SDL_StartTextInput();
        return {};
    }

    Event present(const Picture& frame, KeyBuffer& keys) {
        if (take_events(keys)) return Event::Closed;
        draw(frame);
        return x11::window_lost() ? Event::Closed : Event::None;
    }

    void close(const Picture&) {
        // With the connection gone there is nothing left to tell the server; Xlib's display stays
        // as the failed connection left it.
        x11::closing();
        if (!x11::connection_lost()) {
            SDL_StopTextInput();
            x11::never_wait_for_unmap(window);
            own.reset();
            if (window) SDL_DestroyWindow(window);
        }
        x11::unwatch();
        if (!x11::connection_lost()) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool input_waiting() {
        if (x11::connection_lost()) return false;
        SDL_PumpEvents();
        // Keys, text and the window's own events (closed, exposed, resized, under Wayland a new scale
        // of its output); not the mouse.
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_SYSWMEVENT) > 0 ||
               SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT) > 0 || x11::window_lost() ||
               (own && own->rescaled());
    }

    bool wait_for_key(const std::function<bool()>& stop) {
        SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);  // the report empties the keyboard buffer first
        SDL_Event event;
        while (!stop()) {
            if (x11::window_lost()) return true;
            if (!SDL_WaitEventTimeout(&event, 50)) continue;
            if (switches_full_screen(event)) {
                switch_full_screen();
            } else if (event.type == SDL_KEYDOWN || closes_window(event)) {
                return true;
            }
        }
        return true;
    }
};

Output* new_window_output(WindowOptions options) noexcept { return new (std::nothrow) WhileOpen<SdlWindow, WindowOptions>(options); }

}  // namespace outputs
