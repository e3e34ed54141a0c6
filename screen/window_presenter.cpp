/*
 * Shows the 320x200 indexed frame in a desktop window through SDL's software surface and turns SDL
 * key events into key texts. An instance is open exactly while it holds an Impl: open creates it,
 * close drops it, and present and wait_for_key return at once without it. On each call present
 * first drains the event queue, then compares the new frame with a copy of the one last shown and
 * repaints only what differs. A resize invalidates the surface, so the scaling tables are rebuilt
 * before anything is drawn again.
 */
#include "screen/window_presenter.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "screen/cp437.hpp"
#include "screen/keys.hpp"
#include "screen/platform.hpp"

namespace screen {
namespace {

// Decodes UTF-8 as SDL delivers it; an ill-formed byte gives U+FFFD.
std::vector<char32_t> decode_utf8(const char* s) {
    // The lead byte gives the number of continuation bytes, each adding six bits: E2 82 AC starts
    // as 2, becomes 130, then 8364, which is U+20AC.
    std::vector<char32_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        int extra = 0;
        char32_t c = *p;
        if (c >= 0xF0 && c < 0xF8) extra = 3, c &= 0x07;
        else if (c >= 0xE0) extra = 2, c &= 0x0F;
        else if (c >= 0xC0) extra = 1, c &= 0x1F;
        else if (c >= 0x80) extra = -1;
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            // The byte that breaks a sequence is not consumed, so the outer loop decodes it
            // afresh. The terminating zero fails this test too, which keeps a truncated sequence
            // from reading past the end.
            if ((*p & 0xC0) != 0x80) {
                extra = -1;
                break;
            }
            c = (c << 6) | (*p & 0x3F);
        }
        out.push_back(extra < 0 ? U'\uFFFD' : c);
    }
    return out;
}

// Tells three outcomes apart: a key text to put in the buffer, the text of none() for a key that
// is taken without a meaning, and nullopt when this event must add nothing.
std::optional<std::string> key_of_keydown(const SDL_KeyboardEvent& key) {
    using namespace keys;
    const SDL_Keycode sym = key.keysym.sym;
    const Uint16 mod = key.keysym.mod;
    const bool ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT, num_lock = mod & KMOD_NUM;
    // SDL's letter keycodes are the lower-case ASCII codes, so the cast loses nothing. With Alt
    // held as well, the letter is left to the text event, if one comes.
    if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) return control_letter(static_cast<char>(sym));
    switch (sym) {
        case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2: return character(enter);
        case SDLK_ESCAPE: return character(escape);
        case SDLK_BACKSPACE: return character(backspace);
        case SDLK_TAB: return (mod & KMOD_SHIFT) ? extended(ShiftTab) : character(tab);
        case SDLK_F1: return extended(F1);
        case SDLK_F2: return extended(F2);
        case SDLK_F3: return extended(F3);
        case SDLK_F4: return extended(F4);
        case SDLK_F5: return extended(F5);
        case SDLK_F6: return extended(F6);
        case SDLK_F7: return extended(F7);
        case SDLK_F8: return extended(F8);
        case SDLK_F9: return extended(F9);
        case SDLK_F10: return extended(F10);
        case SDLK_F11: return extended(F11);
        case SDLK_F12: return extended(F12);
        case SDLK_HOME: return extended(Home);
        case SDLK_UP: return extended(Up);
        case SDLK_PAGEUP: return extended(PageUp);
        case SDLK_LEFT: return extended(Left);
        case SDLK_RIGHT: return extended(Right);
        case SDLK_END: return extended(End);
        case SDLK_DOWN: return extended(Down);
        case SDLK_PAGEDOWN: return extended(PageDown);
        case SDLK_INSERT: return extended(Insert);
        case SDLK_DELETE: return extended(Delete);
        default: break;
    }
    // The keypad without Num Lock is the cursor block; with it, its digits come as text.
    if (!num_lock) {
        // Keypad 5 has no case here, so it falls through to the keypad range below and adds
        // nothing.
        switch (sym) {
            case SDLK_KP_7: return extended(Home);
            case SDLK_KP_8: return extended(Up);
            case SDLK_KP_9: return extended(PageUp);
            case SDLK_KP_4: return extended(Left);
            case SDLK_KP_6: return extended(Right);
            case SDLK_KP_1: return extended(End);
            case SDLK_KP_2: return extended(Down);
            case SDLK_KP_3: return extended(PageDown);
            case SDLK_KP_0: return extended(Insert);
            case SDLK_KP_PERIOD: return extended(Delete);
            default: break;
        }
    }
    switch (sym) {
        // Shift, Ctrl, Alt and the lock keys alone put nothing in the buffer.
        case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT: case SDLK_RALT:
        case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK:
            return std::nullopt;
        default: break;
    }
    // Character keys arrive again as text input; leave them to that event.
    if (sym >= SDLK_SPACE && sym < SDLK_DELETE) return std::nullopt;
    // The range also spans keypad Enter, which has already returned above.
    if (sym >= SDLK_KP_DIVIDE && sym <= SDLK_KP_PERIOD) return std::nullopt;
    // Ctrl+Break, and any key the BIOS does not know: taken, with no text.
    return none();
}

}  // namespace

