/*
 * Holds the state behind the graphics screen and runs its frame loop. configure_platform() resets
 * everything, open_presenters() starts the presenter and then the watchers, and each
 * Keyboard::poll() while they are open paces, counts and shows one frame before it hands out at
 * most one key. An end request is just a flag until poll() turns it into a key.
 */
#include "screen/platform.hpp"

#include <csignal>
#include <cstdio>

#include "screen/failure.hpp"
#include "screen/pacer.hpp"
#include "screen/services.hpp"

namespace screen {
namespace {

struct Platform {
    PlatformSettings settings;
    KeyBuffer keys;
    Pacer pacer;
    long long frames = 0;
    bool open = false;
    bool end_key_pressed = false;
};

Platform& platform() {
    static Platform p;
    return p;
}

// Kept outside Platform so that request_end() is a plain store, fit for a signal handler, and
// never runs the first-use construction in platform().
volatile std::sig_atomic_t end_requested = 0;

// Presenters in the order they are told of things: the one that shows, then the watchers.
template <typename F>
void each_presenter(F&& f) {
    auto& s = platform().settings;
    if (s.presenter) f(*s.presenter);
    for (Presenter* w : s.watchers) f(*w);
}

}  // namespace

Display& display() {
    static Display d;
    return d;
}

PlatformSettings headless_settings(Presenter* presenter, Number clock, std::vector<Presenter*> watchers,
                                   std::optional<long long> key_after_frame) {
    PlatformSettings settings;
    settings.presenter = presenter;
    settings.watchers = std::move(watchers);
    settings.frames_per_second = 0;
    settings.key_after_frame = key_after_frame;
    settings.fixed_clock = clock;
    return settings;
}

void configure_platform(PlatformSettings settings) {
    // Has to come first: closing goes through the old settings, which are replaced below.
    close_presenters();
    auto& p = platform();
    p.settings = std::move(settings);
    p.keys.clear();
    p.pacer = Pacer(p.settings.frames_per_second);
    p.frames = 0;
    p.end_key_pressed = false;
    end_requested = 0;
    display() = Display{};
}

KeyBuffer& keyboard_buffer() { return platform().keys; }

long long frames_shown() { return platform().frames; }

void request_end() { end_requested = 1; }

void open_presenters() {
    auto& p = platform();
    if (p.open) return;
    if (!p.settings.presenter) {
        std::fputs("starlit-advert: no display was chosen to show the graphics screen\n", stderr);
        // fail() throws, so the null presenter is not reached below and `open` stays false.
        fail(Site::SetModeNoGraphics);
    }
    const std::string why = p.settings.presenter->open(display());
    if (!why.empty()) {
        std::fprintf(stderr, "starlit-advert: %s\n", why.c_str());
        fail(Site::SetModeNoGraphics);
    }
    for (Presenter* w : p.settings.watchers) {
        const std::string w_why = w->open(display());
        if (!w_why.empty()) {
            std::fprintf(stderr, "starlit-advert: %s\n", w_why.c_str());
            // `open` is not set yet, so close_presenters() would do nothing here; the presenter is
            // closed directly.
            p.settings.presenter->close(display());
            fail(Site::SetModeNoGraphics);
        }
    }
    p.open = true;
}

void close_presenters() {
    auto& p = platform();
    if (!p.open) return;
    // Cleared before the calls, so a nested close_presenters() returns at once.
    p.open = false;
    each_presenter([](Presenter& presenter) { presenter.close(display()); });
}

bool presenters_open() { return platform().open; }

bool wait_for_key_on_presenter() {
    auto& p = platform();
    return p.open && p.settings.presenter && p.settings.presenter->wait_for_key();
}

std::optional<Number> fixed_clock_reading() { return platform().settings.fixed_clock; }

}  // namespace screen

namespace Keyboard {

std::string poll() {
    using namespace screen;
    auto& p = platform();
    if (p.open) {
        p.pacer.wait();
        ++p.frames;
        each_presenter([&](Presenter& presenter) { presenter.present(display(), p.keys); });
        // Compared after counting: with key_after_frame at 3, the space is pushed once the third
        // frame has been shown, and this same poll can return it.
        if (p.settings.key_after_frame && p.frames == *p.settings.key_after_frame) p.keys.push(" ");
    }
    // A closed window or a signal ends the animation as a key does, once.
    if (end_requested && !p.end_key_pressed) {
        // end_requested stays set until the next configure_platform(), so without this mark each
        // poll would push another Escape.
        p.end_key_pressed = true;
        p.keys.push("\x1b");
    }
    if (p.keys.empty()) return {};
    return p.keys.take();
}

}  // namespace Keyboard
