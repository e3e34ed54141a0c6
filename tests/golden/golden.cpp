#include "golden.hpp"

#include <cstdio>

#include "advert/advert.hpp"
#include "screen/frame_tap.hpp"
#include "screen/platform.hpp"
#include "screen/text_console.hpp"

namespace golden {

std::map<long long, screen::Frame> capture() {
    screen::NullPresenter none;
    screen::FrameTap tap({std::begin(frames), std::end(frames)});
    screen::set_text_console(nullptr, {});
    screen::configure_platform(
        screen::headless_settings(&none, static_cast<screen::Number>(seed), {&tap}, frames[std::size(frames) - 1]));
    advert::reset_state();
    advert::main_program();
    screen::configure_platform({});
    return tap.frames();
}

std::uint64_t hash(const screen::Frame& frame) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](std::uint8_t byte) { h = (h ^ byte) * 0x100000001b3ull; };
    for (auto p : frame.pixels) mix(p);
    for (auto c : frame.palette) mix(c.r), mix(c.g), mix(c.b);
    return h;
}

std::string hash_text(std::uint64_t h) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string png_name(long long frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04lld.png", frame);
    return name;
}

}  // namespace golden