// A key press can raise both a key-down and a text event; key_of_keydown returns nullopt for the
// character keys so that they are not entered twice. One text event may yield several keys, one
// per decoded character.
std::vector<std::string> key_texts_of(const SDL_Event& event) {
    std::vector<std::string> out;
    if (event.type == SDL_TEXTINPUT) {
        for (char32_t c : decode_utf8(event.text.text)) {
            const auto byte = unicode_to_cp437(c);
            // A character without a code page 437 byte still counts as a key press, only with the
            // text of none().
            out.push_back(byte ? keys::character(*byte) : keys::none());
        }
    } else if (event.type == SDL_KEYDOWN) {
        if (auto key = key_of_keydown(event.key)) out.push_back(*key);
    }
    return out;
}

// A variable that is set but empty counts as unset. The reason is written only on failure, and
// why_not may be null.
bool window_display_reachable(std::string* why_not) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wayland || !*wayland)) {
        if (why_not) *why_not = "no display is reachable (DISPLAY and WAYLAND_DISPLAY are not set)";
        return false;
    }
    return true;
}

// The window shows the 320x200 screen as 4:3, letterboxed, each pixel scaled by nearest
// neighbour. It draws straight into the window's surface and hands the display only the
// rectangles that changed, so a frame in which a few stars moved costs next to nothing.
struct WindowPresenter::Impl {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;            // the window's own, owned by SDL
    std::array<std::uint32_t, 256> colours{};  // the palette in the surface's pixel format
    Frame shown;                               // what the window shows now
    // While this is false, `shown` holds no real frame; present then takes the palette as changed,
    // which also fills `colours` for the first time.
    bool shown_once = false;
    bool needs_redraw = true;                  // resized or exposed: draw everything
    SDL_Rect picture{};                        // where the 4:3 picture lies in the window
    std::vector<int> column_of;                // for each window column of the picture, its screen column
    std::vector<int> row_of;                   // for each window row of the picture, its screen row
    // One entry more than there are columns, so that the end of the last column can be looked up
    // like any other start.
    std::array<int, screen_width + 1> first_column{};  // window column where each screen column starts
    std::array<int, screen_height + 1> first_row{};

