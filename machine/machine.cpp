#include "machine/machine.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "machine/pacer.hpp"
#include "display/display.hpp"
#include "display/picture.hpp"
#include "process/end_request.hpp"

namespace machine {
namespace {

using display::Picture;

struct Machine {
    Settings settings;
    keyboard::KeyBuffer keys;
    Pacer pacer;
    long long frames = 0;
    bool open = false;
    bool end_key_pressed = false;
    // The palette in 8-bit colour, converted again only when the display's palette changes.
    std::array<display::Rgb6, 256> palette_seen{};
    display::Palette8 palette8{};
    bool palette_known = false;
    std::string why_not_open;
};

Machine& machine() {
    static Machine m;
    return m;
}

// Outputs in the order they are told of things: the one that shows, then the watchers.
template <typename F>
void each_output(F&& f) {
    auto& s = machine().settings;
    if (s.shows) f(*s.shows);
    for (outputs::Output* w : s.watchers) f(*w);
}

// The display's graphics screen as the outputs see it: made once a frame.
Picture picture() {
    auto& m = machine();
    const display::Frame& frame = display::current().frame;
    // Compared as bytes: an entry is its three channels and nothing else, and the entry-wise
    // comparison costs a tenth of the frame's drawing.
    static_assert(std::has_unique_object_representations_v<display::Rgb6>);
    if (!m.palette_known || std::memcmp(frame.palette.data(), m.palette_seen.data(), sizeof frame.palette) != 0) {
        m.palette_seen = frame.palette;
        m.palette8 = display::to_8bit(frame.palette);
        m.palette_known = true;
    }
    return {frame.pixels, m.palette8};
}

}  // namespace

void boot(Settings settings) {
    close_outputs();
    auto& m = machine();
    m.settings = std::move(settings);
    m.keys.clear();
    m.pacer = Pacer(m.settings.frames_per_second, m.settings.sleep);
    m.frames = 0;
    m.end_key_pressed = false;
    m.palette_known = false;
    m.why_not_open.clear();
    process::forget_end_request();
    display::current() = display::Display{};
}

keyboard::KeyBuffer& keyboard_buffer() { return machine().keys; }

long long frames_shown() { return machine().frames; }

void request_end() { process::request_end(); }

bool end_requested() { return process::end_requested(); }

bool open_outputs() {
    auto& m = machine();
    if (m.open) return true;
    m.why_not_open.clear();
    if (!m.settings.shows) {
        m.why_not_open = "no display was chosen to show the graphics screen";
        return false;
    }
    std::vector<outputs::Output*> opened;
    std::string why;
    each_output([&](outputs::Output& o) {
        if (!why.empty()) return;
        why = o.open();
        if (why.empty()) opened.push_back(&o);
    });
    if (why.empty()) {
        m.open = true;
        return true;
    }
    const Picture last = picture();
    for (outputs::Output* o : opened) o->close(last);
    m.why_not_open = why;
    return false;
}

const std::string& why_outputs_did_not_open() { return machine().why_not_open; }

void close_outputs() {
    auto& m = machine();
    if (!m.open) return;
    m.open = false;
    const Picture last = picture();
    each_output([&](outputs::Output& o) { o.close(last); });
}

bool outputs_open() { return machine().open; }

void end_frame() {
    auto& m = machine();
    if (m.open) {
        // The sleep ends early for an end request, and for input on any output (the one shown,
        // or the terminal as a recording's keyboard) while the advert has no key waiting (the
        // terminal keeps what it has not read for the shell).
        m.pacer.wait([&m] {
            if (end_requested()) return true;
            bool input = false;
            if (m.keys.empty()) each_output([&input](outputs::Output& o) { input = input || o.input_waiting(); });
            return input;
        });
        ++m.frames;
        const Picture shown = picture();
        each_output([&](outputs::Output& o) {
            if (o.present(shown, m.keys) == outputs::Event::Closed) request_end();
        });
        if (m.settings.key_after_frame && m.frames == *m.settings.key_after_frame) m.keys.push(" ");
    }
    // A closed window or a signal ends the animation as a key does, once.
    if (end_requested() && !m.end_key_pressed) {
        m.end_key_pressed = true;
        m.keys.push("\x1b");
    }
}

void show_text_screen() {
    const display::TextScreen& text = display::current().text;
    each_output([&](outputs::Output& o) { o.show_text(text); });
}

std::optional<float> fixed_clock_reading() { return machine().settings.fixed_clock; }

bool wait_for_key_on_output() {
    auto& m = machine();
    return m.open && m.settings.shows && m.settings.shows->wait_for_key(end_requested);
}

void pause(std::chrono::milliseconds duration) {
    const auto until = Pacer::Clock::now() + duration;
    while (!end_requested()) {
        const auto now = Pacer::Clock::now();
        if (now >= until) return;
        machine().settings.sleep(std::min(until, now + Pacer::stop_check));
    }
}

}  // namespace machine
