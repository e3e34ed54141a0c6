#include "screen/window_presenter.hpp"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "screen/cp437.hpp"
#include "screen/keys.hpp"
#include "screen/platform.hpp"

namespace screen {
namespace {

// Decodes UTF-8 as SDL delivers it; an ill-formed byte gives U+FFFD.
std::vector<char32_t> decode_utf8(const char* s) {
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

std::optional<std::string> key_of_keydown(const SDL_KeyboardEvent& key) {
    using namespace keys;
    const SDL_Keycode sym = key.keysym.sym;
    const Uint16 mod = key.keysym.mod;
    const bool ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT, num_lock = mod & KMOD_NUM;
    if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) return control_letter(static_cast<char>(sym));
    switch (sym) {
        case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2: return character(enter);
        case SDLK_ESCAPE: return character(escape);
        case SDLK_BACKSPACE: return character(backspace);
        case SDLK_TAB: return (mod & KMOD_SHIFT) ? std::string{'\0', 15} : character(tab);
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
    if (sym >= SDLK_KP_DIVIDE && sym <= SDLK_KP_PERIOD) return std::nullopt;
    // Ctrl+Break, and any key the BIOS does not know: taken, with no text.
    return none();
}

struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
};

}  // namespace

std::vector<std::string> key_texts_of(const SDL_Event& event) {
    std::vector<std::string> out;
    if (event.type == SDL_TEXTINPUT) {
        for (char32_t c : decode_utf8(event.text.text)) {
            const auto byte = unicode_to_cp437(c);
            out.push_back(byte ? keys::character(*byte) : keys::none());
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
    return true;
}

struct WindowPresenter::Impl {
    SdlWindow sdl;
    std::array<std::uint32_t, 256> colours{};    // the palette as ARGB8888
    std::array<Rgb6, 256> shown_palette{};
    std::array<std::uint8_t, screen_width * screen_height> shown_pixels{};
    bool shown_once = false;
    bool needs_redraw = true;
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
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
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
    impl_ = std::make_unique<Impl>();
    auto& sdl = impl_->sdl;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    sdl.window = SDL_CreateWindow("The Starlit Cove BBS", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  320 * options_.scale, 240 * options_.scale, flags);
    if (sdl.window) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
    if (sdl.renderer) {
        // 320 by 200 pixels shown 4:3: a logical screen of 320 by 240, letterboxed in the window.
        SDL_RenderSetLogicalSize(sdl.renderer, 320, 240);
        sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        screen_width, screen_height);
    }
    if (!sdl.texture) {
        std::string error = std::string("cannot open a window: ") + SDL_GetError();
        close(display());
        return error + "; use --display none to run without one";
    }
    SDL_StartTextInput();
    return {};
}

void WindowPresenter::present(const Display& display, KeyBuffer& keys) {
    if (!impl_) return;
    auto& im = *impl_;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            request_end();
        } else if (event.type == SDL_WINDOWEVENT) {
            im.needs_redraw = true;
        }
        for (auto& key : key_texts_of(event)) keys.push(std::move(key));
    }
    const bool palette_changed = !im.shown_once || display.frame.palette != im.shown_palette;
    const bool pixels_changed = !im.shown_once || display.frame.pixels != im.shown_pixels;
    if (!palette_changed && !pixels_changed && !im.needs_redraw) return;
    if (palette_changed) {
        for (int i = 0; i < 256; ++i) {
            const Rgb6 c = display.frame.palette[static_cast<std::size_t>(i)];
            im.colours[static_cast<std::size_t>(i)] = 0xFF000000u | (std::uint32_t{dac_to_8bit(c.r)} << 16) |
                                                      (std::uint32_t{dac_to_8bit(c.g)} << 8) | dac_to_8bit(c.b);
        }
        im.shown_palette = display.frame.palette;
    }
    if (palette_changed || pixels_changed) {
        void* texels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(im.sdl.texture, nullptr, &texels, &pitch) == 0) {
            for (int y = 0; y < screen_height; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(texels) + y * pitch);
                const std::uint8_t* src = &display.frame.pixels[static_cast<std::size_t>(y * screen_width)];
                for (int x = 0; x < screen_width; ++x) row[x] = im.colours[src[x]];
            }
            SDL_UnlockTexture(im.sdl.texture);
        }
        im.shown_pixels = display.frame.pixels;
    }
    SDL_SetRenderDrawColor(im.sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(im.sdl.renderer);
    SDL_RenderCopy(im.sdl.renderer, im.sdl.texture, nullptr, nullptr);
    SDL_RenderPresent(im.sdl.renderer);
    im.shown_once = true;
    im.needs_redraw = false;
}

void WindowPresenter::close(const Display&) {
    if (!impl_) return;
    auto& sdl = impl_->sdl;
    SDL_StopTextInput();
    if (sdl.texture) SDL_DestroyTexture(sdl.texture);
    if (sdl.renderer) SDL_DestroyRenderer(sdl.renderer);
    if (sdl.window) SDL_DestroyWindow(sdl.window);
    impl_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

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