    // Must run again after every size change, because SDL then discards the old surface. It fails
    // unless pixels are four bytes wide, since paint writes them as 32-bit values.
    bool attach_surface() {
        surface = SDL_GetWindowSurface(window);
        if (!surface || surface->format->BytesPerPixel != 4) return false;
        // The largest 4:3 picture that fits, centred.
        const double scale = std::min(surface->w / 320.0, surface->h / 240.0);
        // A 1000x600 window gives scale min(3.125, 2.5) = 2.5, so the picture is 800x600 with bars
        // of 100 pixels left and right.
        picture.w = std::max(1, static_cast<int>(320 * scale + 0.5));
        picture.h = std::max(1, static_cast<int>(240 * scale + 0.5));
        picture.x = (surface->w - picture.w) / 2;
        picture.y = (surface->h - picture.h) / 2;
        column_of.resize(static_cast<std::size_t>(picture.w));
        row_of.resize(static_cast<std::size_t>(picture.h));
        for (int x = 0; x < picture.w; ++x) column_of[static_cast<std::size_t>(x)] = x * screen_width / picture.w;
        for (int y = 0; y < picture.h; ++y) row_of[static_cast<std::size_t>(y)] = y * screen_height / picture.h;
        // Rounding up makes this the exact inverse of column_of. At a width of 800, column 1
        // starts at (800 + 319) / 320 = 3, and column_of gives 0 for x = 2 and 1 for x = 3.
        for (int c = 0; c <= screen_width; ++c) first_column[static_cast<std::size_t>(c)] = (c * picture.w + screen_width - 1) / screen_width;
        for (int r = 0; r <= screen_height; ++r) first_row[static_cast<std::size_t>(r)] = (r * picture.h + screen_height - 1) / screen_height;
        // The new surface does not hold the old picture, so comparing with `shown` would leave
        // parts undrawn.
        needs_redraw = true;
        return true;
    }

    // Paints screen columns [left, right) of rows [top, bottom) into the surface and returns the
    // window rectangle painted.
    SDL_Rect paint(const Frame& frame, int left, int right, int top, int bottom) {
        const int x0 = first_column[static_cast<std::size_t>(left)], x1 = first_column[static_cast<std::size_t>(right)];
        const int y0 = first_row[static_cast<std::size_t>(top)], y1 = first_row[static_cast<std::size_t>(bottom)];
        auto* base = static_cast<std::uint8_t*>(surface->pixels);
        for (int y = y0; y < y1; ++y) {
            // The pitch counts bytes, so the row offset is added before the cast; picture.x counts
            // pixels and is added after it.
            auto* out = reinterpret_cast<std::uint32_t*>(base + (picture.y + y) * surface->pitch) + picture.x;
            const std::uint8_t* src = &frame.pixels[static_cast<std::size_t>(row_of[static_cast<std::size_t>(y)] * screen_width)];
            for (int x = x0; x < x1; ++x) out[x] = colours[src[column_of[static_cast<std::size_t>(x)]]];
        }
        return {picture.x + x0, picture.y + y0, x1 - x0, y1 - y0};
    }
};

WindowPresenter::WindowPresenter(WindowOptions options) : options_(options) {}

WindowPresenter::~WindowPresenter() {
    if (impl_) close(display());
}

std::string WindowPresenter::open(const Display&) {
    std::string why;
    if (!window_display_reachable(&why)) return why + ": start it from a desktop session, or use --display none";
    // The program handles SIGINT and SIGTERM itself, for every presenter alike.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return std::string("cannot open a window: ") + SDL_GetError() + "; use --display none to run without one";
    }
    // With no display SDL quietly falls back to drawing off screen: that is no window.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return "no display is reachable (SDL found only its off-screen driver): use --display none";
    }
    // Set before the window exists, so that close can undo a half-finished open, including the
    // video subsystem.
    impl_ = std::make_unique<Impl>();
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    impl_->window = SDL_CreateWindow("The Starlit Cove BBS", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     320 * options_.scale, 240 * options_.scale, flags);
    if (!impl_->window || !impl_->attach_surface()) {
        // The error text is copied before close, whose SDL calls could replace it.
        std::string error = std::string("cannot open a window: ") + SDL_GetError();
        close(display());
        return error + "; use --display none to run without one";
    }
    SDL_SetWindowMinimumSize(impl_->window, 320, 240);
    // Character keys reach the buffer only as SDL_TEXTINPUT events, which need text input to be
    // on.
    SDL_StartTextInput();
    return {};
}

void WindowPresenter::present(const Display& display, KeyBuffer& keys) {
    if (!impl_) return;
    auto& im = *impl_;
    SDL_Event event;
    bool resized = false;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            // Closing the window does not end the program here; the next poll finds a key, as if
            // the user had pressed one.
            request_end();
        } else if (event.type == SDL_WINDOWEVENT) {
            // Only noted here, so that a burst of size events rebuilds the tables once, after the
            // queue is empty.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized = true;
            im.needs_redraw = true;
        }
        for (auto& key : key_texts_of(event)) keys.push(std::move(key));
    }
    if (resized && !im.attach_surface()) return;
    const Frame& frame = display.frame;
    // A palette change can recolour pixels whose indices stayed the same, which the row comparison
    // would miss, so it forces a full repaint.
    const bool palette_changed = !im.shown_once || frame.palette != im.shown.palette;
    if (palette_changed) {
        for (int i = 0; i < 256; ++i) {
            const Rgb6 c = frame.palette[static_cast<std::size_t>(i)];
            im.colours[static_cast<std::size_t>(i)] =
                SDL_MapRGB(im.surface->format, dac_to_8bit(c.r), dac_to_8bit(c.g), dac_to_8bit(c.b));
        }
    }
    std::vector<SDL_Rect> rects;
    if (palette_changed || im.needs_redraw) {
        // Clearing the whole surface also blackens the bars around the picture, which paint never
        // touches.
        SDL_FillRect(im.surface, nullptr, SDL_MapRGB(im.surface->format, 0, 0, 0));
        im.paint(frame, 0, screen_width, 0, screen_height);
        rects.push_back({0, 0, im.surface->w, im.surface->h});
    } else {
        // Runs of changed rows, each painted across the columns that changed in it.
        int run_top = -1, run_left = screen_width, run_right = -1;
        // Goes one step past the last row: that step counts as unchanged and so closes a run that
        // reaches the bottom.
        for (int y = 0; y <= screen_height; ++y) {
            int left = screen_width, right = -1;
            if (y < screen_height) {
                const std::uint8_t* now = &frame.pixels[static_cast<std::size_t>(y * screen_width)];
                const std::uint8_t* was = &im.shown.pixels[static_cast<std::size_t>(y * screen_width)];
                if (std::memcmp(now, was, screen_width) != 0) {
                    // Neither scan needs a bound, because memcmp has found a differing byte in
                    // this row.
                    for (left = 0; now[left] == was[left]; ++left) {}
                    for (right = screen_width - 1; now[right] == was[right]; --right) {}
                }
            }
            if (right >= 0) {
                if (run_top < 0) run_top = y;
                run_left = std::min(run_left, left);
                run_right = std::max(run_right, right);
            } else if (run_top >= 0) {
                // The run's right column is inclusive and paint's is not. If row 10 changed in
                // columns 5 to 8 and row 11 in 20 to 22, this paints columns 5 up to 23 of rows 10
                // up to 12.
                rects.push_back(im.paint(frame, run_left, run_right + 1, run_top, y));
                run_top = -1, run_left = screen_width, run_right = -1;
            }
        }
    }
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(im.window, rects.data(), static_cast<int>(rects.size()));
    im.shown = frame;
    im.shown_once = true;
    im.needs_redraw = false;
}

// May be called repeatedly, and after an open that failed to create its window. The surface
// belongs to the window and is not freed separately.
void WindowPresenter::close(const Display&) {
    if (!impl_) return;
    SDL_StopTextInput();
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    impl_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
// Any key-down counts, even Shift alone, and so does closing the window. An error from
// SDL_WaitEvent also returns true, so the report does not hang.
bool WindowPresenter::wait_for_key() {
    if (!impl_) return false;
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);  // the report empties the keyboard buffer first
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_KEYDOWN || event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            return true;
        }
    }
    return true;
}

}  // namespace screen
